#pragma once
// A small HTTP/1.1 server on 127.0.0.1 with a port chosen by the system, answering each request
// from a handler on its own thread; HTTPS when given a certificate and its key. A reply marked `hang` is never answered
// (time-out tests); one with `cutAfter` announces its whole body but breaks off after that many bytes.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/LoopbackListener.h"

namespace testenv {

class LoopbackHttpServer {
public:
    struct Request {
        std::string method;
        std::string target;  // path and query
        std::string body;
    };
    struct Reply {
        int status = 200;
        std::string body;
        std::string contentType = "application/json";
        bool hang = false;
        std::optional<std::size_t> cutAfter = std::nullopt;
        std::vector<std::pair<std::string, std::string>> headers = {};  // further header lines
    };
    using Handler = std::function<Reply(const Request&)>;
    // A JSON reply that names its character set.
    static Reply json(std::string body, int status = 200);

    struct Tls {
        std::string certFile, keyFile;  // PEM
    };

    explicit LoopbackHttpServer(Handler handler);
    LoopbackHttpServer(Handler handler, const Tls& tls);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    int port() const noexcept { return listener_.port(); }
    std::string baseUrl() const;  // "http://127.0.0.1:<port>" (https with TLS)
    std::vector<Request> requests() const;

private:
    struct Connection;
    void answer(int fd);

    Handler handler_;
    std::shared_ptr<void> tls_;  // the server's TLS context; null for plain HTTP
    std::vector<std::shared_ptr<Connection>> hanging_;
    mutable std::mutex mutex_;
    std::vector<Request> requests_;
    LoopbackListener listener_;  // last: its thread uses the members above
};

}  // namespace testenv
