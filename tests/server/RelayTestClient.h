#pragma once
// A real HTTP client (libcurl) for the relay service's tests, and a raw socket for requests that
// no well-behaved client would send.
#include <string>
#include <vector>

#include "Platform/foundation/Value.h"

namespace relaytest {

struct HttpResult {
    long status = 0;  // 0: no reply
    std::string contentType;
    std::string body;
    long retryAfter = 0;  // the Retry-After header's seconds, 0 without one

    fnd::Value json() const;
};

class RelayTestClient {
public:
    explicit RelayTestClient(std::string baseUrl) : baseUrl_(std::move(baseUrl)) {}

    // Certificates are checked against this file (a self-signed test certificate).
    void trust(std::string caFile) { caFile_ = std::move(caFile); }
    // Requests leave from this local address (any of 127.0.0.0/8 on loopback); "" for the default.
    void from(std::string localAddress) { localAddress_ = std::move(localAddress); }

    HttpResult get(const std::string& path) const { return request("GET", path, ""); }
    HttpResult post(const std::string& path, const fnd::Value& body) const {
        return request("POST", path, body.toJson());
    }
    HttpResult put(const std::string& path, const fnd::Value& body) const {
        return request("PUT", path, body.toJson());
    }
    HttpResult patch(const std::string& path, const fnd::Value& body) const {
        return request("PATCH", path, body.toJson());
    }
    HttpResult del(const std::string& path) const { return request("DELETE", path, ""); }
    HttpResult request(const std::string& method, const std::string& path, const std::string& body,
                       const std::vector<std::string>& headers = {}) const;

    // Sends the bytes to 127.0.0.1:port as they are and answers all that comes back until the
    // service closes the connection, the reply holds `until` (when given), or 5 seconds pass.
    static std::string rawExchange(unsigned short port, const std::string& bytes, const std::string& until = "");

private:
    std::string baseUrl_;
    std::string caFile_;
    std::string localAddress_;
};

}  // namespace relaytest
