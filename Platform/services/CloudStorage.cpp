/*
 * Signs the person in to a cloud service over a browser redirect and turns file requests into POST
 * calls. Listing, download and upload take the same path: the public method builds its JSON on the
 * caller's thread and queues a task, the task makes the blocking call on the worker, and the
 * result is posted to the main run loop. Sign-in has two halves joined by a pending random state
 * held in memory: starting sets it, and the redirect must bring it back before a token is stored.
 * Requests depend on that sign-in only through the token in the keychain.
 */
#include "Platform/services/CloudStorage.h"

#include <curl/curl.h>
#include <openssl/rand.h>

#include <nlohmann/json.hpp>
#include <utility>

#include "Platform/foundation/Config.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/RunLoop.h"
#include "Platform/foundation/SerialQueue.h"
#include "Platform/foundation/URLLoader.h"
#include "Platform/foundation/Utf8.h"
#include "Platform/services/Keychain.h"

namespace svc {
namespace {

using json = nlohmann::json;

constexpr const char* kKeychainService = "brivane.cloud-storage";
constexpr const char* kRedirectPath = "/cloudAuth";
// 16 MiB. It also bounds the answer to an upload, which is metadata rather than file content.
constexpr std::size_t kMaxListingBytes = 16u << 20;
constexpr std::size_t kMaxDownloadBytes = 1u << 30;  // a backup container's own limit
// A backup of any size goes up or down as long as it keeps moving.
constexpr double kIdleSeconds = 60;

std::string appKey() { return fnd::Config::get("CLOUD_APP_KEY", ""); }
std::string apiUrl() {
    // Routes begin with a slash, so trailing ones are dropped here: "base//" and "/files/upload"
    // join as "base/files/upload". An address made only of slashes becomes empty and counts as not
    // configured.
    std::string url = fnd::Config::get("CLOUD_API_URL", "");
    while (url.ends_with("/")) url.pop_back();
    return url;
}

fnd::SerialQueue& queue() {
    static fnd::SerialQueue q;
    return q;
}

// The state of the sign-in under way; empty means that none is expected to come back.
std::string& pendingState() {
    static std::string state;
    return state;
}

std::string token() {
    const auto stored = Keychain::find(kKeychainService, "token");
    return stored ? std::string(stored->begin(), stored->end()) : std::string();
}

void storeToken(const std::string& value) {
    const fnd::Data bytes(value.begin(), value.end());
    // Adding does not replace an item, so a second sign-in meets the duplicate and overwrites the
    // old token instead.
    if (Keychain::add(kKeychainService, "token", bytes) == Keychain::DuplicateItem)
        Keychain::update(kKeychainService, "token", bytes);
}

std::string escaped(const std::string& text) {
    char* out = curl_escape(text.c_str(), static_cast<int>(text.size()));
    // The string curl allocated is copied so that it can be released with curl_free; a null result
    // becomes an empty string.
    std::string result = out ? out : "";
    curl_free(out);
    return result;
}

std::string unescaped(const std::string& text) {
    char* out = curl_unescape(text.c_str(), static_cast<int>(text.size()));
    std::string result = out ? out : "";
    curl_free(out);
    return result;
}

// Sixteen random bytes as 32 hex digits, so 0x3f gives "3f"; the digits need no escaping in a URL.
// Empty when no random bytes could be had, which the caller must treat as failure.
std::string randomState() {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) return {};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string s;
    for (unsigned char b : bytes) s += {kHex[b >> 4], kHex[b & 0xf]};
    return s;
}

struct Reply {
    std::optional<std::string> body;
    CloudError error;
};

// One call on the worker: a 2xx answer gives its body, anything else the error of either kind.
Reply call(const std::string& route, const std::string& body, const std::string& argument, std::size_t maxBytes) {
    fnd::URLRequest request;
    request.method = "POST";
    request.url = apiUrl() + route;
    // Read when the request runs, not when it is queued: a request still waiting during a sign-out
    // or a new sign-in goes out with what the keychain holds by then.
    request.headers["Authorization"] = "Bearer " + token();
    if (!argument.empty()) {
        // With an argument the body is raw bytes, so the JSON travels in the URL and must be
        // escaped; without one the body itself is the JSON.
        request.url += "?arg=" + escaped(argument);
        request.headers["Content-Type"] = "application/octet-stream";
    } else {
        request.headers["Content-Type"] = "application/json";
    }
    request.body = body;
    request.idleSeconds = kIdleSeconds;
    request.maxResponseBytes = maxBytes;
    std::string why;
    const auto response = fnd::URLLoader::load(request, &why);
    // The fallback text keeps the network error from being empty, since an empty one means that an
    // answer came.
    if (!response) return {std::nullopt, {{}, why.empty() ? "no answer" : why}};
    if (response->status < 200 || response->status > 299)
        return {std::nullopt, {std::to_string(response->status) + " " + fnd::firstCharacters(response->body, 500), {}}};
    return {response->body, {}};
}

std::optional<CloudListing> listingOf(const std::string& body, CloudError& error) {
    // With exceptions off, unparsable text gives a discarded value, which is not an object and so
    // fails the check below.
    const json j = json::parse(body, nullptr, false);
    if (!j.is_object() || !j.contains("entries") || !j["entries"].is_array()) {
        error.route = "malformed listing";
        return std::nullopt;
    }
    CloudListing listing;
    for (const auto& e : j["entries"]) {
        // An entry without a usable name is skipped; the rest of the listing still counts.
        if (!e.is_object() || !e.contains("name") || !e["name"].is_string()) continue;
        const std::string tag = e.value(".tag", "");
        CloudEntry entry;
        entry.name = e["name"].get<std::string>();
        // Any other tag, or none, counts as a file.
        entry.kind = tag == "folder"    ? CloudEntry::Kind::Folder
                     : tag == "deleted" ? CloudEntry::Kind::Deleted
                                        : CloudEntry::Kind::File;
        listing.entries.push_back(std::move(entry));
    }
    if (j.contains("cursor") && j["cursor"].is_string()) listing.cursor = j["cursor"].get<std::string>();
    listing.hasMore = j.contains("has_more") && j["has_more"].is_boolean() && j["has_more"].get<bool>();
    return listing;
}

// Moves the result off the worker: the task owns the callback, value and error, so nothing in it
// refers to the worker's finished call. An empty callback is allowed.
template <typename T>
void deliver(CloudStorage::Answer<T> answer, std::optional<T> value, CloudError error) {
    fnd::RunLoop::main().post([answer = std::move(answer), value = std::move(value), error = std::move(error)] {
        if (answer) answer(value, error);
    });
}

void listing(const std::string& route, const std::string& body, CloudStorage::Answer<CloudListing> answer) {
    queue().add([route, body, answer = std::move(answer)]() mutable {
        Reply reply = call(route, body, "", kMaxListingBytes);
        std::optional<CloudListing> result;
        // Parsing stays on the worker. A 2xx answer that is no listing ends with no value and the
        // route error set.
        if (reply.body) result = listingOf(*reply.body, reply.error);
        deliver(std::move(answer), std::move(result), std::move(reply.error));
    });
}

// The query's value of `key` in "a=1&b=2", unescaped; nullopt when absent.
std::optional<std::string> queryValue(const std::string& query, const std::string& key) {
    std::size_t start = 0;
    while (start <= query.size()) {
        // The last pair has no '&' after it, so its end is the query's size; the next start then
        // passes the size and ends the loop. For "b" in "a=1&b=2" the pairs start at 0 and 4, and
        // the second gives "2".
        const auto end = std::min(query.find('&', start), query.size());
        const std::string pair = query.substr(start, end - start);
        if (pair.rfind(key + "=", 0) == 0) return unescaped(pair.substr(key.size() + 1));
        start = end + 1;
    }
    return std::nullopt;
}

}  // namespace

bool CloudStorage::isConfigured() { return !appKey().empty() && !apiUrl().empty(); }

bool CloudStorage::isLinked() { return isConfigured() && !token().empty(); }

bool CloudStorage::startAuthorization(const std::function<bool(const std::string&)>& open) {
    if (!isConfigured()) return false;
    // A new start replaces the state, so the redirect of an earlier sign-in page no longer
    // matches.
    pendingState() = randomState();
    if (pendingState().empty()) return false;
    const std::string url = apiUrl() + "/oauth2/authorize?response_type=token&client_id=" + escaped(appKey()) +
                            "&redirect_uri=" + escaped(std::string("tiramobv://localhost") + kRedirectPath) +
                            "&state=" + pendingState();
    return open && open(url);
}

CloudStorage::AuthResult CloudStorage::handleRedirectURL(const std::string& url, std::string* error) {
    const auto schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos) return AuthResult::NotMine;
    const std::string rest = url.substr(schemeEnd + 3);
    const auto slash = rest.find('/');
    const auto question = rest.find('?');
    // In "localhost/cloudAuth?state=ab" the slash is at 9 and the question mark at 19, so the path
    // is the ten characters "/cloudAuth" and the query "state=ab".
    const std::string path =
        slash == std::string::npos
            ? ""
            : rest.substr(slash, question == std::string::npos ? std::string::npos : question - slash);
    if (url.rfind("tiramobv://", 0) != 0 || path != kRedirectPath) return AuthResult::NotMine;
    const std::string query = question == std::string::npos ? "" : rest.substr(question + 1);
    const auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return AuthResult::Error;
    };
    // Taken out before it is compared, so one state serves one redirect at most. URLs that are not
    // ours have returned above and leave it in place.
    const std::string expected = std::exchange(pendingState(), std::string());
    // The empty check matters: without it, a redirect with an empty state would match when no
    // sign-in is pending. It comes before the error and token are read, so neither counts from a
    // foreign redirect.
    if (expected.empty() || queryValue(query, "state") != expected) return fail("the sign-in was not started here");
    if (const auto refused = queryValue(query, "error"))
        return *refused == "access_denied" ? AuthResult::Cancel : fail(*refused);
    const auto accessToken = queryValue(query, "access_token");
    if (!accessToken || accessToken->empty()) return fail("no access token");
    storeToken(*accessToken);
    return AuthResult::Success;
}

void CloudStorage::unlinkAndResetClients() {
    Keychain::remove(kKeychainService, "token");
    // Without this, a redirect still to come from an open sign-in page would link the client
    // again.
    pendingState().clear();
}

void CloudStorage::listFolder(const std::string& path, Answer<CloudListing> answer) {
    listing("/files/list_folder", json{{"path", path}}.dump(), std::move(answer));
}

void CloudStorage::listFolderContinue(const std::string& cursor, Answer<CloudListing> answer) {
    listing("/files/list_folder/continue", json{{"cursor", cursor}}.dump(), std::move(answer));
}

void CloudStorage::download(const std::string& path, Answer<fnd::Data> answer) {
    queue().add([path, answer = std::move(answer)]() mutable {
        Reply reply = call("/files/download", "", json{{"path", path}}.dump(), kMaxDownloadBytes);
        std::optional<fnd::Data> bytes;
        if (reply.body) bytes = fnd::Data(reply.body->begin(), reply.body->end());
        deliver(std::move(answer), std::move(bytes), std::move(reply.error));
    });
}

void CloudStorage::upload(const std::string& path, const fnd::Data& bytes, Answer<std::string> answer) {
    const std::string argument =
        json{{"path", path}, {"mode", "overwrite"}, {"autorename", true}, {"mute", false}}.dump();
    // The task holds its own copy of the bytes, so the caller may release them as soon as this
    // returns.
    queue().add([argument, body = std::string(bytes.begin(), bytes.end()), answer = std::move(answer)]() mutable {
        Reply reply = call("/files/upload", body, argument, kMaxListingBytes);
        deliver(std::move(answer), std::move(reply.body), std::move(reply.error));
    });
}

void CloudStorage::setAccessTokenForTesting(const std::string& value) {
    if (value.empty())
        Keychain::remove(kKeychainService, "token");
    else
        storeToken(value);
}

// Waits for the worker only: answers have been posted to the main run loop by then but may not
// have run yet.
void CloudStorage::waitForRequestsForTesting() { queue().waitUntilAllOperationsAreFinished(); }

}  // namespace svc
