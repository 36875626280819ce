/*
 * Answers the app's cloud storage calls on loopback from a map of path to bytes. connect() writes
 * a configuration that sends the app here, answer() serves the requests, and tests look at the
 * outcome through files(), routes() and uploadArguments(). The mutex guards the files, the listing
 * and the failure status, which the tests and the request handler share.
 */
#include "screens/exchange/CloudStandIn.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "Platform/foundation/Config.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/RunLoop.h"
#include "Platform/services/CloudStorage.h"

namespace testenv {

namespace {

using json = nlohmann::json;

std::string unescaped(const std::string& text) {
    char* out = curl_unescape(text.c_str(), static_cast<int>(text.size()));
    std::string s = out;
    curl_free(out);
    return s;
}

// Takes everything after "?arg=" to the end of the target, so arg must be the last parameter.
json argument(const std::string& target) { return json::parse(unescaped(target.substr(target.find("?arg=") + 5))); }

}  // namespace

void CloudStandIn::connect() const {
    const std::string file = fnd::Files::join(fnd::Files::tempDir(), "cloud.conf");
    ASSERT_TRUE(
        fnd::Files::writeAtomically(file, "CLOUD_APP_KEY = k3y0f15letters0\nCLOUD_API_URL = " + baseUrl() + "\n"));
    fnd::Config::setFile(file);
    svc::CloudStorage::setAccessTokenForTesting("t0ken");
}

void CloudStandIn::disconnect() {
    // Waits first, so that no request under way loses its token or address halfway.
    svc::CloudStorage::waitForRequestsForTesting();
    svc::CloudStorage::setAccessTokenForTesting("");
    fnd::Config::setFile(fnd::Files::join(fnd::Files::tempDir(), "no-such.conf"));
}

// Handling an answer may send the next request, as a listing does for its next page, so waiting
// and running the loop alternate until a round handles nothing. The cap of 100 rounds keeps a test
// from hanging.
void CloudStandIn::settle() {
    for (int i = 0; i < 100; ++i) {
        svc::CloudStorage::waitForRequestsForTesting();
        if (fnd::RunLoop::main().runUntilIdle() == 0) return;
    }
}

std::map<std::string, std::string> CloudStandIn::files() {
    std::lock_guard lock(mutex_);
    return files_;
}

void CloudStandIn::put(const std::string& path, const std::string& bytes) {
    std::lock_guard lock(mutex_);
    files_[path] = bytes;
}

void CloudStandIn::failWith(int status) {
    std::lock_guard lock(mutex_);
    failure_ = status;
}

std::vector<std::string> CloudStandIn::routes() const {
    std::vector<std::string> out;
    for (const auto& r : server_.requests()) out.push_back(r.target.substr(0, r.target.find('?')));
    return out;
}

std::vector<json> CloudStandIn::uploadArguments() const {
    std::vector<json> out;
    for (const auto& r : server_.requests())
        if (r.target.rfind("/files/upload?", 0) == 0) out.push_back(argument(r.target));
    return out;
}

LoopbackHttpServer::Reply CloudStandIn::answer(const LoopbackHttpServer::Request& r) {
    std::lock_guard lock(mutex_);
    // Checked before the routes, so a failing upload stores nothing. Status 0 means normal
    // service.
    if (failure_) return LoopbackHttpServer::Reply{failure_, "{\"error_summary\": \"insufficient_space\"}"};
    const std::string route = r.target.substr(0, r.target.find('?'));
    if (route == "/files/upload") {
        files_[argument(r.target)["path"].get<std::string>()] = r.body;
        return LoopbackHttpServer::json("{\"name\": \"uploaded\"}");
    }
    if (route == "/files/download") {
        const auto it = files_.find(argument(r.target)["path"].get<std::string>());
        return it == files_.end() ? LoopbackHttpServer::Reply{409, "{\"error_summary\": \"path/not_found/\"}"}
                                  : LoopbackHttpServer::Reply{200, it->second, "application/octet-stream"};
    }
    // Parsing without exceptions gives a discarded value for bad JSON, which is not an object and
    // ends in a 400.
    const json request = json::parse(r.body, nullptr, false);
    if (!request.is_object()) return LoopbackHttpServer::Reply{400, "{\"error_summary\": \"bad_request\"}"};
    std::size_t offset = 0;
    if (route == "/files/list_folder") {
        listed_ = {{{".tag", "folder"}, {"name", "old"}}, {{".tag", "deleted"}, {"name", "gone.bv"}}};
        const std::string folder = request["path"].get<std::string>() + "/";
        // The map sorts by path, so walking it backwards puts the latest date first.
        for (auto it = files_.rbegin(); it != files_.rend(); ++it)
            if (it->first.rfind(folder, 0) == 0)
                listed_.push_back({{".tag", "file"}, {"name", it->first.substr(folder.size())}});
    } else {
        offset = std::stoul(request["cursor"].get<std::string>());
    }
    // The cursor is the offset of the next page. Three backups and the two extra entries make
    // five: offsets 0 and 2 report more, offset 4 does not, as 6 < 5 is false.
    json page = {
        {"entries", json::array()}, {"cursor", std::to_string(offset + 2)}, {"has_more", offset + 2 < listed_.size()}};
    for (std::size_t i = offset; i < std::min(offset + 2, listed_.size()); ++i) page["entries"].push_back(listed_[i]);
    return LoopbackHttpServer::json(page.dump());
}

}  // namespace testenv
