#include "Classes/ledger/sync/GroupRelay.h"

#include <unicode/unistr.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <memory>

#include "Classes/ledger/core/DeviceIdentity.h"
#include "Classes/ledger/core/LedgerHooks.h"
#include "Classes/ledger/core/ServiceAddresses.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/core/db.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/URLConnections.h"
#include "Platform/foundation/URLLoader.h"
#include "wire/SyncLimits.h"

namespace {

constexpr int kDefaultBaseInterval = 15;
constexpr int kDefaultExtendedInterval = 300;
// The largest reply read: every download the relay may send, and a group's initial data.
constexpr std::size_t kMaxReplyBytes = wire::SyncLimits::kReplyBytes;

std::atomic<int> baseInterval{kDefaultBaseInterval};
std::atomic<int> extendedInterval{kDefaultExtendedInterval};

bool isUnreserved(unsigned char c) { return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~'; }

std::string percentEscaped(const std::string& text, const char* alsoAllowed) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : text) {
        if (isUnreserved(c) || (c != 0 && std::strchr(alsoAllowed, c))) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// A whole path: characters that may stand in a URL (and escapes already made) are left as they are.
std::string escapedPath(const std::string& path) { return percentEscaped(path, "!$&'()*+,/:;=?@%"); }

std::string lowerCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The charset parameter of a Content-Type, "" when it names none.
std::string charsetOf(const std::string& contentType) {
    const std::string lower = lowerCase(contentType);
    const std::size_t at = lower.find("charset=");
    if (at == std::string::npos) return {};
    std::string name = lower.substr(at + 8);
    name = name.substr(0, name.find(';'));
    name.erase(std::remove(name.begin(), name.end(), '"'), name.end());
    while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back()))) name.pop_back();
    return name;
}

// A reply in UTF-8 is taken as it came, not copied: a group's initial data is the size of a ledger.
std::optional<std::string> asUtf8(std::string body, const std::string& charset) {
    if (charset == "utf-8" || charset == "utf8") return body;
    const icu::UnicodeString text(body.data(), static_cast<int32_t>(body.size()), charset.c_str());
    if (text.isBogus()) return std::nullopt;
    std::string out;
    return text.toUTF8String(out);
}

// The reply as JSON, decoded in the character set it names; a reply that names none is read as
// UTF-8 only when `utf8WhenUnnamed`. Refusals carry their reason; the status, handed to `head`,
// tells a refusal that passes from one that does not, and its Retry-After when to ask again.
std::optional<fnd::Value> send(fnd::URLRequest request, bool utf8WhenUnnamed, GroupRelay::ReplyHead* head = nullptr) {
    request.maxResponseBytes = kMaxReplyBytes;
    std::string error;
    auto response = fnd::URLLoader::load(request, &error);
    if (head) *head = {};
    if (!response) {
        fnd::logf("Sync request %@ got no reply (%@)", request.method, error);
        return std::nullopt;
    }
    if (head) *head = {response->status, response->retryAfterSeconds};
    std::string charset = charsetOf(response->contentType);
    if (charset.empty()) {
        if (!utf8WhenUnnamed) return std::nullopt;
        charset = "utf-8";
    }
    const auto text = asUtf8(std::move(response->body), charset);
    if (!text) return std::nullopt;
    return fnd::Value::fromJson(*text);
}

// Every request to the relay goes on a connection an earlier one left open, when there is one. A
// request still on its way when the program ends holds them until it is done.
const std::shared_ptr<fnd::URLConnections>& relayConnections() {
    static const auto connections = std::make_shared<fnd::URLConnections>();
    return connections;
}

fnd::URLRequest requestFor(const std::string& method, const std::string& path, double timeout) {
    fnd::URLRequest request;
    request.connections = relayConnections();
    request.method = method;
    request.url = GroupRelay::baseURL() + "/" + escapedPath(path);
    // A ledger's initial data takes as long as the network needs; a relay that goes quiet ends it.
    request.idleSeconds = timeout;
    return request;
}

fnd::URLRequest requestWithBody(const std::string& method, const std::string& path, const fnd::Value& body,
                                double timeout) {
    fnd::URLRequest request = requestFor(method, path, timeout);
    request.body = body.toJson();
    // The body is JSON all the same; the service reads it as JSON whatever the type says.
    request.headers["Content-Type"] = "application/x-www-form-urlencoded";
    return request;
}

}  // namespace

// ---- Requests ----

std::optional<fnd::Value> GroupRelay::doGetRequest(const std::string& path, ReplyHead* head, double timeoutSeconds) {
    return send(requestFor("GET", path, timeoutSeconds), false, head);
}

std::optional<fnd::Value> GroupRelay::doPostRequest(const std::string& path, const fnd::Value& body, ReplyHead* head) {
    return send(requestWithBody("POST", path, body, kRequestTimeoutSeconds), false, head);
}

std::optional<fnd::Value> GroupRelay::doPutRequest(const std::string& path, const fnd::Value& body, ReplyHead* head) {
    return send(requestWithBody("PUT", path, body, kPutTimeoutSeconds), true, head);
}

std::optional<fnd::Value> GroupRelay::doDeleteRequest(const std::string& path) {
    return send(requestFor("DELETE", path, kRequestTimeoutSeconds), false);
}

std::string GroupRelay::groupPath(const std::string& groupName, const std::string& rest) {
    return "sync/v1/group/" + escape(groupName) + rest;
}

bool GroupRelay::succeeded(const std::optional<fnd::Value>& reply) {
    return reply && reply->isDict() && (*reply)["result"] == fnd::Value("success");
}

std::string GroupRelay::versionAskedFor(const fnd::Value& reply) {
    if (!reply.isDict() || reply["result"] == fnd::Value("success")) return {};
    return reply["minimumVersion"].asString();
}

std::string GroupRelay::escape(const std::string& value) { return percentEscaped(value, "!$'()*,;:@"); }

std::string GroupRelay::baseURL() { return ServiceAddresses::relay(); }

std::string GroupRelay::signalURL() { return ServiceAddresses::service("SIGNAL_URL", "/signal/v1"); }

std::string GroupRelay::appVersion() { return db::shortVersionString(); }

// ---- Group status ----

bool GroupRelay::isInAGroup() {
    return Utilities::getSingleValueFromSql("SELECT inAGroup FROM SyncInfo;", "Couldn't get inAGroup Info") == "Y";
}

bool GroupRelay::amIPrimary() {
    return Utilities::getSingleValueFromSql(
               fnd::sql("SELECT isPrimary FROM DeviceInfo WHERE deviceId = %@;", DeviceIdentity::getDeviceID()),
               "Couldn't get isPrimary Info") == "Y";
}

std::string GroupRelay::getDeviceName() {
    return Utilities::getSingleValueFromSql(
        fnd::sql("SELECT deviceName FROM DeviceInfo WHERE deviceId = %@;", DeviceIdentity::getDeviceID()),
        "Couldn't get deviceName");
}

std::string GroupRelay::getGroupName() {
    return Utilities::getSingleValueFromSql("SELECT groupName FROM SyncInfo;", "Couldn't get groupName");
}

std::string GroupRelay::getGroupPassword() {
    return Utilities::getSingleValueFromSql("SELECT password FROM SyncInfo;", "Couldn't get password");
}

bool GroupRelay::opOkayForSync(int) { return true; }

bool GroupRelay::opOkayForSyncForced(int) { return true; }

bool GroupRelay::primaryOpOkayForSync() { return true; }

// ---- Poll intervals ----

int GroupRelay::getRepeatIntervalBase() { return baseInterval; }

int GroupRelay::getRepeatIntervalExtended() { return extendedInterval; }

void GroupRelay::setRepeatIntervalBase(int base, int extended) {
    if (base > 0) baseInterval = base;
    if (extended > 0) extendedInterval = extended;
}

void GroupRelay::resetRepeatIntervals() {
    baseInterval = kDefaultBaseInterval;
    extendedInterval = kDefaultExtendedInterval;
}

void GroupRelay::showAlertWithTitle(const std::string& title, const std::string& message) {
    LedgerHooks::showAlert({title, message, std::nullopt, {L("OK")}, {}});
}
