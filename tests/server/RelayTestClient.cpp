/*
 * Sends the tests' requests in two ways. RelayTestClient::request makes one libcurl transfer with
 * a fresh handle each time, so no connection or setting carries over between calls; only the base
 * address, CA file and local address kept in the client do. rawExchange goes around libcurl and
 * writes given bytes to a loopback socket, then reads under a deadline.
 */
#include "server/RelayTestClient.h"

#include <curl/curl.h>

#include <boost/asio.hpp>
#include <memory>

namespace relaytest {
namespace {

struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// libcurl may deliver a body in several pieces, so each is appended. Returning any other count
// than it passed would abort the transfer.
size_t collect(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

}  // namespace

fnd::Value HttpResult::json() const { return fnd::Value::fromJson(body).value_or(fnd::Value()); }

HttpResult RelayTestClient::request(const std::string& method, const std::string& path, const std::string& body,
                                    const std::vector<std::string>& headers) const {
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    std::unique_ptr<curl_slist, CurlDeleter> list;
    // The list is released before the append, because the append returns the same head and reset
    // would otherwise free it.
    for (const std::string& h : headers) list.reset(curl_slist_append(list.release(), h.c_str()));
    HttpResult result;
    const std::string url = baseUrl_ + path;
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_CUSTOMREQUEST, method.c_str());
    // For GET and DELETE the body argument is ignored. The explicit size lets a body contain zero
    // bytes, and libcurl does not copy the data, so it must live until the transfer ends.
    if (method != "GET" && method != "DELETE") {
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    }
    if (list) curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, list.get());
    if (!caFile_.empty()) curl_easy_setopt(curl.get(), CURLOPT_CAINFO, caFile_.c_str());
    // The "host!" prefix makes libcurl read the value as an address and not as an interface name.
    const std::string local = "host!" + localAddress_;
    if (!localAddress_.empty()) curl_easy_setopt(curl.get(), CURLOPT_INTERFACE, local.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 30L);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &result.body);
    // A failed transfer drops what had already arrived, so status 0 comes with an empty body.
    if (curl_easy_perform(curl.get()) != CURLE_OK) return HttpResult{};
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &result.status);
    char* type = nullptr;
    curl_easy_getinfo(curl.get(), CURLINFO_CONTENT_TYPE, &type);
    if (type) result.contentType = type;
    curl_off_t retryAfter = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RETRY_AFTER, &retryAfter);
    result.retryAfter = static_cast<long>(retryAfter);
    return result;
}

std::string RelayTestClient::rawExchange(unsigned short port, const std::string& bytes, const std::string& until) {
    namespace asio = boost::asio;
    asio::io_context io;
    asio::ip::tcp::socket socket(io);
    socket.connect({asio::ip::make_address("127.0.0.1"), port});
    asio::write(socket, asio::buffer(bytes));
    std::string reply;
    char buffer[4096];
    asio::steady_timer deadline(io, std::chrono::seconds(5));
    // Cancelling the timer also calls this handler, with an error set, and then it must leave the
    // socket alone.
    deadline.async_wait([&](boost::system::error_code ec) {
        if (!ec) socket.close();
    });
    std::function<void()> readMore = [&] {
        socket.async_read_some(asio::buffer(buffer), [&](boost::system::error_code ec, std::size_t n) {
            // Bytes can arrive together with an error, so they are kept before it is looked at.
            reply.append(buffer, n);
            if (ec || (!until.empty() && reply.find(until) != std::string::npos)) {
                deadline.cancel();
                socket.close();
                return;
            }
            readMore();
        });
    };
    readMore();
    // Returns when neither a read nor the timer is pending, so the locals captured by reference
    // outlive their handlers.
    io.run();
    return reply;
}

}  // namespace relaytest
