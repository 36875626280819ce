/*
 * Builds one libcurl transfer from a request, runs it on the calling thread and turns the outcome
 * into a response or nullopt. While it runs, libcurl calls back into appendBody, which gathers the
 * body under its limit, and stopWhenCancelled, which can end it. HandleInUse borrows the handle
 * for the length of load(). get() is a thin layer over load() that also refuses replies outside
 * 2xx.
 */
#include "Platform/foundation/URLLoader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include "Platform/foundation/Clock.h"
#include "Platform/foundation/Curl.h"
#include "Platform/foundation/SerialQueue.h"
#include "Platform/foundation/URLConnections.h"

namespace fnd {
namespace {

struct BodySink {
    std::string* body;
    std::size_t limit;  // 0: none
    CURL* curl;
};

// A bounded reply takes the room its length says at once, up to its bound, rather than growing
// piece by piece through copies of itself.
void makeRoom(const BodySink& sink) {
    // Stays -1 when the reply gives no length, and then the string grows as it needs.
    curl_off_t length = -1;
    if (sink.limit == 0 || curl_easy_getinfo(sink.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK ||
        length <= 0)
        return;
    // A stated length of 5000 against a limit of 1000 reserves 1000.
    sink.body->reserve(std::min(static_cast<std::size_t>(length), sink.limit));
}

// Answering less than was handed over makes libcurl end the transfer with an error.
size_t appendBody(char* data, size_t size, size_t count, void* target) {
    auto* sink = static_cast<BodySink*>(target);
    const size_t bytes = size * count;
    // With a limit of 100 and 90 bytes held, a piece of 20 is refused whole: 0 is returned and
    // load() answers nullopt.
    if (sink->limit != 0 && sink->body->size() + bytes > sink->limit) return 0;
    if (sink->body->empty()) makeRoom(*sink);
    sink->body->append(data, bytes);
    return bytes;
}

// A request made by a queued operation stops once that operation is cancelled (its queue has ended).
int stopWhenCancelled(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // Any value but 0 makes libcurl abort the transfer.
    return SerialQueue::isCurrentOperationCancelled() ? 1 : 0;
}

// Hands a kept handle back to its connections once its request is done.
class HandleInUse {
public:
    explicit HandleInUse(std::shared_ptr<URLConnections> connections)
        : connections_(std::move(connections)), handle_(connections_ ? connections_->take() : Curl::easy()) {}
    ~HandleInUse() {
        if (connections_) connections_->giveBack(std::move(handle_));
    }
    HandleInUse(const HandleInUse&) = delete;
    HandleInUse& operator=(const HandleInUse&) = delete;
    CURL* get() const { return handle_.get(); }

private:
    // Declared before handle_, whose initializer takes from it; members are initialized in this
    // order.
    std::shared_ptr<URLConnections> connections_;
    Curl::Easy handle_;
};

}  // namespace

std::optional<URLResponse> URLLoader::load(const URLRequest& request, std::string* error) {
    // Declared first so that it is given back last, after headers and sink are gone. The handle
    // still holds pointers to them then, which is why take() must reset it before reuse.
    const HandleInUse curl(request.connections);
    if (!curl.get()) {
        if (error) *error = "could not create a request";
        return std::nullopt;
    }
    URLResponse response;
    Curl::List headers;
    for (const auto& [name, value] : request.headers) Curl::append(headers, name + ": " + value);
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, request.protocols.c_str());
    if (!request.caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, request.caFile.c_str());
    if (request.idleSeconds > 0) {
        // Whole seconds, at least 1: 0.3 rounds to 0, which libcurl would read as its default
        // connect time-out and as no low-speed check.
        const long idle = std::max(1L, std::lround(request.idleSeconds));
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, idle);
        // Less than 1 byte a second for idle seconds ends the transfer.
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, idle);
    } else {
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeoutSeconds * 1000));
    }
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, appendBody);
    BodySink sink{&response.body, request.maxResponseBytes, c};
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    if (headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, stopWhenCancelled);
    // Without this libcurl never calls the progress function, and cancelling would have no effect.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    if (request.method == "GET") {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        // libcurl keeps this pointer without copying; the request outlives the transfer. The
        // explicit size lets the body contain NULs.
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }
    const CURLcode code = curl_easy_perform(c);
    // A 404 or 500 is still CURLE_OK here; callers look at the status.
    if (code != CURLE_OK) {
        if (error) *error = curl_easy_strerror(code);
        return std::nullopt;
    }
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
    const char* contentType = nullptr;
    if (curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &contentType) == CURLE_OK && contentType)
        response.contentType = contentType;
    // Read here rather than by libcurl, which counts a date from the system clock, not the process's.
    curl_header* retryAfter = nullptr;
    if (curl_easy_header(c, "Retry-After", 0, CURLH_HEADER, -1, &retryAfter) == CURLHE_OK)
        response.retryAfterSeconds = retryAfterSeconds(retryAfter->value, Clock::now());
    return response;
}

std::optional<std::string> URLLoader::get(const std::string& url, double timeoutSeconds) {
    URLRequest request;
    request.url = url;
    request.timeoutSeconds = timeoutSeconds;
    auto response = load(request);
    if (!response || response->status < 200 || response->status >= 300) return std::nullopt;
    return std::move(response->body);
}

std::optional<double> URLLoader::retryAfterSeconds(std::string_view value, double now) {
    const auto first = value.find_first_not_of(" \t");
    if (first == std::string_view::npos) return std::nullopt;
    value = value.substr(first, value.find_last_not_of(" \t") - first + 1);
    // Digits alone are seconds: "120" gives 120. A sign or a decimal point sends the value to the
    // date parser.
    if (std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        // More digits than a double holds still ask for a very long wait: from_chars leaves them so.
        double seconds = std::numeric_limits<double>::max();
        std::from_chars(value.data(), value.data() + value.size(), seconds);
        return seconds;
    }
    const std::time_t date = curl_getdate(std::string(value).c_str(), nullptr);
    if (date == -1) return std::nullopt;
    // A date 30 seconds ahead of now gives 30, one 30 seconds past gives 0.
    return std::max(static_cast<double>(date) - now, 0.0);
}

std::string URLLoader::percentEncoded(std::string_view text, std::string_view alsoKept) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (char c : text) {
        // Unsigned, so that a byte above 127 cannot become a negative index: the bytes C3 A9 (é)
        // become %C3%A9.
        const unsigned char u = static_cast<unsigned char>(c);
        const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                std::string_view("-._~").find(c) != std::string_view::npos ||
                                alsoKept.find(c) != std::string_view::npos;
        if (unreserved)
            out += c;
        else
            out += {'%', kDigits[u >> 4], kDigits[u & 0xf]};
    }
    return out;
}

}  // namespace fnd
