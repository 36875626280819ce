#pragma once
// A small HTTP/1.1 server on 127.0.0.1 with a port chosen by the system, answering each request
// from a handler on its own thread. A reply marked `hang` is never answered (time-out tests).
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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
    };
    using Handler = std::function<Reply(const Request&)>;

    explicit LoopbackHttpServer(Handler handler);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    int port() const noexcept { return port_; }
    std::string baseUrl() const;  // "http://127.0.0.1:<port>"
    std::vector<Request> requests() const;

private:
    void serve();
    void answer(int fd);

    Handler handler_;
    int listenFd_ = -1;
    int wakeFds_[2] = {-1, -1};
    int port_ = 0;
    std::vector<int> hanging_;
    mutable std::mutex mutex_;
    std::vector<Request> requests_;
    std::thread thread_;
};

}  // namespace testenv
