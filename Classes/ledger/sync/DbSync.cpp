#include "Classes/ledger/sync/DbSync.h"

#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/DeviceIdentity.h"
#include "Classes/ledger/core/DeviceKeys.h"
#include "Classes/ledger/core/DeviceUID.h"
#include "Classes/ledger/core/HomeSection.h"
#include "Classes/ledger/core/HomeViewCache.h"
#include "Classes/ledger/core/LedgerHooks.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/AccountSync.h"
#include "Classes/ledger/sync/BillSync.h"
#include "Classes/ledger/sync/BudgetSync.h"
#include "Classes/ledger/sync/BusyRetry.h"
#include "Classes/ledger/sync/CategorySync.h"
#include "Classes/ledger/sync/ChangeSubjects.h"
#include "Classes/ledger/sync/ExpenseSync.h"
#include "Classes/ledger/sync/GroupRelay.h"
#include "Classes/ledger/sync/IncomeSync.h"
#include "Classes/ledger/sync/OperationCheck.h"
#include "Classes/ledger/sync/OwnChanges.h"
#include "Classes/ledger/sync/OwnRebase.h"
#include "Classes/ledger/sync/PayeeSync.h"
#include "Classes/ledger/sync/RecurringBillSync.h"
#include "Classes/ledger/sync/RecurringExpenseSync.h"
#include "Classes/ledger/sync/RecurringIncomeSync.h"
#include "Classes/ledger/sync/RecurringTransferSync.h"
#include "Classes/ledger/sync/RemovedRecords.h"
#include "Classes/ledger/sync/StateAskedNote.h"
#include "Classes/ledger/sync/SubCategorySync.h"
#include "Classes/ledger/sync/SyncOperation.h"
#include "Classes/ledger/sync/SyncOutbox.h"
#include "Classes/ledger/sync/SyncPayload.h"
#include "Classes/ledger/sync/SyncStatus.h"
#include "Classes/ledger/sync/TransferSync.h"
#include "Classes/ledger/sync/WriteBatch.h"
#include "Classes/ledger/sync/WriteRules.h"
#include "Classes/ledger/sync/WriteStatement.h"
#include "Classes/ledger/sync/WriteTransaction.h"
#include "Platform/foundation/Base64.h"
#include "Platform/foundation/Clock.h"
#include "Platform/foundation/DateFormatter.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/NotificationCenter.h"
#include "Platform/foundation/SerialQueue.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"
#include "Platform/services/ChangeSignal.h"
#include "Platform/services/Reachability.h"
#include "Platform/services/SystemSound.h"
#include "wire/SyncLimits.h"

namespace {

struct SyncIdentityState {
    std::mutex mutex;
    // The identify alert's choices, in the order of its buttons.
    std::vector<std::string> choiceIds;
    std::vector<std::string> choiceNames;
};

SyncIdentityState& syncIdentity() {
    static SyncIdentityState state;
    return state;
}

// The lock held on the DbSync class while a downloaded batch is applied.
std::recursive_mutex& batchLock() {
    static std::recursive_mutex lock;
    return lock;
}

}  // namespace

// ---- Device identity ----

std::string DbSync::getDeviceID() { return DeviceIdentity::getDeviceID(); }

bool DbSync::setDeviceID(const std::string& deviceId) { return DeviceIdentity::setDeviceID(deviceId); }

bool DbSync::checkDeviceID() { return DeviceIdentity::checkDeviceID(); }

int DbSync::getDeviceIdKey(const std::string& deviceId) { return DeviceKeys::getDeviceIdKey(deviceId); }

void DbSync::updateDeviceIdIfNeeded() {
    if (checkDeviceID()) return;
    if (Utilities::getSingleValueFromSql("SELECT count(*) FROM DeviceInfo;", "Couldn't count DeviceInfo") == "1") {
        // A row without an identifier settles nothing: the file would then name no device.
        std::string only =
            Utilities::getSingleValueFromSql("SELECT deviceId FROM DeviceInfo;", "Couldn't get deviceId");
        if (!only.empty()) setDeviceID(only);
        return;
    }

    auto& state = syncIdentity();
    {
        std::lock_guard lock(state.mutex);
        state.choiceIds.clear();
        state.choiceNames.clear();
    }
    LedgerHooks::Alert alert{
        L("Please identify this device"),
        L("Please identify this device from the following choices. This will help continued correct working of "
          "recurring entries (and Family Sync)."),
        std::nullopt,
        {},
        [](int index) { DbSync::alertView(index); }};
    std::vector<std::string> ids, names;
    const std::string sql = "SELECT deviceId, deviceName FROM DeviceInfo WHERE isActive = 'Y';";
    fnd::SqlStatement statement(Utilities::theDateBase(), sql);
    while (statement.step()) {
        if (statement.isNull(1)) continue;
        ids.push_back(statement.columnText(0));
        names.push_back(statement.columnText(1));
    }
    if (ids.empty()) return;
    alert.buttons = names;
    {
        std::lock_guard lock(state.mutex);
        state.choiceIds = std::move(ids);
        state.choiceNames = std::move(names);
    }
    LedgerHooks::showAlert(alert);
}

void DbSync::alertView(int clickedButtonAtIndex) {
    auto& state = syncIdentity();
    std::string chosenId, chosenName;
    {
        std::lock_guard lock(state.mutex);
        if (clickedButtonAtIndex < 0 || clickedButtonAtIndex >= static_cast<int>(state.choiceIds.size())) return;
        chosenId = state.choiceIds[clickedButtonAtIndex];
        chosenName = state.choiceNames[clickedButtonAtIndex];
        state.choiceIds.clear();
        state.choiceNames.clear();
    }
    setDeviceID(chosenId);
    LedgerHooks::showAlert(
        {fnd::format(L("Device Name set to %@"), chosenName),
         L("If you are using Family Sync, please take a moment to review your devices (in the Device Management "
           "screen) and remove devices that are no longer in use."),
         std::nullopt,
         {L("OK")},
         {}});
    startSyncChecks();
}

// ---- Outbox ----

std::string DbSync::GetUUID() { return DeviceUID::randomUUID(); }

bool DbSync::queueUpdate(const fnd::Value& operation, const std::string& updateType) {
    return SyncOutbox::queueUpdate(operation, updateType);
}

// ---- Apply dispatcher ----

namespace {

// A batch whose commit failed was rolled back whole (its numbers are downloaded again), while its
// writes already cleared and refilled caches from what they had changed.
void forgetWhatTheBatchChanged() {
    StaleData stale;
    stale.allAccounts = stale.allBudgets = stale.budgetRanges = true;
    WriteRules::clearStale(stale);
    HomeViewCache::clearAll();
}

}  // namespace

const std::vector<std::pair<std::string, DbSync::ApplyEntry>>& DbSync::dispatchTable() {
    // In the order the names are compared.
    static const std::vector<std::pair<std::string, ApplyEntry>> table = {
        {"AddExpense", &ExpenseSync::processAddExpense},
        {"UpdateExpense", &ExpenseSync::processUpdateExpense},
        {"DeleteExpense", &ExpenseSync::processDeleteExpense},
        {"AddSplitExpense", &ExpenseSync::processAddSplitExpense},
        {"AddIncome", &IncomeSync::processAddIncome},
        {"UpdateIncome", &IncomeSync::processUpdateIncome},
        {"DeleteIncome", &IncomeSync::processDeleteIncome},
        {"AddBill", &BillSync::processAddBill},
        {"UpdateBill", &BillSync::processUpdateBill},
        {"DeleteBill", &BillSync::processDeleteBill},
        {"AddPayee", &PayeeSync::processAddPayee},
        {"UpdatePayee", &PayeeSync::processUpdatePayee},
        {"DeletePayee", &PayeeSync::processDeletePayee},
        {"AddAccount", &AccountSync::processAddAccount},
        {"UpdateAccount", &AccountSync::processUpdateAccount},
        {"DeleteAccount", &AccountSync::processDeleteAccount},
        {"AddCategory", &CategorySync::processAddCategory},
        {"UpdateCategory", &CategorySync::processUpdateCategory},
        {"DeleteCategory", &CategorySync::processDeleteCategory},
        {"AddSubCategory", &SubCategorySync::processAddSubCategory},
        {"UpdateSubCategory", &SubCategorySync::processUpdateSubCategory},
        {"DeleteSubCategory", &SubCategorySync::processDeleteSubCategory},
        {"SetBudget", &SubCategorySync::processSetBudget},
        {"SetBudget2", &SubCategorySync::processSetBudget2},
        {"AddRecurringExpense", &RecurringExpenseSync::processAddRecurringExpense},
        {"UpdateRecurringExpense", &RecurringExpenseSync::processUpdateRecurringExpense},
        {"DeleteRecurringExpense", &RecurringExpenseSync::processDeleteRecurringExpense},
        {"AddRecurringIncome", &RecurringIncomeSync::processAddRecurringIncome},
        {"UpdateRecurringIncome", &RecurringIncomeSync::processUpdateRecurringIncome},
        {"DeleteRecurringIncome", &RecurringIncomeSync::processDeleteRecurringIncome},
        {"AddRecurringTransfer", &RecurringTransferSync::processAddRecurringTransfer},
        {"UpdateRecurringTransfer", &RecurringTransferSync::processUpdateRecurringTransfer},
        {"DeleteRecurringTransfer", &RecurringTransferSync::processDeleteRecurringTransfer},
        {"PerformTransfer", &TransferSync::processPerformTransfer},
        {"PerformBudgetOverride", &BudgetSync::processPerformBudgetOverride},
        {"PerformSetOneBudget", &BudgetSync::processSetOneBudget},  // the one name that differs from its entry
        {"AddRecurringBill", &RecurringBillSync::processAddRecurringBill},
        {"UpdateRecurringBill", &RecurringBillSync::processUpdateRecurringBill},
        {"DeleteRecurringBill", &RecurringBillSync::processDeleteRecurringBill},
        {"AddTransfer", &TransferSync::processAddTransfer},
        {"UpdateTransfer", &TransferSync::processUpdateTransfer},
        {"DeleteTransfer", &TransferSync::processDeleteTransfer},
        {"ReconcileTran", &AccountSync::processReconcileTran},
        {"AddBudgetHistory", &SubCategorySync::processAddBudgetHistory},
        {"PerformBudgetFuture", &BudgetSync::processPerformBudgetFuture},
    };
    return table;
}

namespace {

// The operations that add records, with the table and the field of the origin keys they give them.
struct Addition {
    std::string_view name;
    ReplicatedTable table;
    std::string_view keyField;
};
constexpr std::array<Addition, 13> kAdditions = {{
    {"AddExpense", ReplicatedTable::Expense, "expenseDeviceKeys"},
    {"AddSplitExpense", ReplicatedTable::Expense, "expenseDeviceKeys"},
    {"AddIncome", ReplicatedTable::Income, "deviceKey"},
    {"AddBill", ReplicatedTable::Bill, "deviceKey"},
    {"AddPayee", ReplicatedTable::Payee, "deviceKey"},
    {"AddAccount", ReplicatedTable::Account, "deviceKey"},
    {"AddCategory", ReplicatedTable::Category, "deviceKey"},
    {"AddSubCategory", ReplicatedTable::SubCategory, "deviceKey"},
    {"AddRecurringExpense", ReplicatedTable::RecurringExpense, "deviceKey"},
    {"AddRecurringIncome", ReplicatedTable::RecurringIncome, "deviceKey"},
    {"AddRecurringTransfer", ReplicatedTable::RecurringTransfer, "deviceKey"},
    {"AddRecurringBill", ReplicatedTable::RecurringBill, "deviceKey"},
    {"AddTransfer", ReplicatedTable::Transfer, "deviceKey"},
}};

// The look-up of a record by its origin in the table, made once: every received addition asks it.
const std::string& originLookUp(ReplicatedTable table) {
    static const auto queries = [] {
        std::array<std::string, static_cast<std::size_t>(ReplicatedTable::BudgetSettings) + 1> made;
        for (std::size_t t = 0; t < made.size(); ++t)
            made[t] = fnd::sql("SELECT 1 FROM %@ WHERE deviceIdKey = ? and deviceKey = ? LIMIT 1;",
                               fnd::SqlFragment(WriteRules::tableName(static_cast<ReplicatedTable>(t))));
        return made;
    }();
    return queries[static_cast<std::size_t>(table)];
}

// Whether the operation adds a record under an origin (sender, key) that this device already
// holds: a record is stored once, however often its addition arrives.
bool addsAStoredOrigin(const ReceivedOperation& operation, std::string_view name) {
    const auto addition =
        std::find_if(kAdditions.begin(), kAdditions.end(), [&](const Addition& a) { return a.name == name; });
    if (addition == kAdditions.end()) return false;
    const fnd::Value& keyField = operation[addition->keyField];
    std::vector<int> keys;
    if (const fnd::ValueList* list = keyField.list()) {
        for (const fnd::Value& key : *list)
            if (const auto n = SyncPayload::toInteger(key)) keys.push_back(*n);
    } else if (const auto n = SyncPayload::toInteger(keyField)) {
        keys.push_back(*n);
    }
    const std::string* sender = operation["deviceId"].string();
    const int senderKey = DeviceKeys::getDeviceIdKey(sender ? *sender : std::string());
    const std::string& sql = originLookUp(addition->table);
    return std::any_of(keys.begin(), keys.end(), [&](int key) { return WriteStatement(sql, senderKey, key).step(); });
}

// Whether any received change has been refused whose record a later one may need; asked once a
// pass, and set when one is.
std::optional<bool>& refusedInBatch() {
    static std::optional<bool> any;
    return any;
}

bool anyRefusedOrigin() {
    if (refusedInBatch()) return *refusedInBatch();
    WriteStatement any("SELECT EXISTS (SELECT 1 FROM SyncRefusedOrigin);");
    return any.step() && any->columnInt(0) != 0;
}

bool isRefusedOrigin(const std::string& origin) {
    return WriteStatement("SELECT 1 FROM SyncRefusedOrigin WHERE subject = ?;", origin).step();
}

// Whether the operation changes, deletes or refers to a record whose own addition (or a change it
// needed) could not be applied here: applying it would change nothing or half of it.
bool needsARefusedRecord(const ReceivedOperation& operation) {
    if (!anyRefusedOrigin()) return false;
    const ChangeSubjects::Of subjects = ChangeSubjects::of(operation);
    if (subjects.kind != ChangeSubjects::Kind::Addition &&
        std::any_of(subjects.origins.begin(), subjects.origins.end(), isRefusedOrigin))
        return true;
    const std::vector<std::string> references = ChangeSubjects::references(operation);
    return std::any_of(references.begin(), references.end(), isRefusedOrigin);
}

// Asks once a pass whether any record was refused.
class RefusedOriginsOfPass {
public:
    RefusedOriginsOfPass() {
        refusedInBatch().reset();
        refusedInBatch() = anyRefusedOrigin();
    }
    ~RefusedOriginsOfPass() { refusedInBatch().reset(); }
    RefusedOriginsOfPass(const RefusedOriginsOfPass&) = delete;
    RefusedOriginsOfPass& operator=(const RefusedOriginsOfPass&) = delete;
};

// The records a received addition that could not be applied would have added: later changes that
// need them are counted too.
void noteRefusedOrigins(const ReceivedOperation& operation) {
    const ChangeSubjects::Of subjects = ChangeSubjects::of(operation);
    if (subjects.kind != ChangeSubjects::Kind::Addition) return;
    for (const std::string& origin : subjects.origins) {
        WriteStatement note("INSERT OR IGNORE INTO SyncRefusedOrigin (subject) VALUES (?);", origin);
        if (!note.run()) fnd::logf("Couldn't note a refused record: %@", note.errorText());
        refusedInBatch() = true;
    }
}

}  // namespace

std::optional<SyncStatus::Unapplied> DbSync::applyOperation(const ReceivedOperation& operation, int lastUpdateSeq) {
    using Unapplied = SyncStatus::Unapplied;
    const fnd::Value& name = operation["Operation"];
    const auto& table = dispatchTable();
    const auto entry = std::find_if(table.begin(), table.end(),
                                    [&](const auto& e) { return name.isString() && e.first == *name.string(); });
    if (entry == table.end()) {
        // Applied by nothing: a newer peer's operation waits for an update of this device.
        fnd::logf("Didn't find handler for operation: %@", name.asString());
        return name.isString() ? Unapplied::Unknown : Unapplied::Broken;
    }
    if (const auto problem = OperationCheck::problem(operation)) {
        fnd::logf("Rejected payload (%d) of %@: %@", lastUpdateSeq, name.asString(), *problem);
        return Unapplied::Broken;
    }
    if (needsARefusedRecord(operation)) {
        fnd::logf("Skipped payload (%d) of %@: it needs a record whose change could not be applied", lastUpdateSeq,
                  name.asString());
        return Unapplied::NeedsRefused;
    }
    if (addsAStoredOrigin(operation, *name.string())) {
        fnd::logf("Skipped payload (%d) of %@: its record is already stored", lastUpdateSeq, name.asString());
        return std::nullopt;
    }
    // Use wins: what it uses that the family's order removed before it comes back first; what this
    // device does not have at all keeps it from applying.
    const RemovedRecords::Prepared prepared = RemovedRecords::prepare(operation);
    if (prepared.missing) return Unapplied::MissingRecord;
    const OwnChanges::ReceivedMarks marks(OwnChanges::marksIn(operation));
    SyncPayload::takeRefusal();
    RemovedRecords::takeMissing();
    entry->second(operation, lastUpdateSeq);
    if (SyncPayload::takeRefusal()) return Unapplied::Broken;
    if (RemovedRecords::takeMissing()) return Unapplied::MissingRecord;
    return std::nullopt;
}

namespace {

// The dispatcher reads the sequence number before a batch and stores it after: both kept prepared.
int storedSequence() {
    WriteStatement read("SELECT lastUpdateSeq FROM SyncInfo;");
    return read.step() ? read->columnInt(0) : 0;
}

bool storeHandledSequence(int n) {
    WriteStatement store("UPDATE SyncInfo SET lastUpdateSeq = ?;", n);
    if (store.run()) return true;
    fnd::logf("Couldn't update lastUpdateSeq: %@ [%@].\n", store.sql(), store.errorText());
    return false;
}

bool runKept(std::string_view sql, const char* message) { return WriteStatement(sql).runOrLog(message); }

// Where the received batch began, so that a pass of it can be undone whoever holds the batch's
// transaction: the transaction itself when the batch began it (rolled back and begun again), else
// a savepoint in the caller's. A savepoint held through a whole batch would keep in memory a copy
// of every page each statement of the batch changed first (the library empties its statement
// journal only once no savepoint is open): many megabytes for a large batch.
class BatchStart {
public:
    explicit BatchStart(WriteBatch& own) : own_(own.ok() ? &own : nullptr) {
        open_ = own_ || (WriteBatch::isOpen() && runKept("SAVEPOINT received;", "Couldn't begin savepoint"));
    }
    ~BatchStart() { release(); }
    BatchStart(const BatchStart&) = delete;
    BatchStart& operator=(const BatchStart&) = delete;
    bool ok() const { return open_; }
    // False when nothing can be written after it any more.
    bool undo() {
        if (!open_) return false;
        if (!own_) return runKept("ROLLBACK TO received;", "Couldn't roll back savepoint");
        open_ = own_->restart();
        return open_;
    }
    bool release() {
        if (!open_) return true;
        open_ = false;
        return own_ || runKept("RELEASE received;", "Couldn't release savepoint");
    }

private:
    WriteBatch* own_;
    bool open_ = false;
};

// The sender an undecodable payload names, as far as it can be read.
std::string namedSender(const std::string* payload) {
    return payload ? SyncOperation::namedSender(*payload) : std::string();
}

// A change that the relay's log lists under the number n (its uuid as the log gives it): whether the
// ledger holds it already, sent or still waiting in the outbox (then the relay took it under that
// number, which is its place from now on). A change of this device's own, or, in a backup of another
// member restored here, one of that member's that waited or was sent when the backup was made.
bool changeInPlace(const std::string* uuid, int n, OwnRebase& own) {
    if (!uuid) return false;
    if (WriteStatement("SELECT 1 FROM SyncOwnSent WHERE uuid = ?;", *uuid).step()) return true;
    if (!WriteStatement("SELECT 1 FROM SyncUpdate WHERE uuid = ?;", *uuid).step()) return false;
    if (!SyncOutbox::takeSent(*uuid, n)) return false;
    own.numbered(*uuid);
    return true;
}

OwnRebase::Pass applyEntries(const fnd::ValueList& entries, int stored, bool savepointPerWrite) {
    WriteTransaction::ReceivedBatch received(savepointPerWrite);
    const RefusedOriginsOfPass refused;
    DeviceKeys::BatchSenders senders;
    SyncOperation::Decoder decoder;
    WriteTransaction::takePassingFailure();
    const bool debug = BVAppSettings::getDebugFlag();
    OwnRebase::Pass pass;
    pass.stored = stored;
    OwnRebase own(received, DbSync::applyOperation, savepointPerWrite, pass, entries.size());
    for (const fnd::Value& entry : entries) {
        const fnd::ValueList* pair = entry.list();
        // [number, payload], and the uuid when the relay's log lists it.
        const bool listed = pair && (pair->size() == 2 || pair->size() == 3);
        std::optional<int> seq = listed ? SyncPayload::toInteger((*pair)[0]) : std::nullopt;
        if (!seq) {
            fnd::Log::write("Skipped a downloaded entry without a sequence number");
            continue;
        }
        const int n = *seq;
        if (pass.stored >= n) continue;

        const std::string* payload = (*pair)[1].string();
        const fnd::JsonMembers* fields = payload ? decoder.decode(*payload) : nullptr;
        static const fnd::Value nothing{fnd::ValueDict{}};
        const ReceivedOperation operation = fields ? ReceivedOperation(*fields) : ReceivedOperation(nothing);
        const std::string& senderId = OperationCheck::senderOf(operation);
        const int senderKey = senders.keyOf(senderId);
        if (senderKey == 0 || debug) {
            fnd::Log::write("===========");
            fnd::logf("Payload (%d) Contents:", n);
            SyncOutbox::logContents(operation.toValue());
        }
        const bool fromThisDevice = fields && senderId == DbSync::getDeviceID();
        if (fields && changeInPlace(pair->size() == 3 ? (*pair)[2].string() : nullptr, n, own)) {
            pass.stored = n;
            continue;
        }
        if (fields && !own.before(operation, n, *payload)) {
            fnd::logf("Payload (%d) of %@ is set again by a later change of this device", n,
                      operation["Operation"].asString());
            pass.stored = n;
            continue;
        }
        const auto unapplied = own.applyReceived(fields ? &operation : nullptr, n, fromThisDevice);
        if (WriteTransaction::takePassingFailure()) {
            // Not handled: the number stays unstored, so the next download brings the operation again.
            fnd::logf("Stopped the batch at payload (%d): its write failed for a passing reason", n);
            pass.whole = false;
            break;
        }
        if (pass.spoiled) break;
        // Handled, whether its write was done or skipped.
        if (n != -1) pass.stored = n;
        if (unapplied) {
            pass.unapplied.push_back({fields ? senderId : namedSender(payload), *unapplied, n});
            if (fields) noteRefusedOrigins(operation);
        }
    }
    own.finish();
    return pass;
}

bool forgetThePass(BatchStart& start) {
    const bool undone = start.undo();
    StaleData::everything().clear();
    HomeViewCache::clearAll();
    return undone;
}

}  // namespace

// The batch is applied in one transaction, its writes first straight in it: a savepoint per write
// costs more than the writes themselves. Should a write fail after it changed rows, that pass is
// undone and the batch applied again with a savepoint for each write, so that a failing write
// undoes only itself.
bool DbSync::applyDownloadedBatch(const fnd::ValueList& entries) {
    std::lock_guard lock(batchLock());
    // Received with nothing of this device's waiting: without the row capture's triggers. A download
    // that brought nothing leaves them for the person's next change.
    if (!entries.empty()) OwnChanges::releaseCaptureWhenSettled();
    WriteBatch batch;
    BatchStart start(batch);
    if (!start.ok()) {
        fnd::Log::write("Couldn't begin applying the downloaded batch");
        return false;
    }
    const int stored = storedSequence();
    OwnRebase::Pass pass = applyEntries(entries, stored, false);
    if (pass.spoiled) {
        // A write that failed for a passing reason would fail again: the batch comes again later.
        if (!forgetThePass(start) || !pass.whole) return false;
        fnd::Log::write("Applying the downloaded batch again with a savepoint for each write");
        pass = applyEntries(entries, stored, true);
    }
    // This device's own changes that only what is here now comes before are settled, and the
    // number handled moves on past them.
    const int handled = static_cast<int>(OwnChanges::settleUpTo(pass.stored));
    // The number of the last operation handled, once for the batch, with its changes: without it
    // they would be applied again with the next download.
    if (handled != stored && !storeHandledSequence(handled)) {
        forgetThePass(start);
        return false;
    }
    // Counted with the batch: a change not applied is counted once, whatever happens next.
    SyncStatus::noteUnappliedChanges(pass.unapplied);
    // What was handled before a stop is kept: committed with its number.
    if (!start.release() || (batch.ok() && !batch.commit())) {
        forgetWhatTheBatchChanged();
        return false;
    }
    if (entries.empty())
        OwnChanges::compactWhenSettled();
    else
        OwnChanges::releaseCaptureWhenSettled();
    return pass.whole;
}

namespace {

// Settles this device's own changes that nothing still to come is ordered before: the relay numbered
// them right after what this device holds, or (`everyNumbered`) it has answered that it holds nothing
// newer for this device. What they kept goes, and the number handled moves on past them.
void settleOwnChanges(bool everyNumbered) {
    std::lock_guard lock(batchLock());
    WriteBatch batch;
    const int stored = storedSequence();
    const long long settled =
        everyNumbered ? std::max<long long>(stored, OwnChanges::settleEveryNumbered()) : OwnChanges::settleUpTo(stored);
    if (settled != stored) storeHandledSequence(static_cast<int>(settled));
    if (batch.ok() && !batch.commit()) return;
    OwnChanges::compactWhenSettled();
}

}  // namespace

// ---- Sync cycle ----

namespace {

constexpr double kVersionCheckDelay = 1.0;
constexpr double kImmediatePollDelay = 0.1;
// The short interval holds for this long after each start of an active period.
constexpr double kShortIntervalWindow = 300.0;
// A download of this many entries or more is followed by the next one at once.
constexpr std::size_t kBacklogBatch = 10;
const std::string kNotInGroup = "Device not in the group";
// A relay older than the log of every device's changes does not know the request that reads it.
const std::string kNoSuchRequest = "No such request";
const char* const kRelayWithoutLog =
    "The sync service is too old to send back this device's changes since its restored ledger: nothing comes "
    "in until the service is updated or this device receives initial data";

// Whether the relay may have cut the reply by its size: its payloads leave no room for another
// operation of the largest size. More may be waiting then, however few operations came.
bool cutBySize(const fnd::ValueList& entries) {
    std::size_t bytes = 0;
    for (const fnd::Value& entry : entries) {
        const fnd::ValueList* pair = entry.list();
        if (pair && pair->size() >= 2 && (*pair)[1].isString())
            bytes += wire::SyncLimits::jsonTextBytes(*(*pair)[1].string());
    }
    return bytes + wire::SyncLimits::kUploadPayloadBytes > wire::SyncLimits::kDownloadPayloadBytes;
}

// Whether a download reply lists everything the relay held after the number it was asked for.
bool reachesTheEnd(const fnd::ValueList& entries) {
    return static_cast<std::int64_t>(entries.size()) < wire::SyncLimits::kDownloadOperations && !cutBySize(entries);
}

// The cycle's process-wide state; main thread only, except the queue itself.
struct Cycle {
    bool running = false;
    std::unique_ptr<fnd::SerialQueue> queue;
    fnd::TimerRef pollTimer;
    double activeStart = 0;  // 0: the next poll starts a new active period
    int currentInterval = 0;
    bool postOnly = false;
    // No version check has succeeded since the start, or one was answered with a refusal that
    // passes: a poll asks it again instead of uploading and downloading, so that a relay that no
    // longer takes this version says so before anything is exchanged.
    bool versionOwed = false;
    std::unique_ptr<svc::ChangeSignal> syncRef;
    unsigned generation = 0;
    BusyRetry busy;
    // The uuid of the upload on its way: queued or sent, its reply not yet handled. One goes at a
    // time and its reply sends the next, so a change goes up once however many writes ask for an
    // upload meanwhile.
    std::optional<std::string> uploading;
    // A download asked for while an upload was on its way: it goes between that upload's reply and the
    // next upload of the run, when none is in doubt, so that a long run of uploads does not hold back
    // what the family sends. And the other way round: an upload asked for while a download is on its
    // way follows the download's reply.
    bool downloadWanted = false;
    bool downloading = false;
    bool uploadWanted = false;
    // When the last ring for an upload the relay took went out, and whether one taken since waits
    // for a ring.
    std::optional<double> lastRing;
    bool ringOwed = false;
    // Compacts the file once the uploads have been quiet for a while (compactWhenQuiet).
    fnd::TimerRef quietRelease;
};

Cycle& cycle() {
    static Cycle c;
    return c;
}

fnd::SerialQueue& syncQueue() {
    auto& c = cycle();
    if (!c.queue) c.queue = std::make_unique<fnd::SerialQueue>();
    return *c.queue;
}

void queueRequest(SyncRequest request) {
    request.generation = cycle().generation;
    auto shared = std::make_shared<SyncRequest>(std::move(request));
    syncQueue().add([shared] { DbSync::performAsyncOperation(shared); });
}

SyncRequest request(const char* method, std::string url, SyncRequest::Completion selector) {
    SyncRequest r;
    r.method = method;
    r.url = std::move(url);
    r.selector = selector;
    return r;
}

// The group's name and password with this device's identifier, as every body carries them.
fnd::Value memberBody() {
    fnd::Value body;
    body["groupName"] = GroupRelay::getGroupName();
    body["pwd"] = GroupRelay::getGroupPassword();
    body["deviceId"] = DbSync::getDeviceID();
    return body;
}

// A relay that is busy (503) or holds this device's requests back (429) is asked again after a wait
// that grows with each refusal in a row (BusyRetry), so that a change need not wait for the next poll,
// minutes away with a long interval, and a busy relay is not pressed. The retry reads the outbox and
// the ledger afresh. Not after a stop, nor for a ledger sent or replaced since. Any other reply ends
// the row of refusals.
void backOffWhenBusy(const SyncRequest& request) {
    BusyRetry& busy = cycle().busy;
    const BusyRetry::Kind kind = request.download ? BusyRetry::Kind::Download : BusyRetry::Kind::Upload;
    if (!GroupRelay::isPassingRefusal(request.status)) {
        busy.answered(kind);
        return;
    }
    busy.refused(kind, request.retryAfterSeconds, [generation = request.generation](bool upload, bool download) {
        if (!cycle().running || generation != cycle().generation) return;
        if (upload) DbSync::postUpdate();
        if (download) DbSync::receiveUpdate();
    });
}

// A poll at once in place of the pending one; nothing when no poll is pending.
void firePollTimer(bool postOnly) {
    auto& c = cycle();
    if (!c.pollTimer) return;
    if (postOnly) c.postOnly = true;
    DbSync::receiveAndProcessUpdates();
}

void armPollTimer(double seconds) {
    auto& c = cycle();
    if (c.pollTimer) c.pollTimer->invalidate();
    c.pollTimer =
        fnd::RunLoop::main().scheduleTimer(seconds, false, [](fnd::Timer&) { DbSync::receiveAndProcessUpdates(); });
}

std::string signalMark() { return DbSync::getDeviceID().substr(0, 8); }

// In a run of uploads the relay takes one after another, the other devices are rung once in this
// many seconds at most, and once more when the run ends.
constexpr double kRingSpacing = 1.0;

// An upload the relay took is news for the other devices: the change signal rings at once, unless
// `moreGoUp` (the next upload of the run is on its way) and it rang less than kRingSpacing ago. A
// burst of changes costs a few rings, not one each.
void ringForTakenUpload(bool moreGoUp) {
    auto& c = cycle();
    const double now = fnd::Clock::now();
    if (moreGoUp && c.lastRing && now >= *c.lastRing && now - *c.lastRing < kRingSpacing) {
        c.ringOwed = true;
        return;
    }
    c.lastRing = now;
    c.ringOwed = false;
    DbSync::postFBNotification();
}

// Once nothing of this device's waits, the file may be compacted when no upload has been taken for
// this long: not in the middle of a run of uploads.
constexpr double kQuietSeconds = 2.0;

void compactWhenQuiet() {
    auto& c = cycle();
    if (c.quietRelease) c.quietRelease->invalidate();
    c.quietRelease = fnd::RunLoop::main().after(kQuietSeconds, [] { OwnChanges::compactWhenSettled(); });
}

// A run of uploads ended without a change taken at its end: the changes it took before still ring.
void ringWhenOwed() {
    if (cycle().ringOwed) ringForTakenUpload(false);
}

std::string localisedNow() {
    fnd::DateFormatter formatter("");
    formatter.setStyle(fnd::DateFormatter::Style::Short, fnd::DateFormatter::Style::Long);
    return formatter.string(fnd::Date{fnd::Clock::now()});
}

}  // namespace

void DbSync::startSyncChecks() {
    auto& c = cycle();
    if (c.running || !GroupRelay::isInAGroup() || !checkDeviceID()) return;
    c.activeStart = 0;
    // A ring heard before the check (a poll a tenth of a second later) asks it first.
    c.versionOwed = true;
    c.running = true;
    syncQueue();
    // Not kept: a stop does not cancel the version check. A poll that a ring asked for may have had
    // it answered already.
    fnd::RunLoop::main().after(kVersionCheckDelay, [] {
        if (cycle().versionOwed) checkVersion();
    });
    startObserverForFBUpdates();
}

void DbSync::stopSyncChecks() {
    auto& c = cycle();
    if (c.pollTimer) c.pollTimer->invalidate();
    c.pollTimer.reset();
    c.busy.reset();
    c.running = false;
    stopObserverForFBUpdates();
}

void DbSync::syncNow() {
    cycle().activeStart = 0;
    armPollTimer(kImmediatePollDelay);
}

void DbSync::fireUpdates() {
    // The upload on its way sends this change too, after the ones before it, once its reply comes:
    // the write waits for nothing and asks nothing of the network.
    if (cycle().uploading) return;
    firePollTimer(true);
}

void DbSync::deleteGroup() {
    Utilities::runSql("UPDATE SyncInfo SET inAGroup='N';", "Couldn't leave group");
    stopSyncChecks();
    SyncStatus::reset();
    forgetGroupSync();
    LedgerHooks::refreshHomeSection(HomeSectionGroup);
    fnd::NotificationCenter::defaultCenter().post(kGroupLeft);
}

void DbSync::forgetOwnSync() {
    SyncOutbox::empty();
    SyncStatus::forgetGroup();
    Utilities::runSql("DELETE FROM SyncOwnRefetch;", "Couldn't forget the own changes to fetch again");
    StateAskedNote::forget();
}

void DbSync::forgetGroupSync() {
    forgetOwnSync();
    RemovedRecords::forgetAll();
}

// ---- Version check ----

namespace {

// The relay refused this device's sync: at its version check, or at any request once it no longer
// takes this app's version. Sync stops until the next start, and the person is told why once; the
// screens go on saying it (SyncStatus::stopped). A device no longer in the group leaves it.
void stopRefused(const fnd::Value& refusal) {
    DbSync::stopSyncChecks();
    const std::string reason = refusal["reason"].asString();
    const bool news = reason == kNotInGroup || SyncStatus::noteStopped({reason, GroupRelay::versionAskedFor(refusal)});
    if (news) GroupRelay::showAlertWithTitle(L("Family sync cannot continue"), L(reason));
    if (reason == kNotInGroup) DbSync::deleteGroup();
}

}  // namespace

void DbSync::checkVersion() {
    if (!GroupRelay::isInAGroup()) return;
    fnd::Value body = memberBody();
    body["myVersion"] = GroupRelay::appVersion();
    SyncRequest r =
        request("PUT", GroupRelay::groupPath(*body["groupName"].string(), "/version"), &DbSync::checkVersionCompletion);
    r.body = std::move(body);
    queueRequest(std::move(r));
}

void DbSync::checkVersionCompletion(SyncRequest& request) {
    const fnd::Value& reply = *request.result;
    if (!reply.isDict()) return;
    if (reply["result"] == fnd::Value("success")) {
        cycle().versionOwed = false;
        SyncStatus::noteResumed();
        GroupRelay::setRepeatIntervalBase(SyncPayload::toInteger(reply["baseCheckInterval"]).value_or(0),
                                          SyncPayload::toInteger(reply["extendedCheckInterval"]).value_or(0));
        updateDeviceList();
        receiveAndProcessUpdates();
        return;
    }
    if (GroupRelay::isPassingRefusal(request.status)) {
        // Busy, or holding wrong passwords back for a while: nothing is wrong with the group. The
        // check is asked again at the next poll, and the sync status shows the reason meanwhile.
        cycle().versionOwed = true;
        armNextPoll();
        return;
    }
    cycle().versionOwed = false;
    stopRefused(reply);
}

// ---- Poll ----

void DbSync::receiveAndProcessUpdates() {
    auto& c = cycle();
    // A device that left its group polls no more (a sync button or a late ring may still ask).
    if (!GroupRelay::isInAGroup()) {
        if (c.pollTimer) c.pollTimer->invalidate();
        c.pollTimer.reset();
        return;
    }
    if (!svc::Reachability::isReachable()) {
        SyncStatus::noteFailure(SyncStatus::Trouble::NoNetwork);
    } else if (c.versionOwed) {
        checkVersion();
    } else {
        const bool uploadOnly = std::exchange(c.postOnly, false);
        postUpdate();
        if (!uploadOnly) receiveUpdate();
    }
    armNextPoll();
}

void DbSync::armNextPoll() {
    auto& c = cycle();
    const double now = fnd::Clock::now();
    if (c.activeStart == 0) {
        c.currentInterval = GroupRelay::getRepeatIntervalBase();
        c.activeStart = now;
    }
    if (now - c.activeStart > kShortIntervalWindow) c.currentInterval = GroupRelay::getRepeatIntervalExtended();
    armPollTimer(c.currentInterval);
}

// ---- Upload ----

namespace {

// An outbox row that the relay would refuse for its size (queued by an older version) would stay
// at the head of the outbox for good, and nothing behind it would go up: it is set aside, and the
// Family Sync screen counts it.
void setAsideTooLarge(const std::string& uuid, const std::string& reason) {
    SyncOutbox::setAside(uuid, reason);
    SyncStatus::noteSetAside();
}

// The upload of the oldest outbox row, if any, noted as on its way.
std::optional<SyncRequest> nextUpload() {
    fnd::SqlStatement row(Utilities::theDateBase(),
                          "SELECT key, updateType, payload, uuid FROM SyncUpdate ORDER BY key LIMIT 1");
    std::string payload;
    while (true) {
        if (!row.step()) return std::nullopt;
        payload = row.columnText(2);
        const auto refusal = SyncOutbox::whyTheRelayRefuses(payload);
        if (!refusal) break;
        const std::string uuid = row.columnText(3);
        row.reset();
        setAsideTooLarge(uuid, *refusal);
    }
    fnd::Value body = memberBody();
    body["payloadData"] = std::move(payload);
    body["uuid"] = row.columnText(3);
    body["updateType"] = row.columnText(1);
    SyncRequest r =
        request("POST", GroupRelay::groupPath(*body["groupName"].string(), "/update"), &DbSync::postUpdateCompletion);
    r.key = row.columnInt(0);
    r.uuid = row.columnText(3);
    r.body = std::move(body);
    if (BVAppSettings::getDebugFlag()) fnd::logf("Posting update with key:[%d]", r.key);
    // Until its reply comes, the relay may or may not hold the change (a reply lost on the way, or
    // the app stopped before it came): what is downloaded meanwhile is not applied, since the relay
    // may have ordered the change before it. Kept in the ledger, so that a restart knows it too.
    WriteStatement doubt("INSERT OR IGNORE INTO SyncInDoubt (uuid) VALUES (?);", r.uuid);
    if (!doubt.run()) fnd::logf("Couldn't note an upload on its way: %@", doubt.errorText());
    return r;
}

void sendUpload(SyncRequest upload) {
    cycle().uploading = upload.uuid;
    queueRequest(std::move(upload));
}

void queueUpload() {
    if (auto upload = nextUpload()) sendUpload(std::move(*upload));
}

}  // namespace

bool DbSync::anUploadInDoubt() {
    WriteStatement doubt("SELECT 1 FROM SyncInDoubt d JOIN SyncUpdate u ON u.uuid = d.uuid LIMIT 1;");
    if (doubt.step()) return true;
    // Rows of uploads that left the outbox otherwise (set aside, the outbox emptied) go.
    if (WriteStatement("SELECT 1 FROM SyncInDoubt LIMIT 1;").step()) WriteStatement("DELETE FROM SyncInDoubt;").run();
    return false;
}

namespace {

// The relay refuses the change itself, however often it is sent: it is too large for it.
bool refusedForGood(const SyncRequest& request) { return request.status == 413; }

}  // namespace

void DbSync::postUpdate() {
    // Its reply sends the next.
    if (cycle().uploading) return;
    if (cycle().downloading) {
        cycle().uploadWanted = true;
        return;
    }
    if (cycle().busy.waiting())
        cycle().busy.join(BusyRetry::Kind::Upload);
    else
        queueUpload();
}

namespace {

// The next outbox row goes up at once after an answered upload, while the cycle polls: a reply just
// came, so the network is not asked again, and the poll timer keeps its time. Answers the upload
// to send, its row noted as on its way in the transaction open now; nullopt when none goes now (a
// retry that waits takes it along).
std::optional<SyncRequest> nextUploadOfTheRun() {
    auto& c = cycle();
    if (!c.pollTimer) return std::nullopt;
    if (c.busy.waiting()) {
        c.busy.join(BusyRetry::Kind::Upload);
        return std::nullopt;
    }
    return nextUpload();
}

// The relay took the change with this uuid under that number: it leaves the outbox, this device's
// changes that nothing still to come is ordered before settle, and the next row, noted as on its
// way, goes up at once - all of it in one commit, which reaches the disk with the next write's: were
// it lost to a power cut, the change would go up again and the relay answer it with the number it
// gave it, and the notes of uploads on their way still stand from the first of the run on, which the
// cycle noted at once.
void takeUploaded(const std::string& uuid, std::optional<long long> seq) {
    std::optional<SyncRequest> next;
    {
        std::lock_guard lock(batchLock());
        WriteBatch batch(WriteBatch::Durability::WithTheNextSync);
        WriteStatement("DELETE FROM SyncInDoubt WHERE uuid = ?;", uuid).run();
        // By UUID: the row may have been numbered afresh since it went up.
        SyncOutbox::takeSent(uuid, seq);
        settleOwnChanges(false);
        if (!cycle().downloadWanted) next = nextUploadOfTheRun();
        if (batch.ok() && !batch.commit()) {
            fnd::Log::write("Couldn't note the upload the relay took: it goes up again");
            return;
        }
    }
    compactWhenQuiet();
    const bool downloadNow = std::exchange(cycle().downloadWanted, false);
    const bool moreGoUp = next.has_value() || (downloadNow && DbSync::changesWaitToGo());
    if (next) sendUpload(std::move(*next));
    ringForTakenUpload(moreGoUp);
    if (downloadNow) {
        // The rest of the run follows the download's reply.
        if (moreGoUp) cycle().uploadWanted = true;
        DbSync::receiveUpdate();
    }
}

// An upload's reply that ends the run: a download it held back goes now.
void sendHeldDownload() {
    if (std::exchange(cycle().downloadWanted, false)) DbSync::receiveUpdate();
}

// A download that got no reply: an upload it held back goes now.
void downloadEnded() {
    cycle().downloading = false;
    if (std::exchange(cycle().uploadWanted, false)) DbSync::postUpdate();
}

}  // namespace

void DbSync::postUpdateCompletion(SyncRequest& request) {
    cycle().uploading.reset();
    const fnd::Value& reply = *request.result;
    if (BVAppSettings::getDebugFlag()) fnd::logf("PostUpdateCompleted update with key: [%d]", request.key);
    backOffWhenBusy(request);
    if (reply["result"] == fnd::Value("success")) {
        takeUploaded(request.uuid, SyncPayload::toInteger(reply["updateSeq"]));
        return;
    }
    // Answered: the relay does not hold the change.
    WriteStatement("DELETE FROM SyncInDoubt WHERE uuid = ?;", request.uuid).run();
    // Only a change the relay took is news for the other devices: those taken before this one.
    ringWhenOwed();
    if (reply["reason"].asString().rfind(kNotInGroup, 0) == 0) {
        stopSyncChecks();
        deleteGroup();
    } else if (refusedForGood(request)) {
        SyncOutbox::setAside(request.uuid, reply["reason"].asString());
        SyncStatus::noteSetAside();
        if (!cycle().downloadWanted) {
            if (auto next = nextUploadOfTheRun()) sendUpload(std::move(*next));
        } else if (DbSync::changesWaitToGo()) {
            cycle().uploadWanted = true;
        }
    }
    // Any other refusal leaves the row in the outbox until an upload of it is acknowledged.
    sendHeldDownload();
}

// ---- Download ----

namespace {

bool ledgerFetchesOwnChanges() { return WriteStatement("SELECT 1 FROM SyncOwnRefetch LIMIT 1;").step(); }

// A relay older than its log cannot send what it held back from this device for a state it handed
// out; a ledger that reads the log only for that goes on with what the relay does send.
void goOnWithoutTheLog() {
    if (ledgerFetchesOwnChanges() || !StateAskedNote::noted()) return;
    fnd::Log::write("The sync service keeps no log: the changes a state held that this device did not take stay away");
    StateAskedNote::forget();
}

// The download of the operations after the stored sequence number: from the relay's log while this
// device's own changes are fetched again.
SyncRequest nextDownload() {
    const std::string groupName = GroupRelay::getGroupName();
    const std::string query = std::string(DbSync::fetchesOwnChanges() ? "/log" : "/update") +
                              "?pwd=" + GroupRelay::escape(GroupRelay::getGroupPassword()) +
                              "&deviceId=" + GroupRelay::escape(DbSync::getDeviceID()) +
                              "&lastUpdateSeq=" + std::to_string(storedSequence());
    SyncRequest r = request("GET", GroupRelay::groupPath(groupName, query), &DbSync::receiveUpdateCompletion);
    r.download = true;
    return r;
}

void queueDownload() {
    cycle().downloading = true;
    queueRequest(nextDownload());
}

}  // namespace

void DbSync::receiveUpdate() {
    auto& c = cycle();
    if (c.downloading) return;
    if (c.uploading) {
        c.downloadWanted = true;
        return;
    }
    if (c.busy.waiting())
        cycle().busy.join(BusyRetry::Kind::Download);
    else
        queueDownload();
}

void DbSync::receiveUpdateCompletion(SyncRequest& request) {
    // An upload held back by this download goes once the reply is handled; a poll the reply asks for
    // meanwhile sends it itself.
    cycle().downloading = false;
    struct UploadWhenWanted {
        ~UploadWhenWanted() {
            if (std::exchange(cycle().uploadWanted, false)) DbSync::postUpdate();
        }
    } uploadAfter;
    if (!GroupRelay::isInAGroup()) return;
    backOffWhenBusy(request);
    const fnd::ValueList* entries = request.result->list();
    // A refusal is no sync: the sync status tells the person why it failed.
    if (!entries) {
        const std::string reason = (*request.result)["reason"].asString();
        // Another device removed this one, or made itself the primary: the device list tells.
        if (reason == kNotInGroup) updateDeviceList();
        if (reason == kRelayWithoutLog) goOnWithoutTheLog();
        return;
    }
    if (anUploadInDoubt()) {
        // Downloaded again once the upload is answered.
        fnd::Log::write("Left a download for later: whether the relay holds this device's last upload is not known");
        return;
    }
    SyncStatus::noteSynced();
    // A restored ledger has this device's own changes again once the relay's log is read to its end.
    const bool refetching = fetchesOwnChanges();
    if (entries->empty()) {
        // Nothing newer than what this device holds: no change can come any more that the relay
        // ordered before this device's own, whose uploads were answered before this download.
        if (refetching)
            reachedTheEnd();
        else
            settleOwnChanges(true);
        return;
    }
    const bool whole = applyDownloadedBatch(*entries);
    if (refetching && whole && reachesTheEnd(*entries)) reachedTheEnd();
    updateLastSeqNum();
    // The home screen shows what every batch brought, a backlog's too; only a batch small enough to
    // end the backlog is announced.
    LedgerHooks::refreshHomeSection(HomeSectionAll);
    if (entries->size() < kBacklogBatch && !cutBySize(*entries)) {
        svc::SystemSound::play(svc::SystemSound::kVibrate);
    } else if (whole) {
        // A batch that stopped on a passing failure waits for the timer instead of trying again at once.
        firePollTimer(false);
    }
}

void DbSync::updateLastSeqNum() {
    fnd::Value body;
    body["pwd"] = GroupRelay::getGroupPassword();
    body["lastUpdateSeq"] = storedSequence();
    SyncRequest r = request(
        "PUT", GroupRelay::groupPath(GroupRelay::getGroupName(), "/device/" + GroupRelay::escape(getDeviceID())),
        &DbSync::updateLastSeqNumCompletion);
    r.body = std::move(body);
    queueRequest(std::move(r));
}

void DbSync::updateLastSeqNumCompletion(SyncRequest&) {}

// ---- Device list ----

void DbSync::updateDeviceList() {
    if (!GroupRelay::isInAGroup()) return;
    const std::string query = "/device?pwd=" + GroupRelay::escape(GroupRelay::getGroupPassword());
    queueRequest(
        request("GET", GroupRelay::groupPath(GroupRelay::getGroupName(), query), &DbSync::updateDeviceListCompletion));
}

void DbSync::updateDeviceListCompletion(SyncRequest& request) {
    const fnd::ValueList* devices = request.result->list();
    if (!devices) return;
    storeDeviceList(*devices);
    if (Utilities::getSingleValueFromSql(
            fnd::sql("SELECT isActive FROM DeviceInfo WHERE deviceId = %@;", getDeviceID()),
            "Couldn't get isActive Info") != "Y")
        deleteGroup();
}

namespace {

// The device list as stored: identifier to name, active flag and primary flag.
using DeviceRows = std::map<std::string, std::array<std::string, 3>>;

DeviceRows storedDevices() {
    DeviceRows stored;
    fnd::SqlStatement rows(Utilities::theDateBase(),
                           "SELECT deviceId, deviceName, isActive, isPrimary FROM DeviceInfo;");
    while (rows.step()) stored[rows.columnText(0)] = {rows.columnText(1), rows.columnText(2), rows.columnText(3)};
    return stored;
}

}  // namespace

// Every poll rewrites the list; only a device that is new or changed is logged, and only such a
// change is told to the screens that show the list.
void DbSync::storeDeviceList(const fnd::ValueList& devices) {
    if (devices.empty()) return;
    auto before = storedDevices();
    bool changed = false;
    WriteTransaction tx;
    tx.exec("UPDATE DeviceInfo SET isActive = 'N', isPrimary = 'N';", "Could not initialize the isPrimary");
    for (const fnd::Value& device : devices) {
        const fnd::ValueList* fields = device.list();
        if (!fields || fields->size() != 4 ||
            !std::all_of(fields->begin(), fields->end(), [](const fnd::Value& v) { return v.isString(); })) {
            fnd::Log::write("Skipped a device-list entry that is not four texts");
            continue;
        }
        const std::string& id = *(*fields)[0].string();
        const std::string& name = *(*fields)[1].string();
        const std::string& active = *(*fields)[2].string();
        const std::string& primary = *(*fields)[3].string();
        const auto key = tx.queryText(fnd::sql("SELECT key FROM DeviceInfo WHERE deviceId = %@;", id),
                                      "Couldn't get deviceInfo key");
        if (key && key->empty())
            tx.exec(fnd::sql("INSERT INTO DeviceInfo (key, deviceId, deviceName, isActive, isPrimary) VALUES (%d, %@, "
                             "%@, %@, %@);",
                             tx.newKey("DeviceInfo"), id, name, active, primary),
                    "Couldn't add in deviceList");
        else
            tx.exec(fnd::sql("UPDATE DeviceInfo SET deviceName=%@, isActive=%@, isPrimary=%@ WHERE deviceId = %@;",
                             name, active, primary, id),
                    "Couldn't update deviceList");
        const auto was = before.find(id);
        if (was == before.end() || was->second != std::array<std::string, 3>{name, active, primary}) {
            fnd::logf("%@ %@ %@ %@", id, name, active, primary);
            changed = true;
        }
        if (was != before.end()) before.erase(was);
    }
    if (!tx.commit()) return;
    // Devices the list no longer names are inactive now.
    for (const auto& [id, was] : before) {
        if (was[1] != "Y") continue;
        fnd::logf("%@ %@ N N", id, was[0]);
        changed = true;
    }
    if (changed) fnd::NotificationCenter::defaultCenter().post(kDeviceListChanged);
}

// ---- Requests ----

namespace {

// Sends the request and keeps its reply in it; false when no usable reply came.
bool fetchReply(SyncRequest& request) {
    std::optional<fnd::Value> reply;
    GroupRelay::ReplyHead head;
    if (request.method == "GET")
        reply = GroupRelay::doGetRequest(
            request.url, &head,
            request.download ? GroupRelay::kDownloadTimeoutSeconds : GroupRelay::kRequestTimeoutSeconds);
    else if (request.method == "POST")
        reply = GroupRelay::doPostRequest(request.url, request.body, &head);
    else if (request.method == "PUT")
        reply = GroupRelay::doPutRequest(request.url, request.body, &head);
    // Busy is busy whatever the body says: a proxy in front of the relay may answer in a type of its own.
    if (!reply && GroupRelay::isPassingRefusal(head.status)) reply = fnd::Value(fnd::ValueDict{});
    if (!reply) return false;
    // A restored ledger waits for its own changes from the relay's log, and takes no one's changes
    // without them: a relay that has no log must not leave the person guessing why nothing comes in.
    if (request.download && request.url.find("/log?") != std::string::npos &&
        std::as_const(*reply)["reason"].asString() == kNoSuchRequest)
        (*reply)["reason"] = kRelayWithoutLog;
    request.result = std::move(reply);
    request.status = head.status;
    request.retryAfterSeconds = head.retryAfterSeconds;
    return true;
}

SyncStatus::Trouble noAnswerTrouble() {
    return svc::Reachability::isReachable() ? SyncStatus::Trouble::NoAnswer : SyncStatus::Trouble::NoNetwork;
}

}  // namespace

void DbSync::performAsyncOperation(const std::shared_ptr<SyncRequest>& request) {
    if (request->method != "GET" && request->method != "POST" && request->method != "PUT") return;
    if (!fetchReply(*request)) {
        // No completion runs; the sync status hears of it. A version check that got no reply (a
        // relay away, or one slower than the check's time-out) is asked again at the next poll:
        // until one is answered no poll is armed, and the device would wait for a ring.
        const bool versionCheck = request->selector == &DbSync::checkVersionCompletion;
        const bool upload = request->selector == &DbSync::postUpdateCompletion;
        const bool download = request->selector == &DbSync::receiveUpdateCompletion;
        fnd::RunLoop::main().post([generation = request->generation, versionCheck, upload, download] {
            if (generation != cycle().generation) return;
            // The next write or poll sends the row again.
            if (upload) {
                cycle().uploading.reset();
                ringWhenOwed();
                sendHeldDownload();
            }
            if (download) downloadEnded();
            SyncStatus::noteFailure(noAnswerTrouble());
            if (versionCheck && cycle().running) DbSync::armNextPoll();
        });
        return;
    }
    fnd::RunLoop::main().post([request] {
        if (request->generation != cycle().generation) return;
        SyncStatus::noteReply(*request->result, request->status);
        // A relay that no longer takes this app's version says so to any request: sync stops at the
        // first such answer, as at a refused version check (which stops it itself).
        if (request->selector != &DbSync::checkVersionCompletion &&
            !GroupRelay::versionAskedFor(*request->result).empty())
            stopRefused(*request->result);
        request->selector(*request);
    });
}

void DbSync::finishQueuedRequests() {
    waitForSyncQueue();
    auto& c = cycle();
    ++c.generation;
    c.busy.reset();
    c.uploading.reset();
    c.downloadWanted = false;
    c.downloading = false;
    c.uploadWanted = false;
}

// ---- Catching up ----

namespace {

// Why the relay did not take part in a catch-up, in words for the person, as the sync status says it.
std::string whyNotAnswered() {
    SyncStatus::noteFailure(noAnswerTrouble());
    return SyncStatus::reasonText({noAnswerTrouble(), "", 0});
}

std::string whyRefused(const SyncRequest& request) {
    SyncStatus::noteReply(*request.result, request.status);
    if (GroupRelay::isPassingRefusal(request.status))
        return SyncStatus::reasonText({SyncStatus::Trouble::Later, std::to_string(request.status), 0});
    return SyncStatus::reasonText({SyncStatus::Trouble::Refused, (*request.result)["reason"].asString(), 0});
}

// Sends every queued change, one at a time, as the cycle sends them; why not, when one could not go.
std::optional<std::string> sendQueued() {
    while (auto upload = nextUpload()) {
        if (!fetchReply(*upload)) return whyNotAnswered();
        DbSync::postUpdateCompletion(*upload);
        if (WriteStatement("SELECT 1 FROM SyncUpdate WHERE uuid = ?;", upload->uuid).step()) return whyRefused(*upload);
        if (!GroupRelay::isInAGroup()) return whyRefused(*upload);
    }
    return std::nullopt;
}

// Downloads and applies what the relay holds, to its end; why not, when that could not be done.
std::optional<std::string> receiveToTheEnd() {
    for (;;) {
        SyncRequest download = nextDownload();
        if (!fetchReply(download)) return whyNotAnswered();
        const fnd::ValueList* entries = download.result->list();
        if (!entries) return whyRefused(download);
        SyncStatus::noteReply(*download.result, download.status);
        SyncStatus::noteSynced();
        if (!entries->empty() && !DbSync::applyDownloadedBatch(*entries))
            return L("A change of the family could not be applied yet");
        if (reachesTheEnd(*entries)) return std::nullopt;
    }
}

}  // namespace

std::optional<std::string> DbSync::sendWaitingChanges() {
    stopSyncChecks();
    finishQueuedRequests();
    if (auto why = sendQueued()) return why;
    if (anUploadInDoubt()) return whyNotAnswered();
    return std::nullopt;
}

bool DbSync::changesWaitToGo() { return WriteStatement("SELECT 1 FROM SyncUpdate LIMIT 1;").step(); }

std::optional<std::string> DbSync::catchUp() {
    if (auto why = sendWaitingChanges()) return why;
    // Nothing of this device's is on its way now: what the relay holds can be applied.
    if (auto why = receiveToTheEnd()) return why;
    reachedTheEnd();
    updateLastSeqNum();
    LedgerHooks::refreshHomeSection(HomeSectionAll);
    if (ownChangesWait()) return L("A change of this device could not be sent");
    return std::nullopt;
}

void DbSync::reachedTheEnd() {
    if (anUploadInDoubt()) return;
    if (fetchesOwnChanges()) {
        fnd::Log::write("This device's own changes since its restored ledger are all in");
        runKept("DELETE FROM SyncOwnRefetch;", "Couldn't note the own changes fetched again");
        StateAskedNote::forget();
    }
    settleOwnChanges(true);
}

bool DbSync::ownChangesWait() { return OwnChanges::anyPending(); }

void DbSync::fetchOwnChangesAgain() {
    if (!GroupRelay::isInAGroup() || fetchesOwnChanges()) return;
    WriteStatement note("INSERT INTO SyncOwnRefetch (since) VALUES (?);", storedSequence());
    if (note.run())
        fnd::logf("The restored ledger stands at %d: this device's own changes since come from the relay's log",
                  storedSequence());
    else
        fnd::logf("Couldn't note the own changes to fetch again: %@", note.errorText());
}

bool DbSync::fetchesOwnChanges() {
    return ledgerFetchesOwnChanges() || (StateAskedNote::noted() && GroupRelay::isInAGroup());
}

long long DbSync::storedPlace() { return storedSequence(); }

long long DbSync::placeOfOwnChanges() {
    if (anUploadInDoubt()) return std::numeric_limits<long long>::max();
    WriteStatement last("SELECT max(seq) FROM SyncOwnSent;");
    const long long sent = last.step() && !last->isNull(0) ? last->columnInt64(0) : 0;
    return std::max<long long>(sent, storedSequence());
}

// ---- Change signal ----

std::string DbSync::syncNodeName(const std::string& groupName) {
    std::string node = fnd::Base64::encode(std::string_view(groupName));
    std::replace(node.begin(), node.end(), '/', '-');
    return node;
}

svc::ChangeSignal& DbSync::getSyncRef() {
    auto& c = cycle();
    if (!c.syncRef) {
        const std::string access = "pwd=" + GroupRelay::escape(GroupRelay::getGroupPassword()) +
                                   "&deviceId=" + GroupRelay::escape(getDeviceID());
        c.syncRef = std::make_unique<svc::ChangeSignal>(
            GroupRelay::signalURL(), GroupRelay::escape(syncNodeName(GroupRelay::getGroupName())), access);
    }
    return *c.syncRef;
}

void DbSync::postFBNotification() {
    // A device that has just left its group has no node to ring.
    if (!GroupRelay::isInAGroup()) return;
    getSyncRef().updateChildValues({{"dev", signalMark()}, {"ts", localisedNow()}});
}

void DbSync::startObserverForFBUpdates() {
    svc::ChangeSignal& ref = getSyncRef();
    ref.removeAllObservers();
    ref.observeValue([own = signalMark()](const fnd::Value& value) {
        if (value.isNull()) return;
        if (value["dev"].asString() != own) syncNow();
    });
}

void DbSync::stopObserverForFBUpdates() {
    auto& c = cycle();
    if (c.syncRef) c.syncRef->removeAllObservers();
    c.syncRef.reset();
}

// ---- The state of the cycle, as the sync screen, the driver and the tests read it ----

bool DbSync::isRunning() { return cycle().running; }

fnd::TimerRef DbSync::pollTimer() { return cycle().pollTimer; }

void DbSync::waitForSyncQueue() {
    if (cycle().queue) cycle().queue->waitUntilAllOperationsAreFinished();
}

void DbSync::resetSyncCycleForTesting() {
    stopSyncChecks();
    finishQueuedRequests();
    auto& c = cycle();
    c.activeStart = 0;
    c.currentInterval = 0;
    c.postOnly = false;
    c.versionOwed = false;
    SyncStatus::reset();
    GroupRelay::resetRepeatIntervals();
}
