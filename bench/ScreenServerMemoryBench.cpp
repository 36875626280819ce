// Memory of the screen server while 30 connections hold back the last byte of a 16 MB body, sent
// without the run's token (an earlier build read every body before it checked the token: 26 →
// 502 MB). Beside it, the bare limit: the same bytes sent to a plain socket that reads and drops
// them. The figure is the growth of the process's resident memory while the connections hold.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Platform/foundation/RunLoop.h"
#include "Platform/ui/Application.h"
#include "Platform/web/ScreenServer.h"
#include "bench/BenchSockets.h"

namespace {

constexpr int kConnections = 30;
constexpr std::size_t kBody = 16 * 1024 * 1024;

// Sends each connection a request of 16 MB but its last byte, as far as the server takes it
// (it may close first), and answers the resident memory growth while they hold.
double holdBodies(unsigned short port, const std::string& head) {
    const double before = residentMB();
    const std::string body(64 * 1024, 'x');
    struct Held {
        int fd;
        std::size_t sent = 0;
        bool done = false;
    };
    std::vector<Held> held;
    for (int i = 0; i < kConnections; ++i) {
        held.push_back({connectTo(port)});
        ::send(held.back().fd, head.data(), head.size(), MSG_NOSIGNAL);
    }
    auto quietSince = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - quietSince < std::chrono::milliseconds(300)) {
        for (auto& h : held) {
            if (h.done) continue;
            const std::size_t left = kBody - 1 - h.sent;
            const auto n = ::send(h.fd, body.data(), std::min(left, body.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                h.sent += static_cast<std::size_t>(n);
                quietSince = std::chrono::steady_clock::now();
            } else if (n < 0 && errno != EAGAIN) {
                h.done = true;
            }
            if (h.sent == kBody - 1) h.done = true;
        }
    }
    const double growth = residentMB() - before;
    for (auto& h : held) ::close(h.fd);
    return growth;
}

std::string uploadHead(unsigned short port, const std::string& token) {
    return "POST /" + token + "/upload HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
           "\r\nContent-Type: image/png\r\nContent-Length: " + std::to_string(kBody) + "\r\n\r\n";
}

void BM_HeldBodiesToTheScreenServer(benchmark::State& state) {
    fnd::RunLoop::main().adoptCurrentThread();
    ui::Application::shared().reset();
    web::ScreenServer server;
    if (!server.start()) return state.SkipWithError("the server did not start");
    const std::string oldToken(32, 'a');
    for (auto _ : state)
        state.counters["resident_growth_MB"] = holdBodies(server.port(), uploadHead(server.port(), oldToken));
    server.stop();
}
BENCHMARK(BM_HeldBodiesToTheScreenServer)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The bare limit: a plain socket that reads every byte and drops it.
void BM_HeldBodiesToAPlainSocket(benchmark::State& state) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener, 64);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    const unsigned short port = ntohs(address.sin_port);
    std::thread sink([listener] {
        std::vector<pollfd> fds{{listener, POLLIN, 0}};
        std::vector<char> drop(64 * 1024);
        while (::poll(fds.data(), fds.size(), -1) > 0) {
            if (fds[0].revents & (POLLERR | POLLNVAL | POLLHUP)) break;
            if (fds[0].revents & POLLIN) {
                const int fd = ::accept(listener, nullptr, nullptr);
                if (fd < 0) break;
                fds.push_back({fd, POLLIN, 0});
            }
            for (std::size_t i = 1; i < fds.size(); ++i)
                if (fds[i].revents && ::recv(fds[i].fd, drop.data(), drop.size(), 0) <= 0) {
                    ::close(fds[i].fd);
                    fds.erase(fds.begin() + static_cast<long>(i--));
                }
        }
        for (std::size_t i = 1; i < fds.size(); ++i) ::close(fds[i].fd);
    });
    for (auto _ : state) state.counters["resident_growth_MB"] = holdBodies(port, uploadHead(port, "any"));
    ::shutdown(listener, SHUT_RDWR);
    ::close(listener);
    sink.join();
}
BENCHMARK(BM_HeldBodiesToAPlainSocket)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
