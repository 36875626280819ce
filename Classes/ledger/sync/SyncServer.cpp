#include "Classes/ledger/sync/SyncServer.h"

#include <unicode/unistr.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>

#include "Classes/ledger/core/LedgerHooks.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/exchange/BackupContainer.h"
#include "Classes/ledger/exchange/LedgerReplacement.h"
#include "Classes/ledger/exchange/SecureDB.h"
#include "Classes/ledger/sync/DbSync.h"
#include "Platform/foundation/Base64.h"
#include "Platform/foundation/Config.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/URLLoader.h"
#include "Platform/services/SystemSound.h"

namespace {

constexpr int kDefaultBaseInterval = 15;
constexpr int kDefaultExtendedInterval = 300;
// The largest reply read: a group's state of 10 MiB as Base64 text, with room to spare.
constexpr std::size_t kMaxReplyBytes = 32u << 20;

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

std::optional<std::string> asUtf8(const std::string& body, const std::string& charset) {
    if (charset == "utf-8" || charset == "utf8") return body;
    const icu::UnicodeString text(body.data(), static_cast<int32_t>(body.size()), charset.c_str());
    if (text.isBogus()) return std::nullopt;
    std::string out;
    return text.toUTF8String(out);
}

// The reply as JSON, decoded in the character set it names; a reply that names none is read as
// UTF-8 only when `utf8WhenUnnamed`. The HTTP status is not examined: refusals carry their reason.
std::optional<fnd::Value> send(fnd::URLRequest request, bool utf8WhenUnnamed) {
    request.maxResponseBytes = kMaxReplyBytes;
    std::string error;
    const auto response = fnd::URLLoader::load(request, &error);
    if (!response) {
        fnd::logf("Sync request %@ got no reply (%@)", request.method, error);
        return std::nullopt;
    }
    std::string charset = charsetOf(response->contentType);
    if (charset.empty()) {
        if (!utf8WhenUnnamed) return std::nullopt;
        charset = "utf-8";
    }
    const auto text = asUtf8(response->body, charset);
    if (!text) return std::nullopt;
    return fnd::Value::fromJson(*text);
}

fnd::URLRequest requestFor(const std::string& method, const std::string& path, double timeout) {
    fnd::URLRequest request;
    request.method = method;
    request.url = SyncServer::baseURL() + "/" + escapedPath(path);
    request.timeoutSeconds = timeout;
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

// ---- Receiving the state ----

const char* const kImportFailed = "Import failed";

// Shows why the receive stopped; the texts are shown as they stand.
void failReceive(const std::string& message) { SyncServer::showAlertWithTitle(kImportFailed, message); }

bool emptyFolder(const std::string& dir) {
    for (const auto& name : fnd::Files::list(dir))
        if (!fnd::Files::remove(fnd::Files::join(dir, name))) return false;
    return true;
}

}  // namespace

// ---- Requests ----

std::optional<fnd::Value> SyncServer::doGetRequest(const std::string& path) {
    return send(requestFor("GET", path, kRequestTimeoutSeconds), false);
}

std::optional<fnd::Value> SyncServer::doPostRequest(const std::string& path, const fnd::Value& body) {
    return send(requestWithBody("POST", path, body, kRequestTimeoutSeconds), false);
}

std::optional<fnd::Value> SyncServer::doPutRequest(const std::string& path, const fnd::Value& body) {
    return send(requestWithBody("PUT", path, body, kPutTimeoutSeconds), true);
}

std::optional<fnd::Value> SyncServer::doDeleteRequest(const std::string& path) {
    return send(requestFor("DELETE", path, kRequestTimeoutSeconds), false);
}

std::string SyncServer::groupPath(const std::string& groupName, const std::string& rest) {
    return "sync/v1/group/" + escape(groupName) + rest;
}

bool SyncServer::succeeded(const std::optional<fnd::Value>& reply) {
    return reply && reply->isDict() && (*reply)["result"] == fnd::Value("success");
}

std::string SyncServer::escape(const std::string& value) { return percentEscaped(value, "!$'()*,;:@"); }

std::string SyncServer::baseURL() {
    std::string url = fnd::Config::get("SYNC_URL", "http://127.0.0.1:8470");
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

std::string SyncServer::signalURL() {
    std::string url = fnd::Config::get("SIGNAL_URL", "http://127.0.0.1:8470/signal/v1");
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

std::string SyncServer::appVersion() { return BRIVANE_VERSION; }

// ---- Group status ----

bool SyncServer::isInAGroup() {
    return Utilities::getSingleValueFromSql("SELECT inAGroup FROM SyncInfo;", "Couldn't get inAGroup Info") == "Y";
}

bool SyncServer::amIPrimary() {
    return Utilities::getSingleValueFromSql(
               fnd::sql("SELECT isPrimary FROM DeviceInfo WHERE deviceId = %@;", DbSync::getDeviceID()),
               "Couldn't get isPrimary Info") == "Y";
}

std::string SyncServer::getDeviceName() {
    return Utilities::getSingleValueFromSql(
        fnd::sql("SELECT deviceName FROM DeviceInfo WHERE deviceId = %@;", DbSync::getDeviceID()),
        "Couldn't get deviceName");
}

std::string SyncServer::getGroupName() {
    return Utilities::getSingleValueFromSql("SELECT groupName FROM SyncInfo;", "Couldn't get groupName");
}

std::string SyncServer::getGroupPassword() {
    return Utilities::getSingleValueFromSql("SELECT password FROM SyncInfo;", "Couldn't get password");
}

bool SyncServer::opOkayForSync(int) { return true; }

bool SyncServer::opOkayForSyncForced(int) { return true; }

bool SyncServer::primaryOpOkayForSync() { return true; }

// ---- Poll intervals ----

int SyncServer::getRepeatIntervalBase() { return baseInterval; }

int SyncServer::getRepeatIntervalExtended() { return extendedInterval; }

void SyncServer::setRepeatIntervalBase(int base, int extended) {
    if (base > 0) baseInterval = base;
    if (extended > 0) extendedInterval = extended;
}

void SyncServer::resetRepeatIntervals() {
    baseInterval = kDefaultBaseInterval;
    extendedInterval = kDefaultExtendedInterval;
}

void SyncServer::showAlertWithTitle(const std::string& title, const std::string& message) {
    LedgerHooks::showAlert({title, message, std::nullopt, {L("OK")}, {}});
}

// ---- Initial data ----

void SyncServer::sendState() {
    // An upload still on its way must reach the service before the state is taken: the state
    // holds its change, and the service counts it as part of the state only when it came first.
    DbSync::finishQueuedRequests();
    Utilities::runSql("DELETE FROM SyncUpdate; vacuum;", "Couldn't clear the pending updates;");
    const std::string groupName = getGroupName();
    const std::string password = getGroupPassword();
    const std::string deviceId = DbSync::getDeviceID();

    const auto container = BackupContainer::make(BackupContainer::Receipts::Excluded);
    std::optional<fnd::Value> reply;
    if (container) {
        fnd::Value body;
        body["groupName"] = groupName;
        body["pwd"] = password;
        body["deviceId"] = deviceId;
        body["deviceState"] = fnd::Base64::encode(*container, fnd::Base64::Alphabet::UrlSafe);
        reply = doPostRequest(groupPath(groupName, "/state"), body);
        if (!reply || !reply->isDict()) return;
    } else {
        fnd::Log::write("The initial data could not be made from the ledger");
    }
    if (succeeded(reply)) {
        DbSync::updateDeviceList();
        LedgerHooks::showRestartPrompt(
            L("Initial data sent, and it can be received from the secondary device(s) in the next 60 seconds"));
        DbSync::startSyncChecks();
        return;
    }
    showAlertWithTitle(
        L("Couldn't sent initial data"),
        L("Sending initial data failed beacuse either you don't have any secondary device or you may have too much "
          "data.\n\nMake sure you have a secondary device join the group before sending initial data.\n\nThe size "
          "of the initial data that can be sent is limited to 10 Mega Bytes. If you have many receipt images, "
          "please try deleting them, and try sending initial data again."));
}

void SyncServer::receiveState() {
    // A download still on its way was asked for the ledger that is about to go.
    DbSync::finishQueuedRequests();
    const std::string groupName = getGroupName();
    const std::string password = getGroupPassword();
    const std::string deviceId = DbSync::getDeviceID();
    const auto reply =
        doGetRequest(groupPath(groupName, "/state?pwd=" + escape(password) + "&deviceId=" + escape(deviceId)));
    if (!reply) {
        showAlertWithTitle(L("Can't connect to sync cloud"), L("A connection could not be set up to the sync cloud."));
        return;
    }
    if (!reply->isDict()) return;
    if (!succeeded(reply)) {
        showAlertWithTitle(L("No initial data"),
                           L("If you sent initial data previously, it has expired. Please send initial data once "
                             "again from the primary, and receive it within 60 seconds."));
        return;
    }
    const std::string* state = (*reply)["state"].string();
    const auto container =
        state ? fnd::Base64::decode(*state, fnd::Base64::Alphabet::UrlSafe) : std::optional<fnd::Data>();

    const std::string staging = fnd::Files::tempDir();
    if (!emptyFolder(staging))
        return failReceive("Couldn't clean up tempdir. Please restart app and try restoring again.");
    const RestoreOutcome unpacked = BackupContainer::unpack(container.value_or(fnd::Data{}), staging);
    if (!unpacked.ok()) {
        fnd::logf("Version.plist restore failed at final copy: %@", unpacked.reason);
        return failReceive("Restore failed at copying version.plist. No changes made.");
    }
    SecureDB::deleteSecureDb();
    if (!LedgerReplacement::replaceLedger(staging).ok()) {
        fnd::Log::write("brivane.db restore failed at final copy");
        return failReceive("Restore failed while copying the database. Please try restoring again.");
    }
    if (const RestoreOutcome receipts = LedgerReplacement::restoreReceipts(staging); !receipts.ok())
        return failReceive(receipts.reason);

    Utilities::closeDataBase();
    svc::SystemSound::play(svc::SystemSound::kVibrate);
    DbSync::updateDeviceList();
    LedgerHooks::showRestartPrompt(
        L("Brivane has been successfully updated with initial data from the primary device"));
}
