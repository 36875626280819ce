#pragma once
// The cloud storage's list, download and upload calls over files kept in memory, on loopback.
// Listings come in pages of two entries, newest first, with a folder and a deleted entry among them.
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/LoopbackHttpServer.h"

namespace testenv {

class CloudStandIn {
public:
    // Points the app's cloud storage at this stand-in, signed in.
    void connect() const;
    // Waits for the requests on their way, signs out and forgets the stand-in's address.
    static void disconnect();
    // Until every request has been answered and its answer handled.
    static void settle();

    std::map<std::string, std::string> files();
    void put(const std::string& path, const std::string& bytes);
    void failWith(int status);
    std::vector<std::string> routes() const;
    std::vector<nlohmann::json> uploadArguments() const;
    std::string baseUrl() const { return server_.baseUrl(); }

private:
    LoopbackHttpServer::Reply answer(const LoopbackHttpServer::Request& r);

    std::mutex mutex_;
    std::map<std::string, std::string> files_;
    std::vector<nlohmann::json> listed_;
    int failure_ = 0;
    LoopbackHttpServer server_{[this](const auto& r) { return answer(r); }};
};

}  // namespace testenv
