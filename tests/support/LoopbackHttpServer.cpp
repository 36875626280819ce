/*
 * Answers HTTP requests on loopback, plain or over TLS, with what a test's handler returns. The
 * listener hands an accepted socket to answer, which wraps it in a Connection, reads one request,
 * records it, calls the handler and writes the reply. A Connection closes its socket when the last
 * shared pointer to it goes, so an early return in answer hangs up on the client. A reply marked
 * hang keeps the Connection in hanging_ and leaves the client waiting.
 */
#include "support/LoopbackHttpServer.h"

#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <stdexcept>

namespace testenv {
namespace {

const char* reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

std::shared_ptr<void> serverContext(const LoopbackHttpServer::Tls& tls) {
    // A client that hangs up mid-reply must not end the test program.
    std::signal(SIGPIPE, SIG_IGN);
    // The shared pointer remembers SSL_CTX_free as its deleter, so the context is still freed by
    // it when held as a pointer to void.
    std::shared_ptr<SSL_CTX> ctx(SSL_CTX_new(TLS_server_method()), SSL_CTX_free);
    if (!ctx || SSL_CTX_use_certificate_chain_file(ctx.get(), tls.certFile.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx.get(), tls.keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
        throw std::runtime_error("loopback TLS server: cannot load " + tls.certFile);
    return ctx;
}

}  // namespace

// One accepted connection, plain or through TLS.
struct LoopbackHttpServer::Connection {
    int fd = -1;
    SSL* ssl = nullptr;

    // The TLS goodbye goes out through fd, so it comes before the close.
    ~Connection() {
        if (ssl) {
            SSL_shutdown(ssl);
            SSL_free(ssl);
        }
        if (fd >= 0) ::close(fd);
    }
    ssize_t read(char* buf, size_t size) {
        if (!ssl) return ::recv(fd, buf, size, 0);
        const int n = SSL_read(ssl, buf, static_cast<int>(size));
        // The end and the failure of a TLS read both become -1; the callers stop on 0 or less
        // either way.
        return n > 0 ? n : -1;
    }
    void write(const std::string& text) {
        if (!ssl) return LoopbackListener::writeAll(fd, text);
        size_t sent = 0;
        while (sent < text.size()) {
            const int n = SSL_write(ssl, text.data() + sent, static_cast<int>(text.size() - sent));
            if (n <= 0) return;
            sent += static_cast<size_t>(n);
        }
    }
};

LoopbackHttpServer::LoopbackHttpServer(Handler handler)
    : handler_(std::move(handler)), listener_([this](int fd) { answer(fd); }) {}

LoopbackHttpServer::LoopbackHttpServer(Handler handler, const Tls& tls)
    : handler_(std::move(handler)), tls_(serverContext(tls)), listener_([this](int fd) { answer(fd); }) {}

LoopbackHttpServer::~LoopbackHttpServer() {
    // answer adds to hanging_ without a lock, so the listener is stopped before the list is
    // cleared. Clearing it hangs up on the waiting clients.
    listener_.stop();
    hanging_.clear();
}

LoopbackHttpServer::Reply LoopbackHttpServer::json(std::string body, int status) {
    Reply reply;
    reply.status = status;
    reply.body = std::move(body);
    reply.contentType = "application/json; charset=utf-8";
    return reply;
}

std::string LoopbackHttpServer::baseUrl() const {
    return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port());
}

std::vector<LoopbackHttpServer::Request> LoopbackHttpServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void LoopbackHttpServer::answer(int fd) {
    auto connection = std::make_shared<Connection>();
    connection->fd = fd;
    if (tls_) {
        connection->ssl = SSL_new(static_cast<SSL_CTX*>(tls_.get()));
        if (!connection->ssl) return;
        SSL_set_fd(connection->ssl, fd);
        // A client that does not trust the certificate gives up here.
        if (SSL_accept(connection->ssl) != 1) return;
    }
    std::string data;
    char buf[4096];
    size_t headerEnd = std::string::npos;
    while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
        const ssize_t n = connection->read(buf, sizeof buf);
        if (n <= 0) return;
        data.append(buf, static_cast<size_t>(n));
    }
    Request request;
    const std::string head = data.substr(0, headerEnd);
    const auto firstSpace = head.find(' ');
    const auto secondSpace = head.find(' ', firstSpace + 1);
    request.method = head.substr(0, firstSpace);
    request.target = head.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    size_t contentLength = 0;
    if (auto pos = head.find("Content-Length:"); pos != std::string::npos)
        contentLength = std::strtoul(head.c_str() + pos + 15, nullptr, 10);
    // The last read may have brought part of the body along: with a Content-Length of 10 and 4
    // bytes here, the loop fetches the other 6. If the client ends early, the shorter body is
    // kept.
    request.body = data.substr(headerEnd + 4);
    while (request.body.size() < contentLength) {
        const ssize_t n = connection->read(buf, sizeof buf);
        if (n <= 0) break;
        request.body.append(buf, static_cast<size_t>(n));
    }
    {
        // Recorded before the handler runs, so a request whose reply hangs is listed too. The lock
        // is released by then, so a handler may call requests().
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
    }
    const Reply reply = handler_(request);
    if (reply.hang) {
        hanging_.push_back(connection);
        return;
    }
    std::string further;
    for (const auto& [name, value] : reply.headers) further += name + ": " + value + "\r\n";
    // Content-Length states the full body even when cutAfter shortens it: with 100 bytes cut after
    // 10, the client is promised 100, gets 10 and then sees the connection close.
    connection->write(
        "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) +
        "\r\nContent-Type: " + reply.contentType + "\r\nContent-Length: " + std::to_string(reply.body.size()) + "\r\n" +
        further + "Connection: close\r\n\r\n" + (reply.cutAfter ? reply.body.substr(0, *reply.cutAfter) : reply.body));
}

}  // namespace testenv
