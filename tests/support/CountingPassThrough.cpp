/*
 * Relays bytes between a client and a server on loopback and counts connections and requests as
 * they pass. The listener's callback starts a thread per accepted connection; it runs carry, which
 * polls both sockets and the wake pipe and shows the client's bytes to a RequestReader on their
 * way through. The counts are shared between these threads and the test under mutex_. A byte in
 * the wake pipe ends the threads when the object is destroyed.
 */
#include "support/CountingPassThrough.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <iterator>

namespace testenv {
namespace {

// Reads the requests out of the bytes a client sends on one connection: each a head up to its
// blank line and a body of its Content-Length.
class RequestReader {
public:
    using Seen = std::function<void(const std::string& method, const std::string& path)>;
    explicit RequestReader(Seen seen) : seen_(std::move(seen)) {}

    void feed(const char* data, std::size_t size) {
        while (size > 0) {
            // Body bytes are skipped without being kept. With 5 left and 8 bytes at hand, 5 are
            // dropped and the other 3 start the next head.
            if (bodyLeft_ > 0) {
                const std::size_t taken = std::min(bodyLeft_, size);
                bodyLeft_ -= taken;
                data += taken;
                size -= taken;
                continue;
            }
            head_.append(data, size);
            size = 0;
            // The search covers the whole collected head, so a blank line split between two reads
            // is found as well.
            const std::size_t end = head_.find("\r\n\r\n");
            if (end == std::string::npos) return;
            const std::string rest = head_.substr(end + 4);
            readHead(head_.substr(0, end));
            // Cleared before the rest is fed, which would otherwise be appended to the old head.
            // readHead has set bodyLeft_ by now, so the body's bytes are skipped first.
            head_.clear();
            // What came after the head is the body, then the next request.
            if (!rest.empty()) feed(rest.data(), rest.size());
            return;
        }
    }

private:
    // A head without two spaces is not counted. POST /a?x=1 HTTP/1.1 is reported as POST and /a.
    void readHead(const std::string& head) {
        const std::size_t methodEnd = head.find(' ');
        const std::size_t targetEnd = head.find(' ', methodEnd + 1);
        if (methodEnd == std::string::npos || targetEnd == std::string::npos) return;
        const std::string target = head.substr(methodEnd + 1, targetEnd - methodEnd - 1);
        seen_(head.substr(0, methodEnd), target.substr(0, target.find('?')));
        std::string lower = head;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        // The lower-case copy finds the name however it is written; it is as long as head, so the
        // offset fits the original. The line break in the pattern keeps X-Content-Length from
        // matching.
        const std::size_t length = lower.find("\r\ncontent-length:");
        if (length != std::string::npos)
            bodyLeft_ = std::strtoull(head.c_str() + length + sizeof("\r\ncontent-length:") - 1, nullptr, 10);
    }

    Seen seen_;
    std::string head_;
    std::size_t bodyLeft_ = 0;
};

int connectTo(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return fd;
    if (fd >= 0) ::close(fd);
    return -1;
}

// Moves what `from` has to `to`; false once `from` ended or `to` is gone.
bool pass(int from, int to, RequestReader* reader) {
    char buffer[16384];
    const ssize_t n = ::recv(from, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    if (reader) reader->feed(buffer, static_cast<std::size_t>(n));
    LoopbackListener::writeAll(to, std::string(buffer, static_cast<std::size_t>(n)));
    return true;
}

}  // namespace

// joinEnded takes mutex_ itself, so the callback runs it before locking. A carrier sets its ended
// flag as its last act, so joining a flagged one hardly waits.
CountingPassThrough::CountingPassThrough(int serverPort)
    : serverPort_(serverPort), listener_([this](int client) {
          joinEnded();
          auto ended = std::make_shared<std::atomic<bool>>(false);
          std::lock_guard lock(mutex_);
          ++connections_;
          carriers_.push_back({std::thread([this, client, ended] {
                                   carry(client);
                                   *ended = true;
                               }),
                               ended});
      }) {
    if (::pipe(wakeFds_) != 0) std::abort();
}

CountingPassThrough::~CountingPassThrough() {
    // Stopping the listener first keeps new carriers from being added while the list is joined.
    listener_.stop();
    const char stopByte = 'x';
    // One byte is enough for all carriers: carry polls the pipe but does not read from it, so it
    // stays readable.
    [[maybe_unused]] auto n = ::write(wakeFds_[1], &stopByte, 1);
    for (Carrier& carrier : carriers_) carrier.thread.join();
    ::close(wakeFds_[0]);
    ::close(wakeFds_[1]);
}

std::string CountingPassThrough::baseUrl() const { return "http://127.0.0.1:" + std::to_string(listener_.port()); }

int CountingPassThrough::connections() const {
    std::lock_guard lock(mutex_);
    return connections_;
}

int CountingPassThrough::requests(const std::string& method, const std::string& pathStart) const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const auto& [request, count] : requests_)
        if (request.first == method && request.second.rfind(pathStart, 0) == 0) n += count;
    return n;
}

void CountingPassThrough::resetCounts() {
    std::lock_guard lock(mutex_);
    connections_ = 0;
    requests_.clear();
}

void CountingPassThrough::joinEnded() {
    // Ended carriers are moved out under the lock and joined outside it, so the other threads can
    // go on counting meanwhile.
    std::vector<Carrier> ended;
    {
        std::lock_guard lock(mutex_);
        const auto running =
            std::partition(carriers_.begin(), carriers_.end(), [](const Carrier& c) { return !*c.ended; });
        std::move(running, carriers_.end(), std::back_inserter(ended));
        carriers_.erase(running, carriers_.end());
    }
    for (Carrier& carrier : ended) carrier.thread.join();
}

void CountingPassThrough::counted(const std::string& method, const std::string& path) {
    std::lock_guard lock(mutex_);
    ++requests_[{method, path}];
}

void CountingPassThrough::carry(int client) {
    const int server = connectTo(serverPort_);
    RequestReader reader([this](const std::string& method, const std::string& path) { counted(method, path); });
    while (server >= 0) {
        pollfd fds[3] = {{client, POLLIN, 0}, {server, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
        if (::poll(fds, 3, -1) < 0) continue;
        if (fds[2].revents) break;
        if (fds[0].revents && !pass(client, server, &reader)) break;
        if (fds[1].revents && !pass(server, client, nullptr)) break;
    }
    if (server >= 0) ::close(server);
    ::close(client);
}

}  // namespace testenv
