#pragma once
// The client of the group relay service (brivane-sync) and the group status that the whole
// program asks. SyncServer derives from it, so its operations answer to SyncServer's names too; the
// sync engine below SyncServer asks GroupRelay. Requests are synchronous: the sync cycle sends them
// from its queue, the group operations and the initial-data transfer from the main thread. A path is
// below the service's base URL (the setting SYNC_URL); a reply is the parsed JSON, or nothing when
// no usable reply came (no connection, a time-out, a body that is not JSON in the character set the
// reply names).
#include <optional>
#include <string>

#include "Platform/foundation/Value.h"

class GroupRelay {
public:
    // Time-outs are idle times: a request ends when nothing has moved for that long, and a large one
    // (a ledger's initial data, a download of megabytes of payloads) takes as long as it keeps moving.
    static constexpr double kRequestTimeoutSeconds = 10;
    static constexpr double kPutTimeoutSeconds = 2;
    static constexpr double kDownloadTimeoutSeconds = 120;

    // ---- Requests ----
    // What a reply said besides its body.
    struct ReplyHead {
        long status = 0;                          // the HTTP status, 0 when no reply came
        std::optional<double> retryAfterSeconds;  // the wait its Retry-After header asks for, if any
    };
    // `head`, when given, receives the reply's status and headers.
    static std::optional<fnd::Value> doGetRequest(const std::string& path, ReplyHead* head = nullptr,
                                                  double timeoutSeconds = kRequestTimeoutSeconds);
    static std::optional<fnd::Value> doPostRequest(const std::string& path, const fnd::Value& body,
                                                   ReplyHead* head = nullptr);
    static std::optional<fnd::Value> doPutRequest(const std::string& path, const fnd::Value& body,
                                                  ReplyHead* head = nullptr);
    static std::optional<fnd::Value> doDeleteRequest(const std::string& path);
    // A dictionary reply whose "result" is "success".
    static bool succeeded(const std::optional<fnd::Value>& reply);
    // A refusal that only asks to try again later: too many wrong passwords for now (429), or the
    // service is busy (503). The group and the device are as they were.
    static bool isPassingRefusal(long status) { return status == 429 || status == 503; }
    // The version a refusal asks for when the relay no longer takes this app's version, whatever the
    // request was (its "minimumVersion"); "" for any other reply.
    static std::string versionAskedFor(const fnd::Value& reply);

    // "sync/v1/group/<group name>" followed by `rest`, as a request path.
    static std::string groupPath(const std::string& groupName, const std::string& rest = "");
    // A value percent-escaped for a path segment or a query: "/", "?", "&", "=", "#", "+" and "%"
    // are escaped too, so no name or password can change what a request asks.
    static std::string escape(const std::string& value);

    // The settings: the service's base URL (SYNC_URL) and the change signal's (SIGNAL_URL).
    static std::string baseURL();
    static std::string signalURL();
    // The app's version, as the service is told it ("myVersion").
    static std::string appVersion();

    // ---- Group status ----
    // YES when "SELECT inAGroup FROM SyncInfo;" gives "Y".
    static bool isInAGroup();
    // YES when this device's DeviceInfo row is marked primary.
    static bool amIPrimary();
    // This device's name in DeviceInfo.
    static std::string getDeviceName();
    // The group's name and password as SyncInfo holds them.
    static std::string getGroupName();
    static std::string getGroupPassword();

    // Permission checks asked before changing a record while in a group. They grant every request;
    // callers skip the change only when one answers NO.
    static bool opOkayForSync(int deviceIdKey);
    static bool opOkayForSyncForced(int deviceIdKey);
    static bool primaryOpOkayForSync();

    // ---- Poll intervals: 15 and 300 seconds until the service sets others, for this process ----
    static int getRepeatIntervalBase();
    static int getRepeatIntervalExtended();
    // Keeps each value only when it is above 0.
    static void setRepeatIntervalBase(int base, int extended);
    static void resetRepeatIntervals();

    // An alert with the title, the message and "OK".
    static void showAlertWithTitle(const std::string& title, const std::string& message);
};
