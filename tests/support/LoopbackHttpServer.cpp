#include "support/LoopbackHttpServer.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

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

}  // namespace

LoopbackHttpServer::LoopbackHttpServer(Handler handler)
    : handler_(std::move(handler)), listener_([this](int fd) { answer(fd); }) {}

LoopbackHttpServer::~LoopbackHttpServer() {
    listener_.stop();
    for (int fd : hanging_) ::close(fd);
}

LoopbackHttpServer::Reply LoopbackHttpServer::json(std::string body, int status) {
    Reply reply;
    reply.status = status;
    reply.body = std::move(body);
    reply.contentType = "application/json; charset=utf-8";
    return reply;
}

std::string LoopbackHttpServer::baseUrl() const { return "http://127.0.0.1:" + std::to_string(port()); }

std::vector<LoopbackHttpServer::Request> LoopbackHttpServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void LoopbackHttpServer::answer(int fd) {
    std::string data;
    char buf[4096];
    size_t headerEnd = std::string::npos;
    while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) {
            ::close(fd);
            return;
        }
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
    request.body = data.substr(headerEnd + 4);
    while (request.body.size() < contentLength) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        request.body.append(buf, static_cast<size_t>(n));
    }
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
    }
    const Reply reply = handler_(request);
    if (reply.hang) {
        hanging_.push_back(fd);
        return;
    }
    LoopbackListener::writeAll(fd, "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) +
                                       "\r\nContent-Type: " + reply.contentType + "\r\nContent-Length: " +
                                       std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n" +
                                       (reply.cutAfter ? reply.body.substr(0, *reply.cutAfter) : reply.body));
    ::close(fd);
}

}  // namespace testenv
