#pragma once
// A raw connection to a server on loopback, as a neighbour on the network makes one: it sends what
// it is told, when it is told, and reads nothing but what the server sends before it closes.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>

namespace testenv {

class LoopbackClient {
public:
    // receiveBuffer: the socket's receive buffer in bytes (0: the system's), set before it connects so
    // that a reader that stops holds up the server soon. from: the loopback address it comes from
    // ("127.0.0.N"; "" for the system's choice), as a neighbour of its own.
    explicit LoopbackClient(int port, int receiveBuffer = 0, const std::string& from = {})
        : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        if (receiveBuffer > 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        if (!from.empty()) {
            sockaddr_in source{};
            source.sin_family = AF_INET;
            ::inet_pton(AF_INET, from.c_str(), &source.sin_addr);
            ::bind(fd_, reinterpret_cast<sockaddr*>(&source), sizeof source);
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~LoopbackClient() {
        if (fd_ >= 0) ::close(fd_);
    }
    LoopbackClient(const LoopbackClient&) = delete;
    LoopbackClient& operator=(const LoopbackClient&) = delete;

    bool connected() const { return connected_; }
    // False once the server has closed the connection.
    bool send(const std::string& bytes) {
        return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    // Whether the server has closed the connection within `guard`; what it sent is kept in received().
    bool closedWithin(std::chrono::milliseconds guard) {
        const auto end = std::chrono::steady_clock::now() + guard;
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0))) <= 0) return false;
            char buffer[4096];
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) return true;
            received_.append(buffer, static_cast<std::size_t>(n));
        }
    }
    // Reads up to `bytes` more, waiting at most `guard` for each piece; the number read, fewer when the
    // server closed the connection (or sent nothing within the guard).
    std::size_t receive(std::size_t bytes, std::chrono::milliseconds guard = std::chrono::seconds(10)) {
        std::size_t got = 0;
        char buffer[65536];
        while (got < bytes) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(guard.count())) <= 0) break;
            const ssize_t n = ::recv(fd_, buffer, std::min(sizeof buffer, bytes - got), 0);
            if (n <= 0) break;
            received_.append(buffer, static_cast<std::size_t>(n));
            got += static_cast<std::size_t>(n);
        }
        return got;
    }
    const std::string& received() const { return received_; }

private:
    int fd_;
    bool connected_ = false;
    std::string received_;
};

}  // namespace testenv
