#pragma once
// A listening socket on 127.0.0.1 with a port chosen by the system, and one thread that hands each
// accepted connection to a handler, one after the other. The handler owns the socket it is given.
#include <functional>
#include <string>
#include <thread>

namespace testenv {

class LoopbackListener {
public:
    using Handler = std::function<void(int fd)>;

    explicit LoopbackListener(Handler handler);
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    int port() const noexcept { return port_; }
    // Stops accepting and waits for the connection being handled; the destructor does it too.
    void stop();

    // Writes all of the text, or as much as the peer takes before it goes away.
    static void writeAll(int fd, const std::string& text);

private:
    void serve();

    Handler handler_;
    int listenFd_ = -1;
    int wakeFds_[2] = {-1, -1};
    int port_ = 0;
    std::thread thread_;
};

}  // namespace testenv
