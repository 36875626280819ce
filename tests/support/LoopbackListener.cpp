/*
 * Takes connections on a loopback port the kernel picks and passes each socket to a handler on the
 * listener's single thread. That thread sleeps in poll on the listening socket and on a pipe; a
 * byte in the pipe is how stop() ends it.
 */
#include "support/LoopbackListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

namespace testenv {

LoopbackListener::LoopbackListener(Handler handler) : handler_(std::move(handler)) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 16) != 0)
        std::abort();
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    if (::pipe(wakeFds_) != 0) std::abort();
    // Started last, since serve() reads the descriptors set up above.
    thread_ = std::thread([this] { serve(); });
}

LoopbackListener::~LoopbackListener() {
    stop();
    ::close(listenFd_);
    ::close(wakeFds_[0]);
    ::close(wakeFds_[1]);
}

void LoopbackListener::stop() {
    // A second call, as from the destructor, finds the thread joined and returns.
    if (!thread_.joinable()) return;
    const char stopByte = 'x';
    [[maybe_unused]] auto n = ::write(wakeFds_[1], &stopByte, 1);
    thread_.join();
}

void LoopbackListener::writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        // Without MSG_NOSIGNAL a peer that has gone could kill the process with SIGPIPE.
        const ssize_t n = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

void LoopbackListener::serve() {
    for (;;) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) continue;
        // Looked at first, so a stop wins over a connection that is waiting too.
        if (fds[1].revents) return;
        if (fds[0].revents & POLLIN) {
            const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) handler_(fd);
        }
    }
}

}  // namespace testenv
