/*
 * Writes recurring income changes to the RecurringIncome table, both those made on this device and
 * those received from another. A local entry gives WriteRules one step that changes the row and
 * one that describes the change as a SyncOperation; an apply entry reads such an operation back
 * through SyncPayload. Both paths end in the Internal methods, except that a received schedule
 * move goes to RecurringWrites::moveOn. Add and update check dates and amount first, then write
 * the row and the sequence number in one WriteTransaction. A lastUpdateSeq of -1 marks a local
 * change.
 */
#include "Classes/ledger/sync/RecurringIncomeSync.h"

#include "Classes/ledger/core/DeviceKeys.h"
#include "Classes/ledger/core/RecordRows.h"
#include "Classes/ledger/sync/RecurringWrites.h"
#include "Classes/ledger/sync/SyncOperation.h"
#include "Classes/ledger/sync/SyncPayload.h"
#include "Classes/ledger/sync/WriteRules.h"
#include "Classes/ledger/sync/WriteTransaction.h"
#include "Platform/foundation/Sql.h"

using fnd::sql;

namespace {

// Handed to the RecurringWrites helpers so that their shared code works on this table. The sending
// and the reading side use the same constant, which keeps the two in step about the fields of an
// operation.
constexpr RecurringKind kIncome{ReplicatedTable::RecurringIncome, "timesAYear", true};

// Filled by position, and the first five values are all strings, so two of them swapped would
// still compile. The closing 0 is the modulus, which is not sent for income: putValues and
// readValues are both called with false.
RecurringValues valuesOf(const std::string& amount, const std::string& currency, const std::string& currencyAmount,
                         const std::string& nextGenDate, const std::string& endDate, bool generateNow, int timesAYear) {
    return {amount, currency, currencyAmount, nextGenDate, endDate, generateNow, timesAYear, 0};
}

// Add and update send the same fields, so a name changed here must change in both process methods
// too. The account goes out as a reference because a local key has no meaning on another device;
// the receiver turns it into its own key with localKey.
SyncOperation withRecurringIncomeFields(SyncOperation op, const std::string& name, const RecurringValues& values,
                                        const std::string& notes, int addIncomeToAccountKey) {
    op.setText("name", name);
    RecurringWrites::putValues(op, kIncome, values, false);
    op.setText("notes", notes);
    RecurringWrites::putReference(op, "account", ReplicatedTable::Account, addIncomeToAccountKey);
    return op;
}

}  // namespace

// ---- Origin-pair look-ups ----

std::optional<RecurringIncome> RecurringIncomeSync::getRecurringIncomeWithDeviceIdKey(int deviceIdKey, int deviceKey) {
    const std::string select = std::string("SELECT ") + RecordRows::kRecurringIncomeColumns + " FROM RecurringIncome";
    // The statement has no WHERE clause, since rowWithOrigin gets the origin pair separately. The
    // column list and RecordRows::recurringIncome belong together: the one selects what the other
    // reads.
    const auto row = WriteRules::rowWithOrigin(select.c_str(), deviceIdKey, deviceKey);
    if (!row) return std::nullopt;
    return RecordRows::recurringIncome(*row);
}

// Gives one half of a row's origin pair; getDeviceKeyForRecurringIncomeWithKey gives the other.
// Both halves are needed to name the row on another device.
std::string RecurringIncomeSync::getDeviceIdForRecurringIncomeWithKey(int key) {
    return WriteRules::deviceIdForKey(ReplicatedTable::RecurringIncome, key);
}

int RecurringIncomeSync::getDeviceKeyForRecurringIncomeWithKey(int key) {
    return WriteRules::deviceKeyForKey(ReplicatedTable::RecurringIncome, key);
}

// The opposite direction: from an origin pair to the key the row has in this database.
int RecurringIncomeSync::getRecurringIncomeKeyWithDeviceId(const std::string& deviceId, int deviceKey) {
    return WriteRules::localKeyWithDeviceId(ReplicatedTable::RecurringIncome, deviceId, deviceKey);
}

std::string RecurringIncomeSync::getDeviceNameForRecurringIncomeWithKey(int key) {
    return WriteRules::deviceNameForKey(ReplicatedTable::RecurringIncome, key);
}

// ---- Local entries ----

int RecurringIncomeSync::addRecurringIncome(const std::string& name, const std::string& amount,
                                            const std::string& currency, const std::string& currencyAmount,
                                            const std::string& nextGenDate, const std::string& endDate,
                                            bool generateNow, int timesAYear, const std::string& notes,
                                            int addIncomeToAccountKey) {
    return WriteRules::localChange(
        [&] {
            // The first -1 lets the new row use its own key as its deviceKey, and with this
            // device's id key that forms its origin pair. The second -1 says that no received
            // sequence number belongs to the change.
            return addRecurringIncomeInternal(name, amount, currency, currencyAmount, nextGenDate, endDate, generateNow,
                                              timesAYear, notes, addIncomeToAccountKey, WriteRules::thisDeviceIdKey(),
                                              -1, -1);
        },
        [&](int key) {
            // Built after the insert, because the operation needs the key that the insert
            // returned.
            return withRecurringIncomeFields(
                WriteRules::operationOnNewRow("AddRecurringIncome", key), name,
                valuesOf(amount, currency, currencyAmount, nextGenDate, endDate, generateNow, timesAYear), notes,
                addIncomeToAccountKey);
        });
}

bool RecurringIncomeSync::updateRecurringIncome(const RecurringIncome& recurringIncome, const std::string& name,
                                                const std::string& amount, const std::string& currency,
                                                const std::string& currencyAmount, const std::string& nextGenDate,
                                                const std::string& endDate, bool generateNow, int timesAYear,
                                                const std::string& notes, int addIncomeToAccountKey, bool needTrans,
                                                const std::string& passedDate) {
    return WriteRules::localChange(
        [&] {
            // The order matters: noteMade runs only when a passedDate was given and the row update
            // succeeded, and if it fails the whole entry answers false. Both steps get the same
            // needTrans.
            return updateRecurringIncomeInternal(recurringIncome, name, amount, currency, currencyAmount, nextGenDate,
                                                 endDate, generateNow, timesAYear, notes, addIncomeToAccountKey, -1,
                                                 needTrans) &&
                   (passedDate.empty() ||
                    RecurringWrites::noteMade(kIncome, recurringIncome.key, passedDate, needTrans));
        },
        [&](bool) {
            SyncOperation op = withRecurringIncomeFields(
                WriteRules::operationOnRow("UpdateRecurringIncome", ReplicatedTable::RecurringIncome,
                                           recurringIncome.key),
                name, valuesOf(amount, currency, currencyAmount, nextGenDate, endDate, generateNow, timesAYear), notes,
                addIncomeToAccountKey);
            // A non-empty passedDate makes the receiver move the schedule and ignore the other
            // fields, so a call that passes one should not carry edits to the name, amount or
            // notes as well: they would stay on this device.
            RecurringWrites::putProgress(op, kIncome, recurringIncome.key, passedDate);
            return op;
        });
}

bool RecurringIncomeSync::deleteRecurringIncome(const RecurringIncome& recurringIncome) {
    // The operation is an argument, so it is built before localDelete starts and while the row
    // still exists. The deletion itself waits in the lambda.
    return WriteRules::localDelete(
        WriteRules::operationOnRow("DeleteRecurringIncome", ReplicatedTable::RecurringIncome, recurringIncome.key),
        [&] { return deleteRecurringIncomeInternal(recurringIncome.key, -1); });
}

// ---- Apply entries ----

void RecurringIncomeSync::processAddRecurringIncome(const ReceivedOperation& operation, int lastUpdateSeq) {
    SyncPayload p(operation, lastUpdateSeq);
    std::string deviceId = p.identifier("deviceId");
    int deviceKey = p.integer("deviceKey");
    std::string name = p.text("name");
    RecurringValues v = RecurringWrites::readValues(p, kIncome, false);
    std::string notes = p.text("notes");
    ReferencePair account = RecurringWrites::readReference(p, "account");
    // Every field is read before accept is asked, and nothing is written when it refuses. A new
    // field has to be read above this line.
    if (!p.accept()) return;
    // The sender's deviceId and deviceKey are stored with the row, not this device's own, so that
    // later updates and deletes from any device find it by the same origin pair.
    addRecurringIncomeInternal(name, v.amount, v.currency, v.currencyAmount, v.nextGenDate, v.endDate, v.generateNow,
                               v.frequency, notes, account.localKey(ReplicatedTable::Account),
                               DeviceKeys::getDeviceIdKey(deviceId), deviceKey, lastUpdateSeq);
}

void RecurringIncomeSync::processUpdateRecurringIncome(const ReceivedOperation& operation, int lastUpdateSeq) {
    SyncPayload p(operation, lastUpdateSeq);
    // The lookup is passed as a function and yields this device's current row, or nullopt when no
    // row has that origin pair; such an update is dropped below.
    std::optional<RecurringIncome> income = p.record(&getRecurringIncomeWithDeviceIdKey);
    std::string name = p.text("name");
    RecurringValues v = RecurringWrites::readValues(p, kIncome, false);
    std::string notes = p.text("notes");
    ReferencePair account = RecurringWrites::readReference(p, "account");
    const ScheduleProgress progress = RecurringWrites::readProgress(p);
    if (!p.accept() || !income) return;
    // A passed date means that the sender generated an occurrence, not that somebody edited the
    // definition. Only the schedule moves, so an older name or amount in the operation cannot
    // overwrite newer values here.
    if (!progress.passedDate.empty()) {
        RecurringWrites::moveOn(kIncome, income->key, progress.passedDate, lastUpdateSeq);
        return;
    }
    updateRecurringIncomeInternal(*income, name, v.amount, v.currency, v.currencyAmount, v.nextGenDate, v.endDate,
                                  v.generateNow, v.frequency, notes, account.localKey(ReplicatedTable::Account),
                                  lastUpdateSeq, true, progress);
}

void RecurringIncomeSync::processDeleteRecurringIncome(const ReceivedOperation& operation, int lastUpdateSeq) {
    SyncPayload p(operation, lastUpdateSeq);
    // A key of 0 means there is nothing to delete here, and the operation ends without a change.
    const int key = RecurringWrites::acceptedRowKey(p, kIncome);
    if (key != 0) deleteRecurringIncomeInternal(key, lastUpdateSeq);
}

// ---- Internal ----

int RecurringIncomeSync::addRecurringIncomeInternal(const std::string& name, const std::string& amount,
                                                    const std::string& currency, const std::string& currencyAmount,
                                                    const std::string& nextGenDate, const std::string& endDate,
                                                    bool generateNow, int timesAYear, const std::string& notes,
                                                    int addIncomeToAccountKey, int deviceIdKey, int deviceKey,
                                                    int lastUpdateSeq) {
    const std::string message = "Couldn't add recurring income";
    // Dates and amount are checked before the transaction is opened, so a refusal returns 0 with
    // nothing to undo.
    if (!RecurringWrites::scheduleDatesAllowed(message, nextGenDate, endDate)) return 0;
    const auto amountSql = RecurringWrites::amountNumber(amount, message);
    if (!amountSql) return 0;
    WriteTransaction tx;
    const WriteTransaction::NewRow row = tx.newRow(ReplicatedTable::RecurringIncome, deviceKey);
    // Arguments fill the placeholders by position, so a new column needs a change in the column
    // list, the VALUES list and the arguments. nextGenDate is passed twice: a definition first due
    // on 2024-05-31 gets that day as both startDate and nextGenDate. The modulus starts at 0.
    const int key = tx.insert(
        sql("INSERT INTO RecurringIncome (key, deviceKey, name, amount, startDate, timesAYear, notes, nextGenDate, "
            "endDate, "
            "generateNow, modulus, addIncomeTo, deviceIdKey, currency, currencyAmount) VALUES (%@, %d, %@, %@, "
            "date(%@), %d, "
            "%@, date(%@), date(%@), %@, 0, %d, %d, %@, %@);",
            row.keySql(), row.deviceKey, name, *amountSql, nextGenDate, timesAYear, notes, nextGenDate, endDate,
            RecurringWrites::flag(generateNow), addIncomeToAccountKey, deviceIdKey, currency, currencyAmount),
        "Couldn't add recurring income");
    // Stored before the commit, so a received change and its sequence number are saved together or
    // not at all.
    tx.storeSequence(lastUpdateSeq);
    return tx.commit() ? key : 0;
}

bool RecurringIncomeSync::updateRecurringIncomeInternal(const RecurringIncome& recurringIncome, const std::string& name,
                                                        const std::string& amount, const std::string& currency,
                                                        const std::string& currencyAmount,
                                                        const std::string& nextGenDate, const std::string& endDate,
                                                        bool generateNow, int timesAYear, const std::string& notes,
                                                        int addIncomeToAccountKey, int lastUpdateSeq, bool needTrans,
                                                        const ScheduleProgress& received) {
    const std::string message = "Can't update recurring income record";
    if (!RecurringWrites::scheduleDatesAllowed(message, nextGenDate, endDate)) return false;
    const auto amountSql = RecurringWrites::amountNumber(amount, message);
    if (!amountSql) return false;
    WriteTransaction tx(needTrans);
    const int key = recurringIncome.key;
    const char* generate = RecurringWrites::flag(generateNow);
    // Compares with the record passed in: for a local edit the caller's copy, for a received one
    // the row just looked up. With 2024-03-31 and 12 in both, a new name leaves startDate,
    // nextGenDate and modulus untouched; a next date of 2024-04-30 takes the other branch.
    if (nextGenDate == recurringIncome.nextGenDate && timesAYear == recurringIncome.timesAYear) {
        tx.exec(sql("UPDATE RecurringIncome SET name = %@, amount = %@, notes =%@, addIncomeTo = %d, currency = %@, "
                    "currencyAmount = %@, endDate=date(%@), generateNow=%@ WHERE key = %d",
                    name, *amountSql, notes, addIncomeToAccountKey, currency, currencyAmount, endDate, generate, key),
                "Can't update recurring income record");
    } else {
        // Recurring income keeps no modulus of its own: the schedule names the half.
        ScheduleStart start =
            RecurringWrites::scheduleStart(tx, kIncome, key, nextGenDate, timesAYear, 0, received.startDate);
        // A copy, because skipUnseen may move the date past occurrences that the writer of a
        // received edit had not seen. The UPDATE must therefore use next and start.modulus as they
        // stand after the call, not the nextGenDate argument.
        std::string next = nextGenDate;
        RecurringWrites::skipUnseen(tx, kIncome, key, received.seenMadeCount, start.startDate, timesAYear, next,
                                    start.modulus);
        tx.exec(sql("UPDATE RecurringIncome SET name = %@, amount = %@, startDate = date(%@), timesAYear = %d, notes "
                    "=%@, nextGenDate = date(%@), modulus = %d, addIncomeTo = %d, currency = %@, currencyAmount = %@, "
                    "endDate=date(%@), generateNow=%@ WHERE key = %d",
                    name, *amountSql, start.startDate, timesAYear, notes, next, start.modulus, addIncomeToAccountKey,
                    currency, currencyAmount, endDate, generate, key),
                "Can't update recurring income record");
    }
    tx.storeSequence(lastUpdateSeq);
    return tx.commit();
}

bool RecurringIncomeSync::deleteRecurringIncomeInternal(int key, int lastUpdateSeq) {
    return RecurringWrites::deleteRow(kIncome, key, lastUpdateSeq, "Can't delete recurring income record");
}
