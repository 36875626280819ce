#include "Classes/ledger/sync/OwnRebase.h"

#include <string_view>

#include "Classes/ledger/core/DeviceIdentity.h"
#include "Classes/ledger/core/HomeViewCache.h"
#include "Classes/ledger/core/RowCapture.h"
#include "Classes/ledger/sync/OperationCheck.h"
#include "Classes/ledger/sync/WriteRules.h"
#include "Classes/ledger/sync/WriteStatement.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Log.h"

namespace {

// One received operation's own savepoint, in a pass with savepoints: undo() rolls everything the
// operation wrote back, as if it had not come. Released when it goes out of scope.
class OperationSavepoint {
public:
    explicit OperationSavepoint(bool open, std::string_view name = "operation") : name_(name) {
        open_ = open && WriteStatement(fnd::format("SAVEPOINT %@;", name_)).runOrLog("Couldn't begin savepoint");
    }
    ~OperationSavepoint() {
        if (open_) WriteStatement(fnd::format("RELEASE %@;", name_)).runOrLog("Couldn't release savepoint");
    }
    OperationSavepoint(const OperationSavepoint&) = delete;
    OperationSavepoint& operator=(const OperationSavepoint&) = delete;
    bool ok() const { return open_; }
    void undo() {
        if (!open_) return;
        WriteStatement(fnd::format("ROLLBACK TO %@;", name_)).runOrLog("Couldn't roll back savepoint");
        // Its writes may have cleared and refilled figures from what they wrote.
        StaleData::everything().clear();
        HomeViewCache::clearAll();
    }

private:
    std::string name_;
    bool open_ = false;
};

// Applies an entry's operation (nullptr: its payload did not decode); why it was not applied, if
// it was not.
std::optional<SyncStatus::Unapplied> applyEntry(const ReceivedOperation* operation, int n,
                                                const WriteTransaction::ReceivedBatch& received,
                                                OwnRebase::ApplyOperation apply) {
    if (!operation) {
        fnd::logf("Couldn't decode payload (%d)", n);
        return SyncStatus::Unapplied::Broken;
    }
    const auto unapplied = apply(*operation, n);
    return received.operationFailed() ? SyncStatus::Unapplied::Broken : unapplied;
}

// The same in a savepoint of its own when the pass has them; a write that failed after it changed
// rows spoils a pass without them.
std::optional<SyncStatus::Unapplied> applyWhole(const ReceivedOperation* operation, int n,
                                                WriteTransaction::ReceivedBatch& received,
                                                OwnRebase::ApplyOperation apply, bool savepointPerWrite,
                                                OwnRebase::Pass& pass) {
    OperationSavepoint whole(savepointPerWrite);
    received.beginOperation();
    const auto unapplied = applyEntry(operation, n, received, apply);
    if (received.operationBroken()) {
        if (!savepointPerWrite) {
            pass.spoiled = true;
        } else {
            fnd::logf("Payload (%d) was undone whole: one of its writes failed", n);
            whole.undo();
        }
    }
    return unapplied;
}

}  // namespace

OwnRebase::OwnRebase(WriteTransaction::ReceivedBatch& received, ApplyOperation apply, bool savepointPerWrite,
                     Pass& pass, std::size_t entries)
    : received_(received), apply_(apply), savepointPerWrite_(savepointPerWrite), pass_(pass), inPlace_(entries) {}

OwnRebase::~OwnRebase() = default;

bool OwnRebase::before(const ReceivedOperation& operation, int n, const std::string& payload) {
    if (!inPlace_.any()) return true;
    replayBefore(n);
    const auto later = inPlace_.passedOverFor(operation, n);
    if (later && OwnChanges::notePassedOver(later->uuid, {n, payload})) return false;
    takeBack(inPlace_.meeting(operation, n));
    // Changes taken back for one passed over that the relay numbered before this one.
    replayBefore(n);
    return true;
}

void OwnRebase::numbered(const std::string& uuid) { inPlace_.numbered(uuid); }

void OwnRebase::finish() { replayBefore(std::nullopt); }

// Applies a change at its place in the order (a received one by its number, one of this device's
// made again): should it write a row that a change of this device's ordered after it wrote,
// whatever either names, it is undone, those changes are taken back, and it applies again. What
// one of this device's changes writes is kept under it. Undoing it alone takes a savepoint, which
// costs more than most writes: a pass without them is spoiled instead, and applied again with
// them.
template <class Apply>
std::optional<SyncStatus::Unapplied> OwnRebase::applyAt(long long position, const ReceivedOperation* received,
                                                        const Apply& apply, const OwnChanges::Pending* own) {
    if (!inPlace_.any()) return apply();
    const std::string* owner = own ? &own->uuid : nullptr;
    for (;;) {
        std::vector<OwnChanges::Pending> met;
        {
            const RowCapture::Scope capture(owner ? std::optional<std::string>(*owner) : std::nullopt);
            OperationSavepoint probe(savepointPerWrite_, "probe");
            const auto unapplied = apply();
            met = inPlace_.meetingCapturedWrites(position, received, owner);
            if (!met.empty() && !probe.ok()) {
                if (savepointPerWrite_)
                    fnd::logf("A change at %d could not be undone to apply it under this device's later ones",
                              position);
                else
                    pass_.spoiled = true;
            }
            if (met.empty() || !probe.ok()) {
                if (own) {
                    bool notedMore = false;
                    OwnChanges::noteRecordsBroughtBack(*owner, &notedMore);
                    inPlace_.madeAgain(*own, notedMore);
                }
                return unapplied;
            }
            probe.undo();
        }
        takeBack(met);
    }
}

std::optional<SyncStatus::Unapplied> OwnRebase::applyReceived(const ReceivedOperation* operation, int n,
                                                              bool fromThisDevice) {
    return applyAt(n, operation, [&] { return applyOne(operation, n, fromThisDevice); });
}

std::optional<SyncStatus::Unapplied> OwnRebase::applyOne(const ReceivedOperation* operation, int n, bool withOwnKeys) {
    // A change of this device's own (listed by the relay's log, or made again): its rows take the
    // keys it gave them.
    std::optional<WriteTransaction::OwnKeys> keys;
    if (withOwnKeys) keys.emplace();
    return applyWhole(operation, n, received_, apply_, savepointPerWrite_, pass_);
}

// Takes the changes back, latest first, until they are made again in their turn; the received
// changes passed over for them apply then, in their order.
void OwnRebase::takeBack(const std::vector<OwnChanges::Pending>& changes) {
    if (changes.empty()) return;
    for (auto change = changes.rbegin(); change != changes.rend(); ++change) RowCapture::undo(change->uuid);
    inPlace_.takenBack(changes);
    apart_.insert(changes.begin(), changes.end());
    for (const OwnChanges::PassedOver& passed : OwnChanges::takePassedOver(changes)) applyPassedOver(passed);
}

void OwnRebase::applyPassedOver(const OwnChanges::PassedOver& passed) {
    const int n = static_cast<int>(passed.seq);
    const auto decoded = SyncOperation::decode(passed.payload);
    if (!decoded) return;
    const ReceivedOperation operation(*decoded);
    takeBack(inPlace_.meeting(operation, n));
    const std::string& sender = OperationCheck::senderOf(operation);
    const auto unapplied = applyReceived(&operation, n, sender == DeviceIdentity::getDeviceID());
    // A change, never an addition: no record of it is refused.
    if (unapplied) pass_.unapplied.push_back({sender, *unapplied, n});
}

// Makes again, in this device's order, the changes taken back that the relay numbered before n
// (every one of them without n).
void OwnRebase::replayBefore(std::optional<int> n) {
    while (!apart_.empty() && !pass_.spoiled && (!n || (apart_.begin()->seq != 0 && apart_.begin()->seq < *n))) {
        const OwnChanges::Pending change = *apart_.begin();
        apart_.erase(apart_.begin());
        replay(change);
    }
}

void OwnRebase::replay(const OwnChanges::Pending& change) {
    const auto payload = OwnChanges::payloadOf(change.uuid);
    if (!payload) return;
    const fnd::JsonMembers* fields = decoder_.decode(*payload);
    static const fnd::Value nothing{fnd::ValueDict{}};
    const ReceivedOperation operation = fields ? ReceivedOperation(*fields) : ReceivedOperation(nothing);
    const auto unapplied = applyAt(
        change.position, nullptr, [&] { return applyOne(fields ? &operation : nullptr, 0, true); }, &change);
    if (unapplied) {
        fnd::logf("This device's change %@ no longer applies on top of the family's", change.uuid);
        pass_.unapplied.push_back({DeviceIdentity::getDeviceID(), *unapplied, static_cast<int>(change.seq)});
    }
}
