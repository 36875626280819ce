#pragma once
// A connection on loopback as the page's to the app's screen server: the app's end made the way the
// server's own are (without close-on-exec, as the network library makes them), the page's end kept
// by the test. When the app closes its end, the page must see the connection end; while a program
// the app started still holds a copy of that end, the page waits for an answer that never comes.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace testenv {

class PageConnection {
public:
    PageConnection() {
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener, 1) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            if (listener >= 0) ::close(listener);
            return;
        }
        page_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (page_ >= 0 && ::connect(page_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            app_ = ::accept(listener, nullptr, nullptr);
        ::close(listener);
    }
    ~PageConnection() {
        closeAppEnd();
        if (page_ >= 0) ::close(page_);
    }
    PageConnection(const PageConnection&) = delete;
    PageConnection& operator=(const PageConnection&) = delete;

    bool open() const { return app_ >= 0 && page_ >= 0; }
    void closeAppEnd() {
        if (app_ >= 0) ::close(app_);
        app_ = -1;
    }
    // Whether the page's end reads the end of the connection within `guard`.
    bool pageSeesTheEnd(std::chrono::milliseconds guard) const {
        pollfd p{page_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(guard.count())) != 1) return false;
        char byte;
        return ::recv(page_, &byte, 1, MSG_DONTWAIT) == 0;
    }

private:
    int app_ = -1;
    int page_ = -1;
};

}  // namespace testenv
