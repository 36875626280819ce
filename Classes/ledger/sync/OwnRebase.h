#pragma once
// This device's own changes that a received change meets, taken back before it applies and made
// again on top once it and the changes the relay ordered before them are in: the device's books are
// then the relay's order applied, with its unsettled changes last, as every device applies them.
// One pass over a received batch's entries holds one, and hands it each entry in the relay's order.
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Classes/ledger/sync/OwnChanges.h"
#include "Classes/ledger/sync/ReceivedOperation.h"
#include "Classes/ledger/sync/SyncOperation.h"
#include "Classes/ledger/sync/SyncStatus.h"
#include "Classes/ledger/sync/WriteTransaction.h"

class OwnRebase {
public:
    // What a pass over a batch's entries did.
    struct Pass {
        int stored = 0;     // the number of the last operation handled
        bool whole = true;  // not stopped at a write that failed for a passing reason
        // An operation broke after it changed rows, or wrote a row that a later change of this device
        // wrote (a pass without savepoints, which cannot undo it alone).
        bool spoiled = false;
        std::vector<SyncStatus::UnappliedChange> unapplied;  // handled operations that were not applied
    };

    // Applies one received operation numbered n; why it was not applied, if it was not.
    using ApplyOperation = std::optional<SyncStatus::Unapplied> (*)(const ReceivedOperation& operation, int n);

    // `entries`: how many the batch holds.
    OwnRebase(WriteTransaction::ReceivedBatch& received, ApplyOperation apply, bool savepointPerWrite, Pass& pass,
              std::size_t entries);
    ~OwnRebase();
    OwnRebase(const OwnRebase&) = delete;
    OwnRebase& operator=(const OwnRebase&) = delete;

    // Before the received change numbered n: whether it applies. It does not when a change of this
    // device's ordered after it, and still in place, sets the same records whole and it leaves
    // nothing else (OwnChanges::InPlace::passedOverFor): the later one's values are what every
    // device ends with. It is kept with that change, and applies in its place should the change be
    // taken back before it settles: a delete ordered between them keeps the record as it left it.
    bool before(const ReceivedOperation& operation, int n, const std::string& payload);

    // The queued change with that uuid was numbered by the relay's log: its place is read again.
    void numbered(const std::string& uuid);

    // Applies the received change numbered n (nullptr: its payload did not decode) at its place in
    // the order, in a savepoint of its own when the pass has them; why it was not applied, if it was
    // not. `fromThisDevice`: a change of this device's own, listed by the relay's log.
    std::optional<SyncStatus::Unapplied> applyReceived(const ReceivedOperation* operation, int n, bool fromThisDevice);

    // After the pass: every change taken back is made again.
    void finish();

private:
    template <class Apply>
    std::optional<SyncStatus::Unapplied> applyAt(long long position, const ReceivedOperation* received,
                                                 const Apply& apply, const OwnChanges::Pending* own = nullptr);
    std::optional<SyncStatus::Unapplied> applyOne(const ReceivedOperation* operation, int n, bool withOwnKeys);
    void takeBack(const std::vector<OwnChanges::Pending>& changes);
    void applyPassedOver(const OwnChanges::PassedOver& passed);
    void replayBefore(std::optional<int> n);
    void replay(const OwnChanges::Pending& change);

    WriteTransaction::ReceivedBatch& received_;
    ApplyOperation apply_;
    bool savepointPerWrite_;
    Pass& pass_;
    OwnChanges::InPlace inPlace_;
    SyncOperation::Decoder decoder_;
    std::set<OwnChanges::Pending> apart_;  // taken back, in this device's order
};
