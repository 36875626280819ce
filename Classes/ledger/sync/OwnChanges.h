#pragma once
// This device's own changes that the family's order has not settled yet: those still queued, and
// those the relay took under a number while changes it numbered before them may still come. A
// device's shared tables are the relay's order applied, with these changes on top: when a change
// arrives that the relay ordered before some of them, the ones it meets are taken back (RowCapture
// kept what they wrote), the received change applies, and they are made again on top, as every
// other device will apply them after it. Changes that meet nothing commute and stay as they are.
//
// What is kept, in the ledger beside the outbox:
//   - for every unsettled change, the records it writes and the records it reads (ChangeSubjects),
//     under the change's uuid (SyncOwnChange), and the records it sets whole;
//   - for every change the relay took, its number and payload (SyncOwnSent), until every change
//     numbered up to it has been received;
//   - for every change, the received changes passed over for it (SyncOwnPassedOver): they set what
//     it sets again, but apply in their place should it be taken back.
// A relay that answers an upload without a number leaves nothing to order by: the change is
// settled as it stands.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/ledger/sync/ReceivedOperation.h"
#include "Platform/foundation/Value.h"

class OwnChanges {
public:
    // Notes the records a queued change writes and reads, in the transaction that queues it (what
    // it wrote was kept under its uuid as it wrote it: RowCapture).
    static bool noteQueued(const std::string& uuid, const fnd::Value& operation);

    // Notes the removed records that the change with this uuid just brought back, under the open
    // capture, as records it writes (`noted`: whether there were any); false when a note could not
    // be stored.
    static bool noteRecordsBroughtBack(const std::string& uuid, bool* noted = nullptr);

    // The relay took the queued change with this uuid, under that number (nullopt: it gave none).
    // Asked before the change leaves the outbox: its payload is kept with the number.
    static void noteTaken(const std::string& uuid, std::optional<long long> seq);
    // The queued change with this uuid will never be numbered (it was set aside).
    static void forgetQueued(const std::string& uuid);

    // An unsettled change, in this device's order: the relay's numbers first, then the outbox's.
    struct Pending {
        std::string uuid;
        long long position = 0;
        long long seq = 0;  // 0: still queued
        bool operator<(const Pending& other) const { return position < other.position; }
    };
    // Whether any change of this device's is unsettled: most received batches find none.
    static bool anyPending();

    // This device's unsettled changes as one received batch finds them in place, indexed by the
    // records they note: a received change finds the ones it meets by one look-up per record it
    // names, whatever else waits, and each change's notes are read once a batch. The batch tells it
    // which changes it takes back and which it makes again; those taken back meet nothing more.
    class InPlace {
    public:
        // `received`: how many changes the batch holds.
        explicit InPlace(std::size_t received);
        ~InPlace();
        InPlace(const InPlace&) = delete;
        InPlace& operator=(const InPlace&) = delete;
        // Whether any change of this device's was unsettled when the batch began.
        bool any() const;
        // The earliest change in place ordered after the received one numbered `seq` that sets
        // every record it sets, whole, by the same operation, when applying the received one first
        // would change nothing that stays: it writes nothing else, brings nothing back, and meets no
        // change of this device's between them; nullopt when there is none.
        std::optional<Pending> passedOverFor(const ReceivedOperation& operation, long long seq);
        // The changes in place ordered after `seq` that write what the received operation reads or
        // writes, or read what it writes; and every later one that meets one of those in turn, in
        // this device's order.
        std::vector<Pending> meeting(const ReceivedOperation& operation, long long seq);
        // The changes in place ordered after `position` that wrote a row the writes of the open
        // capture wrote (RowCapture), and every later one that meets one of those in turn, in this
        // device's order. What a change writes can reach further than what it names. With the
        // received change that wrote them: not the changes that add a record it names. `self`: the
        // change whose writes those are, made again.
        std::vector<Pending> meetingCapturedWrites(long long position, const ReceivedOperation* received,
                                                   const std::string* self = nullptr);
        // The changes were taken back: they are apart until made again.
        void takenBack(const std::vector<Pending>& changes);
        // The change was made again on top; `notedMore`: it notes more records since.
        void madeAgain(const Pending& change, bool notedMore);
        // The queued change with that uuid was numbered during the batch (the relay's log listed it):
        // its place in the order is read again.
        void numbered(const std::string& uuid);

    private:
        struct Index;
        std::unique_ptr<Index> index_;
    };
    // The payload of an unsettled change, as it was queued.
    static std::optional<std::string> payloadOf(const std::string& uuid);

    // A received change, by its number and payload, not applied because the unsettled change with
    // the uuid sets what it sets: kept until that change settles or is taken back.
    struct PassedOver {
        long long seq = 0;
        std::string payload;
    };
    static bool notePassedOver(const std::string& uuid, const PassedOver& passed);
    // The received changes passed over for any of these changes, in the relay's order, no longer kept.
    static std::vector<PassedOver> takePassedOver(const std::vector<Pending>& changes);

    // The field of an entry's update that carries the movement types its writer left reconciled,
    // so that every device applying the update leaves the same marks, whatever it held before.
    static constexpr const char* kMarksField = "reconciledTypes";
    // While a received update is applied: the marks it carries (nullopt: it carries none, as an
    // earlier version writes it). ReconciledMarks asks.
    class ReceivedMarks {
    public:
        explicit ReceivedMarks(std::optional<std::vector<int>> carried);
        ~ReceivedMarks();
        ReceivedMarks(const ReceivedMarks&) = delete;
        ReceivedMarks& operator=(const ReceivedMarks&) = delete;
    };
    static const std::optional<std::vector<int>>& carriedMarks();
    // The movement types an operation's kMarksField names; nullopt when it has none (or not a list
    // of such types).
    static std::optional<std::vector<int>> marksIn(const ReceivedOperation& operation);

    // Every change numbered up to `seq` has been received: this device's changes up to there are
    // settled, and so is each of its later ones that only its own changes came before. Answers the
    // number up to which the family's order is now settled here (at least `seq`).
    static long long settleUpTo(long long seq);
    // The relay has nothing newer for this device than what it holds: every change of this device's
    // that it numbered is settled. Answers the largest such number (0: none).
    static long long settleEveryNumbered();
    // The outbox was emptied or the ledger's group changed: nothing of this device's is pending.
    static void forgetAll();
    // Once nothing of this device's waits, the row capture's triggers go (outside a transaction):
    // received changes are then applied without them; and the file is compacted as below.
    static void releaseCaptureWhenSettled();
    // Once nothing of this device's waits, outside a transaction, the file is compacted when what the
    // settled changes kept left much of it free (LedgerCompaction). The row capture's triggers stay
    // for the person's next change: making them again costs most of a save in a family, and only
    // received changes need them gone.
    static void compactWhenSettled();
};
