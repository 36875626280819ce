/*
 * Runs a real relay process for the sync tests and plays both the other devices and a faulty line
 * around it. LiveRelay owns the process and its data folder; Peer speaks to it with plain JSON
 * requests, bypassing the app's own client. RelayTest points the app at the relay through
 * environment variables and then drives it by hand, running the main run loop until the replies
 * have been handled. CuttingProxy can be put between app and relay: its handler runs on the
 * server's thread, so the faults a test arms are shared under a mutex.
 */
#include "LiveRelay.h"

#include <sqlcipher/sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "Classes/ledger/sync/GroupMembership.h"
#include "Classes/ledger/sync/GroupRelay.h"
#include "Classes/ledger/sync/SyncOperation.h"
#include "Classes/ledger/sync/SyncServer.h"
#include "Platform/foundation/Clock.h"
#include "Platform/foundation/RunLoop.h"
#include "Platform/foundation/URLLoader.h"
#include "Platform/services/ChangeSignal.h"
#include "Platform/services/Reachability.h"
#include "Platform/services/SystemSound.h"
#include "wire/GroupDigest.h"

namespace synctest {

// ---- LiveRelay ----

LiveRelay::LiveRelay(std::vector<std::string> options) : options_(std::move(options)) {
    // mkdtemp replaces the six X in place, so the pattern has to be a writable string, and
    // afterwards that same string holds the name of the folder created.
    std::string pattern = (std::filesystem::temp_directory_path() / "brivane-live-relay-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    dataDir_ = pattern;
    start();
}

// The process goes first, so that it no longer writes into the folder being removed. The
// error_code overload keeps a failed removal from throwing out of the destructor.
LiveRelay::~LiveRelay() {
    stop();
    std::error_code ignored;
    std::filesystem::remove_all(dataDir_, ignored);
}

void LiveRelay::stop() { process_.reset(); }

void LiveRelay::start() {
    std::vector<std::string> args{"--data", dataDir_, "--port"};
    args.push_back(baseUrl_.empty() ? "0" : baseUrl_.substr(baseUrl_.rfind(':') + 1));
    args.insert(args.end(), options_.begin(), options_.end());
    // The port of a service just stopped may take a moment to be free again.
    for (int attempt = 0; attempt < 50; ++attempt) {
        process_ = std::make_unique<relaytest::RelayProcess>(args);
        const std::string url = process_->waitUntilListening();
        if (!url.empty()) {
            baseUrl_ = url;
            return;
        }
        // The failed process is destroyed before the pause. Left to the assignment above, the next
        // one would be constructed while this one still existed.
        process_.reset();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    throw std::runtime_error("brivane-sync did not start");
}

fnd::Value LiveRelay::request(const std::string& method, const std::string& path, const fnd::Value& body) const {
    fnd::URLRequest request;
    request.method = method;
    request.url = baseUrl_ + path;
    if (!body.isNull()) request.body = body.toJson();
    request.timeoutSeconds = 10;
    const auto reply = fnd::URLLoader::load(request);
    // The HTTP status is dropped here. No reply and a body that is not JSON both come back as
    // null, so a caller cannot tell them apart.
    return reply ? fnd::Value::fromJson(reply->body).value_or(fnd::Value()) : fnd::Value();
}

namespace {

// One number read from the service's store, -1 when it cannot be read.
int storeNumber(const std::string& dataDir, const std::string& sql) {
    sqlite3* db = nullptr;
    const std::string path = dataDir + "/relay.db";
    int result = -1;
    // Opened read-only, so a look at the store neither creates a missing file nor changes the one
    // the running service uses. A missing file ends as -1.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            result = sqlite3_column_int(statement, 0);
        sqlite3_finalize(statement);
    }
    // SQLite usually hands out a handle even when opening fails, so it is closed on both paths.
    sqlite3_close(db);
    return result;
}

}  // namespace

int LiveRelay::operationCount() const { return storeNumber(dataDir_, "SELECT count(*) FROM Operation;"); }

// A device the service does not know yields no row, which reads as -1 just like a store that
// cannot be opened. A known device without acknowledgements has to be told from that by its value.
int LiveRelay::acknowledged(const std::string& deviceId) const {
    return storeNumber(dataDir_, fnd::sql("SELECT ackSeq FROM Device WHERE deviceId = %@;", deviceId));
}

// ---- Peer ----

namespace {

std::string groupPath(const std::string& group, const std::string& rest = "") {
    return "/" + SyncServer::groupPath(group, rest);
}

}  // namespace

fnd::Value Peer::create(const std::string& name) {
    return relay_.request("POST", "/sync/v1/group/",
                          fnd::ValueDict{{"groupName", group},
                                         {"pwd", password},
                                         {"deviceId", id},
                                         {"deviceName", name},
                                         {"passwordEmail", "family@example.org"},
                                         {"digest", wire::GroupDigest::compute(group, password, id)},
                                         {"myVersion", GroupRelay::appVersion()}});
}

fnd::Value Peer::join(const std::string& name) {
    return relay_.request("POST", groupPath(group, "/device/"),
                          fnd::ValueDict{{"groupName", group},
                                         {"pwd", password},
                                         {"deviceId", id},
                                         {"deviceName", name},
                                         {"digest", wire::GroupDigest::compute(group, password, id)},
                                         {"myVersion", GroupRelay::appVersion()}});
}

// The operation must be one that encode() accepts, because its result is dereferenced at once.
// Giving the same UUID twice lets a test repeat an upload.
fnd::Value Peer::upload(const fnd::Value& operation, const std::string& uuid) {
    return relay_.request("POST", groupPath(group, "/update"),
                          fnd::ValueDict{{"groupName", group},
                                         {"pwd", password},
                                         {"deviceId", id},
                                         {"payloadData", *SyncOperation::encode(operation)},
                                         {"uuid", uuid.empty() ? DbSync::GetUUID() : uuid},
                                         {"updateType", "Any"}});
}

fnd::ValueList Peer::download(int after) {
    const fnd::Value reply = relay_.request(
        "GET", groupPath(group, "/update?pwd=" + SyncServer::escape(password) + "&deviceId=" + SyncServer::escape(id) +
                                    "&lastUpdateSeq=" + std::to_string(after)));
    // A refusal or a missing reply is no list and becomes an empty one, so an empty result alone
    // does not prove that the request succeeded.
    return reply.list() ? *reply.list() : fnd::ValueList{};
}

fnd::Value Peer::remove(const std::string& deviceId) {
    return relay_.request("DELETE", groupPath(group, "/device/" + SyncServer::escape(deviceId) +
                                                         "/?pwd=" + SyncServer::escape(password)));
}

// Only the mark in the body follows `as`; the query still names this peer. A ring can thus carry
// another device's mark while the request is made under this peer's identifier and password.
fnd::Value Peer::ring(const std::string& as) {
    return relay_.request("PATCH",
                          "/signal/v1/" + SyncServer::escape(DbSync::syncNodeName(group)) +
                              "?pwd=" + SyncServer::escape(password) + "&deviceId=" + SyncServer::escape(id),
                          fnd::ValueDict{{"dev", as.empty() ? mark() : as}, {"ts", "now"}});
}

fnd::Value addPayeeOperation(const std::string& deviceId, int deviceKey, const std::string& name) {
    return fnd::ValueDict{
        {"Operation", "AddPayee"}, {"deviceId", deviceId}, {"deviceKey", deviceKey}, {"payeeName", name},
        {"accountNumber", ""},     {"phoneNumber", ""},    {"webURL", ""},           {"notesString", ""}};
}

// ---- RelayTest ----

void RelayTest::SetUp() {
    SyncTest::SetUp();
    relay = std::make_unique<LiveRelay>(relayOptions());
    relay->pointTheAppHere();
    LedgerHooks::Hooks hooks;
    hooks.showAlert = [this](const LedgerHooks::Alert& alert) { alerts.push_back(alert); };
    hooks.refreshHomeSection = [this](int section) { refreshed.push_back(section); };
    hooks.showRestartPrompt = [this](const std::string& title) { restartPrompts.push_back(title); };
    LedgerHooks::install(std::move(hooks));
}

// The app lets go of the relay's address while the relay still runs, and the hooks, which capture
// this fixture, are removed before its members are destroyed.
void RelayTest::TearDown() {
    LiveRelay::forgetAppSettings();
    LedgerHooks::reset();
    relay.reset();
    SyncTest::TearDown();
}

void LiveRelay::pointTheAppHere() const {
    ::setenv("BRIVANE_SYNC_URL", baseUrl_.c_str(), 1);
    ::setenv("BRIVANE_SIGNAL_URL", (baseUrl_ + "/signal/v1").c_str(), 1);
    svc::Reachability::setStatusForTesting(svc::NetworkStatus::ReachableViaWiFiNetwork);
    svc::ChangeSignal::setReconnectDelays(0.05, 0.5);
    svc::SystemSound::resetForTesting();
    // Comes last, so that the fresh cycle begins with the new addresses and the forced network
    // status already in place.
    DbSync::resetSyncCycleForTesting();
}

void LiveRelay::forgetAppSettings() {
    DbSync::resetSyncCycleForTesting();
    svc::Reachability::setStatusForTesting(std::nullopt);
    ::unsetenv("BRIVANE_SYNC_URL");
    ::unsetenv("BRIVANE_SIGNAL_URL");
}

// Only the sync address moves. The change signal still goes straight to the relay, so a proxy set
// here does not see signal requests.
void RelayTest::useSyncUrl(const std::string& url) { ::setenv("BRIVANE_SYNC_URL", url.c_str(), 1); }

// The deadline runs on the steady clock, so it passes even while the app's manual clock stands
// still. The pause is taken only when the loop had nothing to run, which gives other threads time
// to post their replies.
bool RelayTest::pump(const std::function<bool()>& done, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        if (fnd::RunLoop::main().runUntilIdle() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Handling a reply can queue more sync work, and that work can post to the main loop again. Only a
// pass that finds nothing to run after the queue was waited for counts as settled. After 20 rounds
// it returns without a sign, so work that keeps renewing itself cannot hang a test.
void RelayTest::settle() {
    for (int round = 0; round < 20; ++round) {
        fnd::RunLoop::main().runUntilIdle();
        DbSync::waitForSyncQueue();
        if (fnd::RunLoop::main().runUntilIdle() == 0) return;
    }
}

void RelayTest::pumpFor(double seconds) {
    pump([] { return false; }, seconds);
}

void RelayTest::startPolling(double toTheCheck) {
    fnd::RunLoop::main().advance(toTheCheck);
    // A poll timer ahead of now is the sign that the reply came. A failed ASSERT leaves only this
    // function, so the calling test goes on.
    ASSERT_TRUE(pump([] { return pollIn() > 0; })) << "no reply to the version check";
    settle();
}

// The group name and password are written out here, so `primary` must have been built with Peer's
// defaults.
void RelayTest::joinFamily(Peer& primary) {
    ASSERT_EQ(primary.create()["result"], fnd::Value("success"));
    const GroupMembership::Outcome joined = GroupMembership::joinGroup("Family", "secret", "This tablet");
    ASSERT_TRUE(joined.success) << joined.status;
    settle();
}

// The result is negative for an overdue timer as well, so callers test for a value above zero.
double RelayTest::pollIn() {
    const fnd::TimerRef timer = DbSync::pollTimer();
    return timer && timer->isValid() ? timer->fireDate() - fnd::Clock::now() : -1;
}

// ---- CuttingProxy ----

CuttingProxy::CuttingProxy(const LiveRelay& relay)
    : relay_(relay), server_([this](const testenv::LoopbackHttpServer::Request& in) {
          // Refusals come before the delay and the forwarding, so a refused request neither waits
          // nor reaches the relay.
          if (auto refused = takeRefusal(in)) return *refused;
          if (const double line = lineSeconds_; line > 0)
              std::this_thread::sleep_for(std::chrono::duration<double>(line));
          // Only method, target and body go on to the relay, and only status, body and
          // Content-Type come back. Other headers are lost on the way.
          fnd::URLRequest out;
          out.method = in.method;
          out.url = relay_.baseUrl() + in.target;
          out.body = in.body;
          out.timeoutSeconds = 10;
          const auto reply = fnd::URLLoader::load(out);
          testenv::LoopbackHttpServer::Reply back;
          if (!reply) {
              back.status = 502;
              return back;
          }
          back.status = static_cast<int>(reply->status);
          back.body = reply->body;
          back.contentType = reply->contentType;
          // Taken only after the relay has answered, so a slow request does not block the test
          // thread or other requests.
          std::lock_guard lock(mutex_);
          for (auto it = pending_.begin(); it != pending_.end(); ++it) {
              if (it->first != in.method || in.target.rfind(it->second, 0) != 0) continue;
              // The relay has already handled the request by now; only its answer is damaged. A
              // body of 101 bytes is cut after 50. Each armed cut serves one reply, the earliest
              // match first.
              back.cutAfter = back.body.size() / 2;
              pending_.erase(it);
              ++cuts_;
              break;
          }
          return back;
      }) {}

void CuttingProxy::cutNext(const std::string& method, const std::string& pathStart) {
    std::lock_guard lock(mutex_);
    pending_.emplace_back(method, pathStart);
}

std::vector<std::string> CuttingProxy::requests() const {
    std::vector<std::string> seen;
    for (const auto& r : server_.requests()) seen.push_back(r.method + " " + r.target.substr(0, r.target.find('?')));
    return seen;
}

void CuttingProxy::refuseNext(const std::string& method, const std::string& pathStart, int status,
                              const std::string& reason, const std::string& retryAfter,
                              const std::string& contentType) {
    auto reply = testenv::LoopbackHttpServer::json(
        fnd::Value(fnd::ValueDict{{"result", "failure"}, {"reason", reason}}).toJson(), status);
    reply.contentType = contentType;
    if (!retryAfter.empty()) reply.headers.emplace_back("Retry-After", retryAfter);
    std::lock_guard lock(mutex_);
    refusals_.push_back({method, pathStart, std::move(reply)});
}

// `retryAfter` is later called with the mutex held, so it must not call back into this proxy: the
// mutex is not recursive and the thread would wait for itself.
void CuttingProxy::beBusy(Busy busy) {
    std::lock_guard lock(mutex_);
    busy_ = std::move(busy);
}

void CuttingProxy::answerAgain() {
    std::lock_guard lock(mutex_);
    busy_.reset();
}

void CuttingProxy::answerWithoutTheLog(bool without) {
    std::lock_guard lock(mutex_);
    withoutTheLog_ = without;
}

std::optional<testenv::LoopbackHttpServer::Reply> CuttingProxy::takeRefusal(
    const testenv::LoopbackHttpServer::Request& in) {
    std::lock_guard lock(mutex_);
    // Tested before the single refusals, which stay queued while the relay is busy. The method is
    // not looked at, so uploads and downloads match alike.
    if (busy_ && in.target.rfind("/sync/v1/group/Family/update", 0) == 0) {
        auto reply = testenv::LoopbackHttpServer::json(R"({"result":"failure","reason":"Busy; try again later"})",
                                                       busy_->status);
        reply.contentType = busy_->contentType;
        if (const std::string wait = busy_->retryAfter(); !wait.empty())
            reply.headers.emplace_back("Retry-After", wait);
        return reply;
    }
    if (withoutTheLog_ && in.target.rfind("/sync/v1/group/Family/log", 0) == 0)
        return testenv::LoopbackHttpServer::json(R"({"result":"failure","reason":"No such request"})", 404);
    for (auto it = refusals_.begin(); it != refusals_.end(); ++it) {
        if (it->method != in.method || in.target.rfind(it->pathStart, 0) != 0) continue;
        // The reply is moved out first, because erase destroys the entry it lives in.
        auto reply = std::move(it->reply);
        refusals_.erase(it);
        return reply;
    }
    return std::nullopt;
}

int CuttingProxy::cuts() const {
    std::lock_guard lock(mutex_);
    return cuts_;
}

}  // namespace synctest
