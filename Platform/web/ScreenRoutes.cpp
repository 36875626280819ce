/*
 * Answers the page's HTTP requests in two stages. admit judges the header alone (host, token,
 * route, declared body size) and gives either an early answer or the body limit to read by; answer
 * repeats that judgement on the whole request and calls the route's member function. GET routes
 * deliver files, fonts, images and the state. POST routes check what came, pass the work to
 * toMain_ and drop its outcome, so their 204 means received, not applied. Names taken from font,
 * image and file requests reach the disk only through fileInside, which keeps them below a given
 * root.
 */
#include "Platform/web/ScreenRoutes.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <charconv>
#include <filesystem>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/foundation/FileSizeText.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/ImageCatalog.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Log.h"
#include "Platform/ui/FontChain.h"
#include "Platform/ui/Geometry.h"
#include "Platform/web/BoundedJson.h"
#include "Platform/web/FontStyleSheet.h"
#include "Platform/web/ScreenInput.h"

namespace web {

namespace http = boost::beast::http;
using Request = ScreenRoutes::Request;
using Response = ScreenRoutes::Response;

namespace {

// The page's events and links are flat dictionaries; these bounds leave them ample room.
constexpr BoundedJson::Limits kInputJson{.depth = 32, .values = 4096};

// Endings are compared exactly, case included, so a file ending in .PNG goes out as plain bytes.
std::string mimeFor(const std::string& path) {
    auto ends = [&](const char* ext) {
        const std::string e = ext;
        return path.size() >= e.size() && path.compare(path.size() - e.size(), e.size(), e) == 0;
    };
    if (ends(".html")) return "text/html; charset=utf-8";
    if (ends(".js")) return "text/javascript; charset=utf-8";
    if (ends(".css")) return "text/css; charset=utf-8";
    if (ends(".png")) return "image/png";
    if (ends(".jpg") || ends(".jpeg")) return "image/jpeg";
    if (ends(".gif")) return "image/gif";
    if (ends(".svg")) return "image/svg+xml";
    if (ends(".json")) return "application/json";
    if (ends(".ttf")) return "font/ttf";
    if (ends(".otf")) return "font/otf";
    if (ends(".ttc")) return "font/collection";
    return "application/octet-stream";
}

Response reply(const Request& req, http::status status, std::string body,
               std::string type = "text/plain; charset=utf-8") {
    Response res{status, req.version()};
    res.set(http::field::content_type, type);
    res.set(http::field::cache_control, "no-store");
    // Browsers then go by the type sent and do not guess one from the content, so an ending
    // missing from mimeFor shows at once.
    res.set("X-Content-Type-Options", "nosniff");
    res.keep_alive(req.keep_alive());
    res.body() = std::move(body);
    // Derives the length header from the body, so it has to come after the body is set; whoever
    // changes the body later must call it again.
    res.prepare_payload();
    return res;
}

Response notFound(const Request& req) { return reply(req, http::status::not_found, "not found\n"); }
Response noContent(const Request& req) { return reply(req, http::status::no_content, ""); }

// `relative` inside `root`, or nullopt when it would leave it (.., links) or does not exist.
std::optional<std::string> fileInside(const std::string& root, const std::string& relative) {
    // A NUL is refused because system calls end a path there: the path that was checked and the
    // one that is opened could differ.
    if (root.empty() || relative.empty() || relative.find('\0') != std::string::npos) return std::nullopt;
    std::error_code ec;
    const auto base = std::filesystem::weakly_canonical(root, ec);
    if (ec) return std::nullopt;
    // relative_path drops a leading slash; without it, joining base with "/etc/x" would give
    // /etc/x alone. The canonical form also resolves links, so a link leading out of the root is
    // judged by where it ends.
    const auto full = std::filesystem::weakly_canonical(base / std::filesystem::path(relative).relative_path(), ec);
    if (ec) return std::nullopt;
    // With base /r, "a/../b" becomes /r/b and yields "b", while "../x" becomes /x and yields
    // "../x", which is refused.
    const auto rel = full.lexically_relative(base);
    if (rel.empty() || *rel.begin() == "..") return std::nullopt;
    if (!std::filesystem::is_regular_file(full, ec)) return std::nullopt;
    return full.string();
}

// Nullopt covers a path outside the root, a missing file and a failed read alike, so callers can
// go on to their next root.
std::optional<Response> fileReply(const Request& req, const std::string& root, const std::string& relative) {
    if (auto file = fileInside(root, relative))
        if (auto bytes = fnd::Files::read(*file))
            return reply(req, http::status::ok, std::move(*bytes), mimeFor(*file));
    return std::nullopt;
}

// "%2F" becomes a slash. A percent sign without two hex digits after it stays as it is, and so
// does a plus sign. The result can hold any byte, even NUL, so its users have to check it.
std::string percentDecode(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        unsigned value = 0;
        if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            std::from_chars(s.data() + i + 1, s.data() + i + 3, value, 16);
            out += static_cast<char>(value);
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

bool hostAllowed(const Request& req, unsigned short port) {
    const std::string_view host = req[http::field::host];
    const std::string p = ":" + std::to_string(port);
    // An exact match, port included: a request naming any other host is refused, even if that name
    // leads to this machine.
    return host == "127.0.0.1" + p || host == "localhost" + p;
}

// The page's input: a JSON dictionary, refused with a log line when it goes beyond the limits.
std::optional<fnd::Value> decodeInput(const std::string& body, std::string_view route) {
    // The bounds are checked on the raw text, so that a body nested too deeply never gets to the
    // parser.
    if (!BoundedJson::within(body, kInputJson)) {
        fnd::logf("Screen server refused a body to %@ nested or sized beyond its limits (%@ bytes)", route,
                  body.size());
        return std::nullopt;
    }
    auto value = fnd::Value::fromJson(body);
    // Callers read fields by key, so valid JSON of another kind, such as a list, is refused as
    // well.
    if (!value || !value->isDict()) return std::nullopt;
    return value;
}

// The value of `key` in a query (key=value&...), as sent; "" when none.
std::string queryValue(std::string_view query, std::string_view key) {
    while (!query.empty()) {
        const auto end = query.find('&');
        const std::string_view pair = query.substr(0, end);
        // The "=" right behind the key keeps "name" from matching "names=x", and the size test
        // before it makes sure that this character exists. The first match wins.
        if (pair.size() > key.size() && pair.starts_with(key) && pair[key.size()] == '=')
            return std::string(pair.substr(key.size() + 1));
        if (end == std::string_view::npos) break;
        query.remove_prefix(end + 1);
    }
    return {};
}

// A dropped document keeps the time it was last changed on the computer (milliseconds since 1970,
// as the page knows it), so that what the app says of it is what the person sees there.
void keepModificationTime(const std::string& file, const std::string& milliseconds) {
    std::int64_t ms = 0;
    const auto [end, error] = std::from_chars(milliseconds.data(), milliseconds.data() + milliseconds.size(), ms);
    // The number must fill the whole text and be positive. An empty, partial ("12x") or
    // overflowing value leaves the file's time as it is.
    if (error != std::errc() || end != milliseconds.data() + milliseconds.size() || ms <= 0) return;
    // 1500 ms gives 1 s and 500000000 ns. The two entries are the access and the modification
    // time.
    const timespec times[2] = {{ms / 1000, (ms % 1000) * 1000000}, {ms / 1000, (ms % 1000) * 1000000}};
    ::utimensat(AT_FDCWD, file.c_str(), times, 0);
}

}  // namespace

// Everything served under the token. A route without `serve` is the event stream, which the
// connection carries on.
struct ScreenRoutes::Route {
    http::verb method;
    std::string_view path;
    // When true, `path` is only the beginning of the requested path, and the serving method cuts
    // it off to get the name behind it.
    bool prefix;
    // In bytes. The GET routes have 0, so a GET that declares a body is refused as too large.
    std::uint64_t bodyLimit;
    Response (ScreenRoutes::*serve)(const Request&, const Target&) const;
};

const ScreenRoutes::Route* ScreenRoutes::routeFor(http::verb method, const std::string& path) {
    using enum http::verb;
    static const Route routes[] = {
        {get, "", false, 0, &ScreenRoutes::page},
        {get, "index.html", false, 0, &ScreenRoutes::page},
        {get, "screen.js", false, 0, &ScreenRoutes::page},
        {get, "screen.css", false, 0, &ScreenRoutes::page},
        {get, "fonts.css", false, 0, &ScreenRoutes::fontStyles},
        {get, "fonts/", true, 0, &ScreenRoutes::font},
        {get, "state", false, 0, &ScreenRoutes::state},
        {get, "events", false, 0, nullptr},
        {get, "image/", true, 0, &ScreenRoutes::image},
        {get, "files/", true, 0, &ScreenRoutes::file},
        {post, "event", false, kEventBodyLimit, &ScreenRoutes::event},
        {post, "open", false, kLinkBodyLimit, &ScreenRoutes::link},
        {post, "document", false, kDocumentBodyLimit, &ScreenRoutes::document},
        {post, "upload", false, kFileBodyLimit, &ScreenRoutes::upload},
    };
    // Method and path must both fit: a known path asked for with the wrong method finds no route
    // and ends as a 404.
    for (const auto& r : routes)
        if (r.method == method && (r.prefix ? path.starts_with(r.path) : path == r.path)) return &r;
    return nullptr;
}

ScreenRoutes::ScreenRoutes(Setup setup, std::function<std::string()> state, ToMain toMain)
    : setup_(std::move(setup)), state_(std::move(state)), toMain_(std::move(toMain)) {}

std::optional<ScreenRoutes::Target> ScreenRoutes::targetOf(const Request& req) const {
    std::string_view rest = req.target();
    // The slash behind the token belongs to the comparison, so a first segment that merely begins
    // with the token does not pass.
    const std::string prefix = "/" + setup_.token + "/";
    if (!rest.starts_with(prefix)) return std::nullopt;
    rest.remove_prefix(prefix.size());
    Target target;
    // The query is split off before decoding, so a "%3F" in the path stays part of the path. The
    // query is kept encoded, because its values have to be separated first.
    if (const auto q = rest.find('?'); q != std::string_view::npos) {
        target.query = rest.substr(q + 1);
        rest = rest.substr(0, q);
    }
    target.path = percentDecode(rest);
    return target;
}

// The order of the checks matters: the host comes first, then the two addresses served without the
// token and its slash, and only then the token and the route. Without a `bodySize` the size is not
// known yet, and the caller has to hold the body to the limit returned.
ScreenRoutes::Admission ScreenRoutes::admit(const Request& req, std::optional<std::uint64_t> bodySize) const {
    if (!hostAllowed(req, setup_.port)) return {reply(req, http::status::forbidden, "forbidden\n")};
    const std::string_view target = req.target();
    if (req.method() == http::verb::get && target == "/favicon.ico") {
        if (auto icon = imageNamed(req, setup_.favicon)) return {std::move(*icon)};
        return {notFound(req)};
    }
    // The page's address typed without its last slash.
    const std::string root = "/" + setup_.token;
    // "/T?x=1" is sent on to "/T/?x=1". A browser resolves relative links against the last slash,
    // so without it they would lose the token.
    if (target == root || target.starts_with(root + "?")) {
        auto res = reply(req, http::status::moved_permanently, "");
        res.set(http::field::location, root + "/" + std::string(target.substr(root.size())));
        return {std::move(res)};
    }
    const auto path = targetOf(req);
    if (!path) {
        // Most often a tab left open from an earlier run, whose token has changed since.
        return {reply(
            req, http::status::forbidden,
            L("This address is from an earlier run of the app. Open the new address printed in the terminal.") + "\n")};
    }
    const Route* route = routeFor(req.method(), path->path);
    // From here on the request has shown the token. The `true` tells the caller so even when the
    // request itself is turned down.
    if (!route) return {notFound(req), 0, true};
    if (bodySize && *bodySize > route->bodyLimit) return {unreadable(req, true, route->bodyLimit), 0, true};
    // The last value marks the document route, whose body goes into a file instead of memory.
    return {std::nullopt, route->bodyLimit, true, route->serve == &ScreenRoutes::document};
}

ScreenRoutes::Answer ScreenRoutes::answer(const Request& req) const {
    // The size is now that of the body actually read. If no early answer comes back, the token and
    // the route have both been found, so the two lookups below are used without a check.
    if (auto early = admit(req, req.body().size()).early) return {std::move(*early)};
    const auto target = targetOf(req);
    const Route* route = routeFor(req.method(), target->path);
    if (!route->serve) return {reply(req, http::status::ok, ""), true};
    return {(this->*route->serve)(req, *target)};
}

Response ScreenRoutes::unreadable(const Request& req, bool tooLarge, std::uint64_t limit) {
    // A limit of 0 gives no size worth telling the person, so the short text is used.
    const std::string large = limit == 0
                                  ? std::string("too large")
                                  : fnd::format(L("This is larger than the %@ the app takes, so it was not opened."),
                                                fnd::fileSizeText(limit));
    auto res = tooLarge ? reply(req, http::status::payload_too_large, large + "\n")
                        : reply(req, http::status::bad_request, "bad request\n");
    res.version(11);  // the request's own may not have been read
    // This has to follow the version: HTTP/1.1 keeps a connection open unless a header says close,
    // while HTTP/1.0 closes by default. Closing is needed because the unread rest of a refused
    // body would otherwise be taken for the next request.
    res.keep_alive(false);
    return res;
}

Response ScreenRoutes::busy(const Request& req) {
    auto res = reply(req, http::status::service_unavailable, "busy\n");
    // In seconds. The client is to come back on a new connection, as this one is not kept.
    res.set(http::field::retry_after, "1");
    res.keep_alive(false);
    return res;
}

Response ScreenRoutes::page(const Request& req, const Target& target) const {
    // The route table lets only fixed names through to this method, so the name needs no check by
    // fileInside.
    const std::string name = target.path.empty() ? "index.html" : target.path;
    auto text = fnd::Files::read(fnd::Files::join(setup_.resources, "web/" + name));
    if (!text) return notFound(req);
    auto res = reply(req, http::status::ok, std::move(*text), mimeFor(name));
    // Scripts and styles come from this server or stand inline; images may also be data: or blob:
    // addresses. The browser blocks content from other hosts, so a page that needs some requires a
    // change here.
    res.set("Content-Security-Policy",
            "default-src 'self'; script-src 'self' 'unsafe-inline'; style-src 'self' 'unsafe-inline'; img-src 'self' "
            "data: blob:; frame-src 'self'");
    return res;
}

Response ScreenRoutes::fontStyles(const Request& req, const Target&) const {
    return reply(req, http::status::ok, fontStyleSheet(*ui::FontChain::of(setup_.resources)),
                 "text/css; charset=utf-8");
}

Response ScreenRoutes::font(const Request& req, const Target& target) const {
    // Only the chain's own files.
    const std::string name = target.path.substr(std::string_view("fonts/").size());
    const auto chain = ui::FontChain::of(setup_.resources);
    // A name the chain lists but whose file cannot be read goes on through the loop and ends as a
    // 404.
    for (const auto& f : chain->families())
        if (name == f.regular || name == f.bold)
            if (auto res = fileReply(req, fnd::Files::join(setup_.resources, "fonts"), name)) return std::move(*res);
    return notFound(req);
}

Response ScreenRoutes::state(const Request& req, const Target&) const {
    // Called directly by whoever serves the request, not through toMain_, so the function given to
    // the constructor must be fit to run on that thread.
    return reply(req, http::status::ok, state_(), "application/json");
}

Response ScreenRoutes::image(const Request& req, const Target& target) const {
    const std::string name = target.path.substr(std::string_view("image/").size());
    if (name.starts_with("blob:")) {
        // Blobs come from memory and are looked up by the full name, "blob:" included. The pair
        // holds the type first, then the bytes.
        if (auto blob = ui::imageBlob(name))
            return reply(req, http::status::ok, std::string(blob->second->begin(), blob->second->end()), blob->first);
        return notFound(req);
    }
    if (auto res = imageNamed(req, name)) return std::move(*res);
    return notFound(req);
}

std::optional<Response> ScreenRoutes::imageNamed(const Request& req, const std::string& name) const {
    // The catalogue's icons, the app's other images, then the user's own icons; nothing beside them.
    if (auto icon = fnd::ImageCatalog::of(setup_.resources)->find(name))
        if (auto res = fileReply(req, setup_.resources, icon->file)) return res;
    // An unset icons folder does no harm here, as fileInside refuses an empty root.
    for (const auto& root : {fnd::Files::join(setup_.resources, "images"), setup_.icons})
        if (auto res = fileReply(req, root, name)) return res;
    return std::nullopt;
}

Response ScreenRoutes::file(const Request& req, const Target& target) const {
    // Documents of web views: only below the resources or the Documents folder.
    const std::string absolute = "/" + target.path.substr(std::string_view("files/").size());
    for (const auto& root : {setup_.resources, setup_.documents}) {
        // Every path starts with an empty root, so that one is skipped. The prefix test only picks
        // the root; ".." and links in the rest are judged by fileInside.
        if (root.empty() || !absolute.starts_with(root)) continue;
        if (auto res = fileReply(req, root, absolute.substr(root.size()))) return std::move(*res);
    }
    return notFound(req);
}

Response ScreenRoutes::event(const Request& req, const Target&) const {
    const auto event = decodeInput(req.body(), "event");
    if (!event) return reply(req, http::status::bad_request, "bad event\n");
    // The closure has its own copy of the event and does not depend on the request staying alive.
    // What apply answers is dropped, so a refused event still gets its 204.
    toMain_([event = *event](ScreenSnapshot& snapshot) {
        ScreenInput::apply(event, snapshot);
        // Acknowledged in the next drawing, even when the event changed nothing.
        if (event["page"].isString()) snapshot.inputApplied(event["page"].asString(), event["seq"].asInt());
    });
    return noContent(req);
}

Response ScreenRoutes::link(const Request& req, const Target&) const {
    const auto body = decodeInput(req.body(), "open");
    if (!body || !(*body)["url"].isString()) return reply(req, http::status::bad_request, "bad link\n");
    toMain_([url = (*body)["url"].asString()](ScreenSnapshot&) { ScreenInput::openURL(url); });
    return noContent(req);
}

// A document whose body was read into memory (a caller without a file of its own) takes the same
// way as one read into a file.
Response ScreenRoutes::document(const Request& req, const Target&) const {
    // The file is created first and then filled. If that fails it has to be removed here, because
    // answerDocument, which otherwise takes charge of it, is not reached.
    const auto file = documentFile();
    if (!file || !fnd::Files::writeAtomically(*file, req.body())) {
        if (file) fnd::Files::remove(*file);
        return reply(req, http::status::insufficient_storage, L("The app could not keep this file.") + "\n");
    }
    return answerDocument(req, *file);
}

std::optional<std::string> ScreenRoutes::documentFile() const {
    const std::string folder = ScreenInput::documentArrivals();
    if (!fnd::Files::createDirectory(folder)) return std::nullopt;
    std::string path = fnd::Files::join(folder, "document-XXXXXX");
    // Replaces the X's in the string's own buffer and creates the file under that name, so two
    // documents arriving together get separate files. Only the name is needed afterwards, hence
    // the close.
    const int fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    ::close(fd);
    return path;
}

// `body` is the path of the arrived file, not its content, and this method takes charge of it: an
// unusable name removes it here, otherwise openDocument moves or removes it.
Response ScreenRoutes::answerDocument(const Request& req, const std::string& body) const {
    const auto target = targetOf(req);
    const std::string query = target ? target->query : std::string();
    // Split first, decoded after: "name=a%26b.txt" gives "a&b.txt", whereas decoding first would
    // end the name at the "&".
    const std::string name = percentDecode(queryValue(query, "name"));
    if (safeFileName(name).empty()) {
        fnd::Files::remove(body);
        return reply(req, http::status::bad_request, L("This file name cannot be opened by the app.") + "\n");
    }
    // Set before the file is handed over, so that the app finds the right time when it opens the
    // document; the later rename keeps it.
    keepModificationTime(body, queryValue(query, "modified"));
    toMain_([name, body](ScreenSnapshot&) { ScreenInput::openDocument(name, body); });
    return noContent(req);
}

Response ScreenRoutes::upload(const Request& req, const Target& target) const {
    std::uint64_t id = 0;
    // The id has to stand first in the query. Parsing stops at the first character that is no
    // digit, so "id=42&x" gives 42; without a number the id stays 0.
    if (target.query.starts_with("id="))
        std::from_chars(target.query.data() + 3, target.query.data() + target.query.size(), id);
    std::string type(req[http::field::content_type]);
    if (!type.starts_with("image/")) return reply(req, http::status::unsupported_media_type, "images only\n");
    std::vector<std::uint8_t> bytes(req.body().begin(), req.body().end());
    // mutable lets the closure move its bytes on instead of copying a whole image again, so it can
    // deliver them only once.
    toMain_([id, bytes = std::move(bytes), type](ScreenSnapshot& snapshot) mutable {
        ScreenInput::upload(id, std::move(bytes), type, snapshot);
    });
    return noContent(req);
}

}  // namespace web
