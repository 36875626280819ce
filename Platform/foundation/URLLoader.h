#pragma once
// Synchronous URL loading through libcurl: one request, the calling thread waits for the answer
// or the time-out. Certificates are always checked. On a serial queue's worker, a request ends early
// (no answer) once its operation is cancelled.
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace fnd {

class URLConnections;

struct URLRequest {
    std::string method = "GET";
    std::string url;
    std::map<std::string, std::string> headers;
    std::string body;
    double timeoutSeconds = 60;
    // When above 0, the request has no deadline as a whole: it ends when it has moved nothing (not
    // connected, no byte sent or received) for this many seconds, so a large body goes through on a
    // slow network; timeoutSeconds is then not used.
    double idleSeconds = 0;
    // A reply body longer than this is no answer at all; 0: no limit.
    std::size_t maxResponseBytes = 0;
    // The schemes the request may use ("https" alone for a secure-only request).
    std::string protocols = "http,https";
    // A PEM file of the certificate authorities to trust in place of the system's; "": the system's.
    std::string caFile;
    // The kept connections of the service the request goes to (it takes one and leaves it open for
    // the next request, holding them while it runs); null: a connection of its own, closed after it.
    std::shared_ptr<URLConnections> connections;
};

struct URLResponse {
    long status = 0;
    std::string body;
    std::string contentType;  // the Content-Type header, "" when the reply names none
    // The wait a Retry-After header asks for (retryAfterSeconds below), nullopt when it names none.
    std::optional<double> retryAfterSeconds;
};

class URLLoader {
public:
    // nullopt when no answer came (no connection, time-out, TLS failure); the reason is in *error.
    static std::optional<URLResponse> load(const URLRequest& request, std::string* error = nullptr);
    // A GET answering the body of a 2xx reply, else nullopt.
    static std::optional<std::string> get(const std::string& url, double timeoutSeconds);
    // The UTF-8 text percent-encoded for a URL: only letters, digits, "-._~" and the characters
    // of `alsoKept` stay as they are, so no text can end a query field or add one.
    static std::string percentEncoded(std::string_view text, std::string_view alsoKept = {});
    // The seconds a Retry-After value asks to wait: a number of whole seconds, or an HTTP date read
    // against `now` (the process clock; a date gone by asks for none). Anything else names no wait.
    static std::optional<double> retryAfterSeconds(std::string_view value, double now);
};

}  // namespace fnd
