// Fuzz target: the screen server's request handling. The bytes are what one connection sends; they
// are taken as the server's connections take them: each request's header is judged first, its body
// read only when admitted and within the limit of its route, then the request is answered and the
// input it carries applied to the screen model, until the input ends or the connection would close.
#include <boost/asio/buffer.hpp>
#include <boost/beast/http.hpp>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string_view>
#include <vector>

#include "Platform/foundation/Files.h"
#include "Platform/foundation/RunLoop.h"
#include "Platform/web/ScreenRoutes.h"
#include "Platform/web/ScreenSnapshot.h"

namespace {

namespace http = boost::beast::http;
using Parser = http::request_parser<http::string_body>;
using Task = web::ScreenRoutes::MainTask;

struct Bench {
    std::vector<Task> toMain;
    web::ScreenSnapshot snapshot;
    std::unique_ptr<web::ScreenRoutes> routes;
};

// A Documents folder with an icon, a ledger and a receipt beside it, so that confinement is tried.
Bench& bench() {
    static Bench* b = [] {
        auto* made = new Bench;
        const std::string documents = fnd::Files::join(fnd::Files::tempDir(), "Documents");
        fnd::Files::remove(documents);
        std::atexit([] { fnd::Files::remove(fnd::Files::tempDir()); });
        fnd::Files::setDocumentsDir(documents);
        fnd::Files::createDirectory(fnd::Files::documentsPath("Icons"));
        fnd::Files::createDirectory(fnd::Files::documentsPath("Receipts"));
        fnd::Files::writeAtomically(fnd::Files::documentsPath("Icons/Mine.png"), "icon");
        fnd::Files::writeAtomically(fnd::Files::documentsPath("Receipts/r1.jpg"), "receipt");
        fnd::Files::writeAtomically(fnd::Files::documentsPath("brivane.db"), "ledger");
        fnd::RunLoop::main().adoptCurrentThread();
        made->routes = std::make_unique<web::ScreenRoutes>(
            web::ScreenRoutes::Setup{.token = "0123456789abcdef0123456789abcdef",
                                     .port = 8123,
                                     .resources = fnd::Files::resourcesDir(),
                                     .icons = fnd::Files::documentsPath("Icons"),
                                     .documents = documents,
                                     .favicon = "Icon60.png"},
            [] { return std::string(R"({"full":true,"root":1,"nodes":[{"id":1,"kind":"window"}]})"); },
            [made](Task task) { made->toMain.push_back(task); });
        return made;
    }();
    return *b;
}

// Feeds the parser what it takes of `input`; false when the input ends first or is refused.
bool take(Parser& parser, std::string_view& input, bool (Parser::*done)() const) {
    while (!(parser.*done)()) {
        boost::beast::error_code ec;
        const std::size_t used = parser.put(boost::asio::buffer(input.data(), input.size()), ec);
        input.remove_prefix(used);
        if (ec == http::error::body_limit) {
            web::ScreenRoutes::unreadable(parser.get(), true);
            return false;
        }
        if (ec == http::error::need_more || (!ec && used == 0)) return false;
        if (ec) {
            web::ScreenRoutes::unreadable(parser.get(), false);
            return false;
        }
    }
    return true;
}

// One request of the connection; false when the connection would end after it.
bool oneRequest(Bench& b, std::string_view& input) {
    Parser parser;
    parser.header_limit(16 * 1024);
    parser.body_limit(boost::none);
    if (!take(parser, input, &Parser::is_header_done)) return false;
    std::optional<std::uint64_t> length;
    if (auto announced = parser.content_length()) length = *announced;
    auto admission = b.routes->admit(parser.get(), length);
    if (admission.early) return parser.is_done() && admission.early->keep_alive();
    parser.body_limit(admission.bodyLimit);
    parser.eager(true);
    if (!take(parser, input, &Parser::is_done)) return false;
    auto answer = b.routes->answer(parser.get());
    for (auto& task : b.toMain) task(b.snapshot);
    b.toMain.clear();
    fnd::RunLoop::main().runUntilIdle();
    return !answer.events && answer.response.keep_alive();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto& b = bench();
    std::string_view input(reinterpret_cast<const char*>(data), size);
    while (!input.empty() && oneRequest(b, input)) {
    }
    return 0;
}
