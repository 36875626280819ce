#pragma once
// How the sync cycle has fared since its last success, for the screens that show it: once the
// requests of the cycle have failed for a minute without a success in between, the failure is
// shown with its reason (no network, no answer from the sync service, the service asking to wait,
// or the service's own reason) and the moment it began. Main thread only; the screens hear of every change of what
// they show through the notification centre (kChanged).
#include <optional>
#include <string>
#include <vector>

#include "Platform/foundation/Value.h"

class SyncStatus {
public:
    enum class Trouble {
        NoNetwork,
        NoAnswer,
        Later,    // busy (503) or holding wrong passwords back (429): asked again after a growing wait
        Refused,  // any other refusal, with the service's reason
    };
    struct Failure {
        Trouble trouble = Trouble::NoAnswer;
        std::string reason;  // Later: the HTTP status; Refused: the service's reason, as it gave it
        double since = 0;    // when the failures began (the run loop's clock)
    };

    // Posted on the main thread's notification centre when the shown failure appears, changes or ends.
    static constexpr const char* kChanged = "SyncStatusChanged";
    // How long requests must have failed before it is shown: a single lost request is no news.
    static constexpr double kShownAfterSeconds = 60;

    static void noteSuccess();
    static void noteFailure(Trouble trouble, const std::string& reason = "");
    // What a reply of the sync cycle says: a list or "success" went through; 429 and 503 ask to wait;
    // any other dictionary is a refusal with its reason.
    static void noteReply(const fnd::Value& reply, long status);

    // The failure to show: requests have failed for kShownAfterSeconds or longer, with no success
    // since they began. nullopt while sync works (or has not failed that long).
    static std::optional<Failure> shownFailure();
    // The failure's reason in words: "No network connection", "The sync service does not answer",
    // that the service asks to wait and sync tries again later, or the service's reason (localised,
    // at most 200 characters).
    static std::string reasonText(const Failure& failure);
    // The Family Sync screen's line: "Sync has been failing since <time>: <reason>".
    static std::string failureLine(const Failure& failure);
    // The short form for the home screen's "Last sync" line: "Sync failing: no network", ...
    static std::string shortLine(const Failure& failure);

    // The relay refused this device's sync: its version check, or any request once the relay no
    // longer takes this app's version. The stop is this device's own, kept beside the ledger (never
    // in it: no backup or initial data carries it) with the app's version and the relay's address,
    // so it holds across restarts until the app is updated, the device syncs with another relay, the
    // relay answers a version check or a download again, or the device leaves or joins a group.
    struct Stop {
        std::string reason;           // the relay's, as it gave it
        std::string versionAskedFor;  // the version the relay asks for; "" for a refusal of another kind
        bool operator==(const Stop&) const = default;
    };
    // Keeps the stop and tells the screens; answers whether it is news (false when this very stop is
    // kept already: the person has been told).
    static bool noteStopped(const Stop& stop);
    // A version check was answered "success": a stop kept is over.
    static void noteResumed();
    static std::optional<Stop> stopped();
    // The Family Sync screen's line: "Sync has stopped: <the relay's reason>".
    static std::string stoppedLine(const Stop& stop);
    // The short form for the home screen's line: "Sync stopped: update Brivane", or "Sync stopped:
    // the service refused it".
    static std::string stoppedShortLine(const Stop& stop);

    // A download was answered: the last sync is stamped now (SyncInfo.lastSync, local time), a stop
    // kept is over, and the screens that show the time are told (kSynced).
    static void noteSynced();
    static constexpr const char* kSynced = "SyncStatusSynced";
    // The last sync as SyncInfo keeps it, "yyyy-MM-dd HH:mm:ss" in local time; "" when none is kept.
    // Every screen that shows the time reads it here.
    static std::string lastSync();

    // Why a received change could not be applied on this device.
    enum class Unapplied {
        Unknown,        // its operation is one this version does not know: a newer version sent it
        Broken,         // it could not be decoded, broke the rules every device keeps, or its write failed
        NeedsRefused,   // it changes or refers to a record whose own change could not be applied
        MissingRecord,  // it names a category, subcategory, account or payee this device does not have
    };
    // A received change that could not be applied, with the identifier of the device that sent it
    // ("" when it is not known) and its number in the group's order.
    struct UnappliedChange {
        std::string senderId;
        Unapplied why = Unapplied::Broken;
        int seq = 0;
    };
    // Keeps the unapplied changes of a batch, in the order they came, in the ledger beside it (in
    // the batch's own transaction): they are counted until the device leaves its group, also across
    // restarts, and shown on the Family Sync screen with the name of the device that sent the last.
    static void noteUnappliedChanges(const std::vector<UnappliedChange>& changes);
    // "2 changes from your family could not be applied on this device; the last came from Kitchen.",
    // followed by how many needed a change that could not be applied, how many named a record this
    // device does not have, and, when this version did
    // not know some of them, by the advice to update it. Changes of this device's own that the relay
    // sent back (its log, after a restore or a join) are not the family's: "1 of your own changes
    // could not be applied on this device." nullopt when every received change was applied.
    static std::optional<std::string> unappliedLine();

    // A change of this device's was set aside, never to be sent (SyncOutbox::setAside): the screens
    // that show it are told.
    static void noteSetAside();
    // "2 of your changes could not be sent to your family: the sync service refused them (1
    // expense, 1 payee)."; nullopt when none was set aside.
    static std::optional<std::string> setAsideLine();

    // Back to no failure, without telling anyone (leaving the group, a new test).
    static void reset();
    // Forgets the changes counted above, received and set aside, and a stop kept (leaving a group,
    // joining another, a ledger received from the primary).
    static void forgetGroup();
};
