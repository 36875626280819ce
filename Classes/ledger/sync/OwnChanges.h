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
    // Notes the records a queued change changes, in the transaction that queues it.
    static bool noteQueued(const std::string& uuid, const fnd::Value& operation);
    // While a local change is written: its entry's movements of this type were moved (a new
    // account, amount or day), which takes their reconciled marks away. The change queued next
    // names the mark too. forgetMovedMarks() starts afresh for each change.
    static void noteMovedMark(int transType);
    static void forgetMovedMarks();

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

    // The received update being applied keeps the marks of these movement types as they stand
    // (ReconciledMarks asks); empty outside such an update.
    static const std::vector<int>& keptMarks();
    class KeepingMarks {
    public:
        explicit KeepingMarks(std::vector<int> types);
        ~KeepingMarks();
        KeepingMarks(const KeepingMarks&) = delete;
        KeepingMarks& operator=(const KeepingMarks&) = delete;
    };

    // Every change numbered up to `seq` has been received: no later one can come before this
    // device's numbers up to there.
    static void receivedUpTo(long long seq);
    // The outbox was emptied or the ledger's group changed: nothing of this device's is pending or
    // numbered any more.
    static void forgetAll();
};
