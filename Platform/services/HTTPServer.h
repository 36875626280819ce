#pragma once
// A small plain-HTTP server for a folder (the document root) on one address of the device, with a
// connection class that decides what each request gets. Every path must start with the server's
// access code (http://ADDRESS:PORT/CODE/); a request without it is refused with 403 before its body
// is read. The connection sees the path after the code.
//
// The server belongs to whoever has the code: a new connection is a stranger until a request header
// of it shows the code, strangers are few and short-lived (Options), and they never take one of the
// connections of those who showed it. A request header has a time limit as a whole; a body and an
// answer take as long as they keep moving (Options::transfer), whatever their size.
//
// A request that shows the code when all the connections that may are taken is answered 503. For
// each other request the server asks its connection, in this order:
//   - a POST with a Content-Length: supportsPOST (server thread); NO answers 405; YES reads the body
//     and hands it to processPostDataChunk in order, in pieces of at most 32,768 bytes (server
//     thread); a POST without a length answers 411, one over the upload limit 413;
//   - every GET or POST: httpResponseForURI, on the main run loop; no answer gives 404.
// Other methods answer 405. A connection object lives as long as its TCP connection and is used by
// one thread at a time.
//
// The server runs on one thread of its own; stop() ends it and every connection.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/foundation/TransferProgress.h"

namespace svc {

struct HTTPResponse {
    // A file (its bytes served from disk) or a page of bytes, with its status.
    std::optional<std::string> filePath;
    std::string data;
    std::string contentType = "text/html; charset=utf-8";
    int status = 200;

    static HTTPResponse file(std::string path);
    static HTTPResponse page(std::string bytes, std::string contentType = "text/html; charset=utf-8");
};

class HTTPConnection {
public:
    virtual ~HTTPConnection() = default;

    virtual bool supportsPOST(const std::string& path, std::uint64_t contentLength);
    virtual void processPostDataChunk(std::string_view piece);
    virtual std::optional<HTTPResponse> httpResponseForURI(const std::string& path) = 0;

    // The Content-Length of the POST body of the current request; 0 when none, or once the
    // connection has set it back after finishing the upload.
    std::uint64_t requestContentLength = 0;

    const std::string& documentRoot() const { return documentRoot_; }
    void setDocumentRoot(std::string root) { documentRoot_ = std::move(root); }  // by the server
    // The file the server answers for a folder's path when the folder holds it.
    static constexpr const char* kIndexFile = "index.html";
    // The file a path names: leading slashes dropped, kIndexFile appended to a path ending in "/";
    // nullopt for a path that leaves the document root (by "..", a link or otherwise).
    std::optional<std::string> filePathForURI(const std::string& path) const;
    // The folder or file the path names inside the document root, without the index.html rule.
    std::optional<std::string> itemPathForURI(const std::string& path) const;

private:
    std::string documentRoot_;
};

class HTTPServer {
public:
    struct Options {
        std::string documentRoot{};         // the folder served
        std::string address = "127.0.0.1";  // the address to listen on
        unsigned short port = 0;            // 0: chosen by the system
        std::string accessCode{};           // every path starts with /accessCode/
        std::uint64_t maxUploadBytes = 1ull << 30;
        // Connections that have shown the code; a request that would make one more is answered 503.
        std::size_t maxConnections = 32;
        // At most `maxStrangers` connections that have not shown the code are kept. Each has
        // `strangerChance` to show it untouched; after that a new connection closes the oldest stranger
        // of the address that has the most, so that the strangers of others never keep the next
        // connection of the one who has the code out. When every stranger is younger, or the newcomer's
        // own address has the most and all of them are, the newcomer is closed instead, unless what it
        // has sent already shows the code: then the oldest stranger makes room for it. Each must send
        // a request header with the code within `strangerTimeout`.
        std::size_t maxStrangers = 128;
        std::chrono::milliseconds strangerChance{500};
        std::chrono::milliseconds strangerTimeout{5000};
        // A request header must arrive within the read time-out; a body and an answer go on while
        // they move `transfer.minBytes` within every `transfer.idle`; an idle kept-alive connection is
        // closed after the idle time-out.
        std::chrono::milliseconds readTimeout{30000};
        fnd::TransferProgress::Rule transfer{};
        std::chrono::milliseconds idleTimeout{30000};
    };
    using ConnectionClass = std::function<std::unique_ptr<HTTPConnection>()>;

    explicit HTTPServer(ConnectionClass connectionClass);
    ~HTTPServer();
    HTTPServer(const HTTPServer&) = delete;
    HTTPServer& operator=(const HTTPServer&) = delete;

    // Listens and serves; false (and `error`) when the address cannot be bound. A stopped server
    // can start again. Main thread.
    bool start(const Options& options, std::string* error = nullptr);
    void stop();
    bool isRunning() const;
    // The port listened on, also after a stop (0 before the first start).
    unsigned short port() const { return port_; }

    struct Shared;

private:
    ConnectionClass connectionClass_;
    std::shared_ptr<Shared> shared_;
    unsigned short port_ = 0;
};

// Percent-decodes a URL path; nullopt for a bad escape or a NUL byte.
std::optional<std::string> percentDecode(std::string_view text);
// Percent-encodes everything of a path segment but letters, digits and "-._~".
std::string percentEncode(std::string_view text);

}  // namespace svc
