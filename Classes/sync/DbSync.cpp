/*
 * Settles which device this is, stores outgoing operations as SyncUpdate rows and applies
 * downloaded ones through a table of names and functions. The identity comes from a small property
 * list file, or failing that from DeviceUID, and is cached behind a mutex that also guards the
 * choices of a pending identify alert. A downloaded batch runs under its own lock and in one
 * transaction: each entry is checked against the stored sequence number, decoded, dispatched by
 * its operation name, and its number is then stored. Writes and sequence numbers are thus kept or
 * rolled back together.
 */
#include "Classes/sync/DbSync.h"

#include <sqlcipher/sqlite3.h>

#include <cstdlib>
#include <mutex>
#include <optional>

#include "Classes/core/BVAppSettings.h"
#include "Classes/core/DeviceUID.h"
#include "Classes/core/HomeViewCache.h"
#include "Classes/core/LedgerHooks.h"
#include "Classes/core/Utilities.h"
#include "Classes/sync/AccountSync.h"
#include "Classes/sync/BillSync.h"
#include "Classes/sync/BudgetSync.h"
#include "Classes/sync/CategorySync.h"
#include "Classes/sync/ExpenseSync.h"
#include "Classes/sync/IncomeSync.h"
#include "Classes/sync/PayeeSync.h"
#include "Classes/sync/RecurringBillSync.h"
#include "Classes/sync/RecurringExpenseSync.h"
#include "Classes/sync/RecurringIncomeSync.h"
#include "Classes/sync/RecurringTransferSync.h"
#include "Classes/sync/SubCategorySync.h"
#include "Classes/sync/SyncOperation.h"
#include "Classes/sync/SyncPayload.h"
#include "Classes/sync/TransferSync.h"
#include "Classes/sync/WriteBatch.h"
#include "Classes/sync/WriteRules.h"
#include "Classes/sync/WriteStatement.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/PropertyList.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"

namespace {

struct IdentityState {
    // Guards all the members below. It is not recursive, so it has to be released before calling
    // anything that may come back into alertView or getDeviceID.
    std::mutex mutex;
    std::optional<std::string> deviceId;  // read once per process
    // The identify alert's choices, in the order of its buttons.
    std::vector<std::string> choiceIds;
    // Runs parallel to choiceIds: a button's index selects the identifier in one list and the name
    // to show in the other.
    std::vector<std::string> choiceNames;
};

// Built on first use, which C++ makes thread-safe, so it is ready however early the first caller
// comes.
IdentityState& identity() {
    static IdentityState state;
    return state;
}

// The lock held on the DbSync class while a downloaded batch is applied.
std::recursive_mutex& batchLock() {
    // Recursive, so a thread that is already applying a batch can take the lock again without
    // blocking itself.
    static std::recursive_mutex lock;
    return lock;
}

std::string deviceFilePath() { return fnd::Files::documentsPath("Device.uuid"); }

void logContents(const fnd::Value& operation) {
    // An operation that is not a dictionary logs nothing.
    if (const fnd::ValueDict* dict = operation.dict())
        for (const auto& [key, value] : *dict) fnd::logf("key: %@, value: %@", key, value.asString());
}

}  // namespace

// ---- Device identity ----

std::string DbSync::getDeviceID() {
    auto& state = identity();
    std::lock_guard lock(state.mutex);
    if (!state.deviceId) {
        std::optional<fnd::Value> file;
        if (fnd::Files::exists(deviceFilePath())) file = fnd::PropertyList::read(deviceFilePath());
        // A file that cannot be read, or whose "uuid" is missing, empty or not a string, is
        // treated like no file at all, and DeviceUID supplies the identifier. Whichever is chosen
        // stays cached for the process.
        if (file && (*file)["uuid"].isString() && !(*file)["uuid"].string()->empty())
            state.deviceId = *(*file)["uuid"].string();
        else
            state.deviceId = DeviceUID::uid();
    }
    return *state.deviceId;
}

void DbSync::forgetDeviceIDForTests() {
    // Only the cached identifier is dropped; the file and the choices of a pending alert stay.
    std::lock_guard lock(identity().mutex);
    identity().deviceId.reset();
}

bool DbSync::setDeviceID(const std::string& deviceId) {
    // The dictionary starts empty, so the written file holds "uuid" and nothing else. The
    // identifier cached by getDeviceID is not touched here.
    fnd::Value dict;
    dict["uuid"] = deviceId;
    if (fnd::PropertyList::write(deviceFilePath(), dict)) return true;
    fnd::logf("Couldn't write %@", deviceFilePath());
    return false;
}

// Looks only at whether the file exists, not at what it holds.
bool DbSync::checkDeviceID() { return fnd::Files::exists(deviceFilePath()); }

int DbSync::getDeviceIdKey(const std::string& deviceId) {
    // A missing row gives an empty text, which atoi turns into 0, so 0 stands for not found.
    int key = std::atoi(
        Utilities::getSingleValueFromSql(fnd::sql("SELECT key FROM DeviceInfo WHERE deviceId = %@;", deviceId),
                                         "Couldn't find key in DeviceInfo")
            .c_str());
    if (key != 0) return key;
    // Tested after the lookup, so these two values merely keep a row from being added; a row that
    // already exists for them would still be found.
    if (deviceId.empty() || deviceId == "0") return 0;
    if (!Utilities::runSql(fnd::sql("INSERT INTO DeviceInfo (deviceId) VALUES (%@);", deviceId),
                           "Couldn't insert deviceId"))
        return 0;
    // SQLite keeps this number per connection, so it has to be read directly after the INSERT and
    // from the same connection; another insert in between would replace it.
    return static_cast<int>(sqlite3_last_insert_rowid(Utilities::theDateBase()));
}

void DbSync::updateDeviceIdIfNeeded() {
    if (checkDeviceID()) return;
    // With exactly one known device there is nothing to ask, and its identifier is written to the
    // file directly.
    if (Utilities::getSingleValueFromSql("SELECT count(*) FROM DeviceInfo;", "Couldn't count DeviceInfo") == "1") {
        // A row without an identifier settles nothing: the file would then name no device.
        std::string only =
            Utilities::getSingleValueFromSql("SELECT deviceId FROM DeviceInfo;", "Couldn't get deviceId");
        if (!only.empty()) setDeviceID(only);
        // Returns even when the identifier was empty. The file is then still missing, so the next
        // call tries again.
        return;
    }

    auto& state = identity();
    {
        // Choices from an earlier alert are dropped first, so a late answer to it finds empty
        // lists and is ignored instead of picking from the wrong ones.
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
    // Filled locally and moved into the shared state later, so the mutex is not held while the
    // database is read.
    std::vector<std::string> ids, names;
    const std::string sql = "SELECT deviceId, deviceName FROM DeviceInfo WHERE isActive = 'Y';";
    fnd::SqlStatement statement(Utilities::theDateBase(), sql);
    while (statement.step()) {
        // A device without a name has nothing to show on a button. Skipping the whole row keeps
        // both lists aligned.
        if (statement.isNull(1)) continue;
        ids.push_back(statement.columnText(0));
        names.push_back(statement.columnText(1));
    }
    // With nothing to choose from, no alert appears; the file stays missing and the question can
    // come up at the next call.
    if (ids.empty()) return;
    alert.buttons = names;
    {
        // The choices must be in place before the alert is shown, because its answer is looked up
        // in them. The lock ends with this block, since an answer given from within showAlert
        // would otherwise block on the same mutex.
        std::lock_guard lock(state.mutex);
        state.choiceIds = std::move(ids);
        state.choiceNames = std::move(names);
    }
    LedgerHooks::showAlert(alert);
}

void DbSync::alertView(int clickedButtonAtIndex) {
    auto& state = identity();
    std::string chosenId, chosenName;
    {
        std::lock_guard lock(state.mutex);
        // Rejects an index that matches no button. As the lists are cleared once an answer is
        // accepted, a second answer to the same alert also ends here.
        if (clickedButtonAtIndex < 0 || clickedButtonAtIndex >= static_cast<int>(state.choiceIds.size())) return;
        chosenId = state.choiceIds[clickedButtonAtIndex];
        chosenName = state.choiceNames[clickedButtonAtIndex];
        state.choiceIds.clear();
        state.choiceNames.clear();
    }
    // Done on local copies after the lock is released, so neither the file write nor the next
    // alert runs while the mutex is held.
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
    // Encoding comes first, so an operation that cannot be encoded leaves no row in the outbox.
    auto payload = SyncOperation::encode(operation);
    if (!payload) {
        fnd::logf("Couldn't store a pending update: %@ cannot be encoded", operation["Operation"].asString());
        return false;
    }
    // Kept in a variable because the stored row and the debug log must show the same identifier.
    const std::string uuid = GetUUID();
    bool stored = Utilities::runSql(
        fnd::sql("INSERT INTO SyncUpdate (updateType, payload, uuid) VALUES (%@,%@, %@);", updateType, *payload, uuid),
        "Couldn't store a pending update");
    if (BVAppSettings::getDebugFlag()) {
        fnd::Log::write("===========");
        fnd::logf("Queued Payload (%@) Contents:", uuid);
        logContents(operation);
    }
    return stored;
}

// ---- Apply dispatcher ----

namespace {

// A batch whose commit failed was rolled back whole (its numbers are downloaded again), while its
// writes already cleared and refilled caches from what they had changed.
void forgetWhatTheBatchChanged() {
    StaleData stale;
    // Which accounts and budgets the batch touched is not known here, so everything is marked
    // stale instead of single keys.
    stale.allAccounts = stale.allBudgets = stale.budgetRanges = true;
    WriteRules::clearStale(stale);
    HomeViewCache::clearAll();
}

}  // namespace

// The table is built once, on the first call. The names are matched exactly against the text in
// the payload, so changing one here means operations sent under the old name no longer find their
// function.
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

void DbSync::applyOperation(const fnd::Value& operation, int lastUpdateSeq) {
    const fnd::Value& name = operation["Operation"];
    for (const auto& [opName, entry] : dispatchTable()) {
        // An "Operation" that is missing or not a string matches no name, so the loop runs out and
        // the operation is only logged.
        if (!name.isString() || *name.string() != opName) continue;
        // A name without a function leaves the loop and ends in the same log line as an unknown
        // name.
        if (!entry) break;
        entry(operation, lastUpdateSeq);
        return;
    }
    fnd::logf("Didn't find handler for operation: %@", name.asString());
}

namespace {

// The dispatcher reads and stores the sequence number for every operation of a batch: both kept
// prepared.
int storedSequence() {
    WriteStatement read("SELECT lastUpdateSeq FROM SyncInfo;");
    // Without a SyncInfo row the answer is 0, so each entry with a positive number counts as new.
    return read.step() ? read->columnInt(0) : 0;
}

void storeHandledSequence(int n) {
    WriteStatement store("UPDATE SyncInfo SET lastUpdateSeq = ?;", n);
    if (!store.run()) fnd::logf("Couldn't update lastUpdateSeq: %@ [%@].\n", store.sql(), store.errorText());
}

}  // namespace

void DbSync::applyDownloadedBatch(const fnd::ValueList& entries) {
    // Declared before the batch, so it is released after it: locals are destroyed in reverse
    // order, and the transaction has ended by the time another thread can enter.
    std::lock_guard lock(batchLock());
    // One transaction for the batch, a savepoint for each write in it.
    WriteBatch batch;
    const bool debug = BVAppSettings::getDebugFlag();
    for (const fnd::Value& entry : entries) {
        const fnd::ValueList* pair = entry.list();
        // Only a list of exactly two items can have a number; the size is tested before the first
        // item is read. Entries of other shapes are skipped and leave the stored number unchanged.
        std::optional<int> seq = pair && pair->size() == 2 ? SyncPayload::toInteger((*pair)[0]) : std::nullopt;
        if (!seq) {
            fnd::Log::write("Skipped a downloaded entry without a sequence number");
            continue;
        }
        const int n = *seq;
        // Read again for each entry, so repeats and late numbers within one batch are caught too.
        // With 10 stored, the entries 10, 12, 11, 12 lead to a single call, for the first 12.
        if (storedSequence() >= n) continue;

        const std::string* payload = (*pair)[1].string();
        std::optional<fnd::Value> operation = payload ? SyncOperation::decode(*payload) : std::nullopt;
        if (!operation) {
            fnd::logf("Couldn't decode payload (%d)", n);
            // An empty operation takes the place of an unreadable one. It finds no function, but
            // its number is still stored below, so one bad payload neither stops the batch nor
            // comes up for applying again.
            operation = fnd::Value(fnd::ValueDict{});
        }
        const fnd::Value& sender = (*operation)["deviceId"];
        // The key serves here only to decide whether the payload is logged; the operation is
        // applied even when the sender is unknown.
        int senderKey = WriteRules::deviceInfoKey(sender.isString() ? *sender.string() : std::string());
        if (senderKey == 0 || debug) {
            fnd::Log::write("===========");
            fnd::logf("Payload (%d) Contents:", n);
            logContents(*operation);
        }
        applyOperation(*operation, n);
        // Stored after the operation and inside the same transaction, so a rollback also takes the
        // number back and the entry counts as new the next time.
        if (n != -1) storeHandledSequence(n);
    }
    // A commit is tried only when the batch is ok, and the caches are cleared only when that
    // commit fails, because they may by then hold values read from rows that were rolled back.
    if (batch.ok() && !batch.commit()) forgetWhatTheBatchChanged();
}

// ---- Sync cycle: entry points; the cycle itself fills them in ----

void DbSync::startSyncChecks() {}
void DbSync::stopSyncChecks() {}
void DbSync::syncNow() {}
void DbSync::fireUpdates() {}
