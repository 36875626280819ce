#pragma once
// This device's changes in the group's order, so that every device ends with the relay's last
// change to a record, its own included. The relay numbers every change it takes; a device applies
// the others' changes in that order. A change of this device that is still queued, or that the
// relay numbered after a change it receives, is later than that one: the received change is then
// no longer the last to the record, and is passed over rather than applied over this device's own.
// A delete always applies: whatever came before or after it, the record ends deleted. An update
// that loses to this device's own change to a reconciled mark keeps that mark as this device set it.
//
// What is kept, in the ledger beside the outbox (SyncOwnChange, SyncOwnSequence):
//   - for every queued change, the records it changes (ChangeSubjects), under the change's uuid;
//   - for every record, the relay's number of this device's last change to it, until the device has
//     received every change numbered before it.
// A relay that answers an upload without a number leaves the record with no number: the device
// then applies what it receives later, as before.
#include <optional>
#include <string>
#include <vector>

#include "Classes/ledger/sync/ReceivedOperation.h"
#include "Platform/foundation/Value.h"

class OwnChanges {
public:
    // Notes the records a queued change changes, in the transaction that queues it. An update of an
    // entry that carries its reconciled marks (kMarksField) sets those marks too.
    static bool noteQueued(const std::string& uuid, const fnd::Value& operation);

    // The relay took the queued change with this uuid, under that number (nullopt: it gave none).
    static void noteTaken(const std::string& uuid, std::optional<long long> seq);
    // The queued change with this uuid will never be numbered (it was set aside).
    static void forgetQueued(const std::string& uuid);

    // What this device does with a received change numbered `seq`.
    struct Verdict {
        // A later change of this device's sets the same record: the received one is passed over.
        bool passedOver = false;
        // Movement types of the changed entry whose reconciled marks this device changed later:
        // the received update keeps them as they are.
        std::vector<int> keptMarks;
    };
    static Verdict judge(const ReceivedOperation& operation, long long seq);
    // While a received batch is applied: whether anything of this device's is kept is asked once.
    class Batch {
    public:
        Batch();
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
    };

    // The field of an entry's update that carries the movement types its writer left reconciled,
    // so that every device applying the update leaves the same marks, whatever it held before.
    static constexpr const char* kMarksField = "reconciledTypes";

    // While a received update is applied: the movement types whose marks this device changed later
    // (kept as they stand), and the marks the update carries (nullopt: it carries none, as an
    // earlier version writes it). ReconciledMarks asks.
    class ReceivedMarks {
    public:
        ReceivedMarks(std::vector<int> kept, std::optional<std::vector<int>> carried);
        ~ReceivedMarks();
        ReceivedMarks(const ReceivedMarks&) = delete;
        ReceivedMarks& operator=(const ReceivedMarks&) = delete;
    };
    static const std::vector<int>& keptMarks();
    static const std::optional<std::vector<int>>& carriedMarks();
    // The movement types an operation's kMarksField names; nullopt when it has none (or not a list
    // of such types).
    static std::optional<std::vector<int>> marksIn(const ReceivedOperation& operation);

    // What "use wins" asks of this device's changes later than the received one numbered `seq`
    // (still queued, or numbered after it): whether one uses the record (a category, subcategory,
    // account or payee, by ChangeSubjects' name), whether one deletes it, and the records added or
    // changed by those that use an account or payee.
    static bool usedLater(const std::string& record, long long seq);
    static bool removedLater(const std::string& record, long long seq);
    static std::vector<std::string> namedLater(long long seq);

    // Every change numbered up to `seq` has been received: no later one can come before this
    // device's numbers up to there.
    static void receivedUpTo(long long seq);
    // The outbox was emptied or the ledger's group changed: nothing of this device's is pending or
    // numbered any more.
    static void forgetAll();
};
