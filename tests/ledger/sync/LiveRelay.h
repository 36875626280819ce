#pragma once

#include <atomic>
// A running brivane-sync process for the sync tests: its own data folder and loopback port, the
// app's SYNC_URL and SIGNAL_URL pointing at it (or at a proxy in front of it), and the other
// devices of a group played with plain requests.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Classes/ledger/core/LedgerHooks.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/Value.h"
#include "SyncTestSupport.h"
#include "server/RelayProcess.h"
#include "support/LoopbackHttpServer.h"

namespace synctest {

class LiveRelay {
public:
    explicit LiveRelay(std::vector<std::string> options = {});
    ~LiveRelay();
    LiveRelay(const LiveRelay&) = delete;
    LiveRelay& operator=(const LiveRelay&) = delete;

    void stop();
    // Starts it again on the same port and data folder.
    void start();
    const std::string& baseUrl() const { return baseUrl_; }
    const std::string& dataDir() const { return dataDir_; }
    // Points the app's sync service and change signal at this service, lets the network count as
    // reachable and starts the sync cycle afresh; forgetAppSettings undoes it.
    void pointTheAppHere() const;
    static void forgetAppSettings();

    // A request as any client sends it; the parsed reply, null when none came.
    fnd::Value request(const std::string& method, const std::string& path, const fnd::Value& body = {}) const;
    // The number of operations the service holds, and the number a device acknowledged.
    int operationCount() const;
    int acknowledged(const std::string& deviceId) const;

private:
    std::vector<std::string> options_;
    std::string dataDir_;
    std::string baseUrl_;
    std::unique_ptr<relaytest::RelayProcess> process_;
};

// Another device of a group, played with plain requests to the service.
class Peer {
public:
    Peer(const LiveRelay& relay, std::string deviceId, std::string groupName = "Family",
         std::string groupPassword = "secret")
        : relay_(relay), id(std::move(deviceId)), group(std::move(groupName)), password(std::move(groupPassword)) {}

    fnd::Value create(const std::string& name = "Kitchen");
    fnd::Value join(const std::string& name = "Phone");
    // Uploads the operation under a new UUID (answered) or the given one.
    fnd::Value upload(const fnd::Value& operation, const std::string& uuid = "");
    // The operations of the other devices after `after`, as the service lists them.
    fnd::ValueList download(int after = 0);
    fnd::Value remove(const std::string& deviceId);
    // Rings the group's change signal as the device with that mark (this one by default) would.
    fnd::Value ring(const std::string& as = "");
    std::string mark() const { return id.substr(0, 8); }

    const LiveRelay& relay_;
    std::string id;
    std::string group;
    std::string password;
};

// A payee addition as a device names it on the wire.
fnd::Value addPayeeOperation(const std::string& deviceId, int deviceKey, const std::string& name);

// A fresh ledger in a group test: the service runs, the app's settings point at it, the network
// counts as reachable, and alerts, home refreshes and restart prompts are recorded.
class RelayTest : public SyncTest {
public:
    // Runs the main run loop's due work (at the manual clock) until `done` holds, or 10 seconds
    // of real time pass; answers `done()`.
    static bool pump(const std::function<bool()>& done, double seconds = 10);
    // Runs what is due now and waits for the sync queue's replies to be handled.
    static void settle();
    // Runs the main run loop's due work for this long (real time).
    static void pumpFor(double seconds);

protected:
    void SetUp() override;
    void TearDown() override;
    // What the service is started with.
    virtual std::vector<std::string> relayOptions() const { return {}; }

    // The version check after a start, and the first poll: polling is under way. The clock moves on
    // `toTheCheck` seconds, to the check a second after the start, and no further while its reply is
    // on its way: the poll's timer is set when the reply comes.
    static void startPolling(double toTheCheck = 1.0);
    // The peer "AAAAAAAA-0000-4000-8000-000000000001" creates the group Family (password "secret"); this device joins
    // it.
    void joinFamily(Peer& primary);
    // Points the app's requests at another address (a proxy).
    static void useSyncUrl(const std::string& url);

    static std::string thisDevice() { return DbSync::getDeviceID(); }
    static int stored() { return number("SELECT lastUpdateSeq FROM SyncInfo;"); }
    static int outboxSize() { return number("SELECT count(*) FROM SyncUpdate;"); }
    static int payees(const std::string& name) {
        return number(fnd::sql("SELECT count(*) FROM Payee WHERE name = %@;", name));
    }
    // Seconds until the poll timer fires; -1 when there is none.
    static double pollIn();

    std::unique_ptr<LiveRelay> relay;
    std::vector<LedgerHooks::Alert> alerts;
    std::vector<int> refreshed;
    std::vector<std::string> restartPrompts;
};

// A proxy in front of the service that can break a reply off half-way, or refuse a request itself.
class CuttingProxy {
public:
    explicit CuttingProxy(const LiveRelay& relay);
    std::string baseUrl() const { return server_.baseUrl(); }
    // The next reply to a request whose method and path start so is cut off after half its body.
    void cutNext(const std::string& method, const std::string& pathStart);
    int cuts() const;
    // The next request whose method and path start so is refused with that status and reason, and a
    // Retry-After header when `retryAfter` is not empty, in a body of that Content-Type; the service
    // never sees it.
    void refuseNext(const std::string& method, const std::string& pathStart, int status, const std::string& reason,
                    const std::string& retryAfter = "",
                    const std::string& contentType = "application/json; charset=utf-8");
    // How a busy relay answers: its status, the Retry-After header as it reads at the moment of the
    // reply ("": none), and the Content-Type of its body.
    struct Busy {
        int status = 503;
        std::function<std::string()> retryAfter = [] { return std::string(); };
        std::string contentType = "application/json; charset=utf-8";
    };
    // Until answerAgain(), every upload and download of the group Family is answered so; the
    // service never sees them.
    void beBusy(Busy busy);
    void answerAgain();
    // While set, a read of the group Family's log is answered as a relay of the version before it
    // answers: 404, "No such request".
    void answerWithoutTheLog(bool without);
    // "METHOD path" of every request so far, without the query.
    std::vector<std::string> requests() const;
    // Each request waits this long before it goes on to the service, as over a slow line.
    void slowLine(double seconds) { lineSeconds_ = seconds; }

private:
    struct Refusal {
        std::string method, pathStart;
        testenv::LoopbackHttpServer::Reply reply;
    };
    std::optional<testenv::LoopbackHttpServer::Reply> takeRefusal(const testenv::LoopbackHttpServer::Request& in);

    const LiveRelay& relay_;
    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, std::string>> pending_;
    std::vector<Refusal> refusals_;
    std::optional<Busy> busy_;
    bool withoutTheLog_ = false;
    int cuts_ = 0;
    std::atomic<double> lineSeconds_{0};
    testenv::LoopbackHttpServer server_;  // last: its thread uses the members above
};

}  // namespace synctest
