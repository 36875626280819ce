#pragma once
// What the screen server answers, apart from the connections that carry it. A request is judged
// in two steps: on its header alone (the Host, the token, the route and the size of the body it
// announces), and only when that admits it is its body read and the request answered. Every path
// of the page starts with the run's token (/TOKEN/...); only the favicon is served without it.
//
// Thread-safe: the server's threads share one instance. Input for the screen model is handed to
// the main thread through `ToMain`.
//
//   auto admission = routes.admit(parser.get(), length);  // the header is in
//   if (admission.early) return send(*admission.early);   // refused, or answered without a body
//   parser.body_limit(admission.bodyLimit);
//   ...                                                   // the body is in
//   auto answer = routes.answer(parser.get());
#include <boost/beast/http.hpp>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "Platform/web/ScreenSnapshot.h"

namespace web {

class ScreenRoutes {
public:
    using Request = boost::beast::http::request<boost::beast::http::string_body>;
    using Response = boost::beast::http::response<boost::beast::http::string_body>;
    // Runs a task on the main thread with the last drawing, as long as the server lives.
    using MainTask = std::function<void(ScreenSnapshot&)>;
    using ToMain = std::function<void(MainTask)>;

    struct Setup {
        std::string token;
        unsigned short port = 0;
        std::string resources;  // the app's resources (web/, the image catalogue, images/)
        std::string icons;      // the user's own icons
        std::string documents;  // served to web views under files/
        std::string favicon;    // an app image's name, as image/ finds it
    };
    // The largest bodies: documents handed to the app (a backup with its receipt photos, as large as
    // a restore takes; read into a file, never held), uploaded images, links of the app's scheme (the
    // longest address a browser carries, 2 MB, with room to spare) and the page's events.
    static constexpr std::uint64_t kDocumentBodyLimit = 1ull << 30;
    static constexpr std::uint64_t kFileBodyLimit = 16 * 1024 * 1024;
    static constexpr std::uint64_t kLinkBodyLimit = 4 * 1024 * 1024;
    static constexpr std::uint64_t kEventBodyLimit = 1024 * 1024;

    ScreenRoutes(Setup setup, std::function<std::string()> state, ToMain toMain);

    struct Admission {
        std::optional<Response> early;  // the answer when the body is not to be read
        std::uint64_t bodyLimit = 0;
        bool tokenShown = false;  // the request named this run's token from an allowed Host
        // The body is a document: it is read into a file of its own (documentFile) and answered by
        // answerDocument, never held in memory.
        bool bodyToFile = false;
    };
    // Judges a request whose header alone has been read; `bodySize` is its Content-Length, if any.
    Admission admit(const Request& request, std::optional<std::uint64_t> bodySize) const;

    struct Answer {
        Response response;
        bool events = false;  // the page's event stream: the connection turns into it
    };
    // A request with its body (it is judged by `admit` again).
    Answer answer(const Request& request) const;

    // A new empty file, the owner's alone, for a document's body, in a folder of its own that nothing
    // serves; nullopt when none can be made.
    std::optional<std::string> documentFile() const;
    // A document request whose body is the file `body` (from documentFile): the file is handed to
    // the app, which keeps or removes it; a refused one is removed at once. `request` is the header.
    Response answerDocument(const Request& request, const std::string& body) const;

    // The answer to a request that could not be read (malformed, or a body beyond its limit `limit`,
    // which the answer names in words when given).
    static Response unreadable(const Request& request, bool tooLarge, std::uint64_t limit = 0);
    // The answer while every connection of the owner is taken: the page tries again shortly.
    static Response busy(const Request& request);

private:
    struct Target {
        std::string path;  // after /TOKEN/, percent-decoded
        std::string query;
    };
    struct Route;
    static const Route* routeFor(boost::beast::http::verb method, const std::string& path);
    std::optional<Target> targetOf(const Request& request) const;

    Response page(const Request& request, const Target& target) const;
    Response state(const Request& request, const Target& target) const;
    // The page's fonts: their style sheet, and the files of the font chain.
    Response fontStyles(const Request& request, const Target& target) const;
    Response font(const Request& request, const Target& target) const;
    Response image(const Request& request, const Target& target) const;
    // The app's image or the user's icon of that name, as served under image/.
    std::optional<Response> imageNamed(const Request& request, const std::string& name) const;
    Response file(const Request& request, const Target& target) const;
    Response event(const Request& request, const Target& target) const;
    Response document(const Request& request, const Target& target) const;
    Response link(const Request& request, const Target& target) const;
    Response upload(const Request& request, const Target& target) const;

    Setup setup_;
    std::function<std::string()> state_;
    ToMain toMain_;
};

}  // namespace web
