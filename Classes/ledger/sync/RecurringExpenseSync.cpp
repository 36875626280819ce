/*
 * Adds, changes and deletes recurring expenses, both for entries made on this device and for
 * operations received from another. A local entry runs an Internal method and then, from its
 * result, builds the operation that carries the change to other devices; a delete builds the
 * operation first. A received operation goes the opposite way: its payload is read and accepted,
 * its references become local keys, and the same Internal methods write the row. Both paths thus
 * share one set of checks and SQL. Local calls pass -1 as lastUpdateSeq where received ones pass
 * their own number, which is stored in the same transaction as an add or update.
 */
#include "Classes/ledger/sync/RecurringExpenseSync.h"

#include "Classes/ledger/core/DeviceKeys.h"
#include "Classes/ledger/sync/RecurringWrites.h"
#include "Classes/ledger/sync/SyncOperation.h"
#include "Classes/ledger/sync/SyncPayload.h"
#include "Classes/ledger/sync/WriteRules.h"
#include "Classes/ledger/sync/WriteTransaction.h"

namespace {

// Passed to the shared RecurringWrites helpers so that they work on this table and use its own
// name for the frequency, which is also the column name in the SQL below.
constexpr RecurringKind kExpense{ReplicatedTable::RecurringExpense, "timesAYear", true};

// Builds the part of the payload that add and update have in common. readReceivedExpense is its
// counterpart, so a field added, renamed or dropped here must change there too. The operation is
// taken by value and handed back, which lets callers wrap a freshly made one.
SyncOperation withRecurringExpenseFields(SyncOperation op, int subCatKey, const RecurringValues& values, int payFrom,
                                         int payee, bool withModulus) {
    RecurringWrites::putReference(op, "subcategory", ReplicatedTable::SubCategory, subCatKey);
    RecurringWrites::putValues(op, kExpense, values, withModulus);
    RecurringWrites::putReference(op, "payFrom", ReplicatedTable::Account, payFrom);
    RecurringWrites::putReference(op, "payee", ReplicatedTable::Payee, payee);
    return op;
}

// The fields of a received add or update, the references still as origin pairs.
struct ReceivedRecurringExpense {
    // These stay unresolved until the payload is accepted; the apply entries then call localKey on
    // each, because a key from the sending device means nothing in this database.
    ReferencePair subcategory, payFrom, payee;
    RecurringValues values;
};

// withModulus must agree with what the sender used for the same operation: false for an add, true
// for an update.
ReceivedRecurringExpense readReceivedExpense(SyncPayload& p, bool withModulus) {
    ReceivedRecurringExpense e;
    e.subcategory = RecurringWrites::readReference(p, "subcategory");
    e.values = RecurringWrites::readValues(p, kExpense, withModulus);
    e.payFrom = RecurringWrites::readReference(p, "payFrom");
    e.payee = RecurringWrites::readReference(p, "payee");
    return e;
}

// The category always follows the subcategory.
long long categoryOf(WriteTransaction& tx, int subCatKey) {
    // Runs on the caller's transaction, so the category read here belongs to the same unit of work
    // as the row that stores it.
    return tx.queryIntWith("SELECT catKey FROM SubCategory WHERE key = ?;", "Couldn't get catKey", subCatKey);
}

}  // namespace

// ---- Origin-pair look-ups ----

std::string RecurringExpenseSync::getDeviceIdForRecurringExpenseWithKey(int key) {
    return WriteRules::deviceIdForKey(ReplicatedTable::RecurringExpense, key);
}

int RecurringExpenseSync::getDeviceKeyForRecurringExpenseWithKey(int key) {
    return WriteRules::deviceKeyForKey(ReplicatedTable::RecurringExpense, key);
}

// The reverse of the other look-ups here: from an origin pair to the key the row has on this
// device.
int RecurringExpenseSync::getRecurringExpenseKeyWithDeviceId(const std::string& deviceId, int deviceKey) {
    return WriteRules::localKeyWithDeviceId(ReplicatedTable::RecurringExpense, deviceId, deviceKey);
}

std::string RecurringExpenseSync::getDeviceNameForRecurringExpenseWithKey(int key) {
    return WriteRules::deviceNameForKey(ReplicatedTable::RecurringExpense, key);
}

// ---- Local entries ----

int RecurringExpenseSync::addRecurringExpense(int subCatKey, const std::string& amount, const std::string& currency,
                                              const std::string& currencyAmount, int timesAYear,
                                              const std::string& nextGenDate, const std::string& endDate,
                                              bool generateNow, int payFrom, int payee) {
    // The first lambda writes the row; the key it returns goes to the second, which needs it to
    // describe the new row to other devices.
    return WriteRules::localChange(
        [&] {
            // The two -1 are deviceKey and lastUpdateSeq: a row born here has no key from another
            // device and no received sequence number.
            return addRecurringExpenseInternal(subCatKey, amount, currency, currencyAmount, timesAYear, nextGenDate,
                                               endDate, generateNow, payFrom, payee, WriteRules::thisDeviceIdKey(), -1,
                                               -1);
        },
        [&](int key) {
            // The braces fill RecurringValues by position, so swapping two neighbouring strings
            // would still compile. The final 0 is the modulus, the same value the INSERT writes
            // for a new row.
            return withRecurringExpenseFields(
                WriteRules::operationOnNewRow("AddRecurringExpense", key), subCatKey,
                {amount, currency, currencyAmount, nextGenDate, endDate, generateNow, timesAYear, 0}, payFrom, payee,
                false);
        });
}

bool RecurringExpenseSync::updateRecurringExpense(const RecurringExpense& recurringExpense, int subCatKey,
                                                  const std::string& amount, const std::string& currency,
                                                  const std::string& currencyAmount, int timesAYear,
                                                  const std::string& nextGenDate, const std::string& endDate,
                                                  bool generateNow, int modulus, int payFrom, int payee, bool needTrans,
                                                  const std::string& passedDate) {
    return WriteRules::localChange(
        [&] {
            // noteMade runs only if the update succeeded and passedDate is given. For a person's
            // edit, with passedDate empty, the result is that of the update alone.
            return updateRecurringExpenseInternal(recurringExpense.key, subCatKey, amount, currency, currencyAmount,
                                                  timesAYear, nextGenDate, endDate, generateNow, modulus, payFrom,
                                                  payee, -1, needTrans) &&
                   (passedDate.empty() ||
                    RecurringWrites::noteMade(kExpense, recurringExpense.key, passedDate, needTrans));
        },
        [&](bool) {
            SyncOperation op = withRecurringExpenseFields(
                WriteRules::operationOnRow("UpdateRecurringExpense", ReplicatedTable::RecurringExpense,
                                           recurringExpense.key),
                subCatKey, {amount, currency, currencyAmount, nextGenDate, endDate, generateNow, timesAYear, modulus},
                payFrom, payee, true);
            // The operation carries the full set of fields even when passedDate is given; it is
            // the receiver that then ignores them and just moves its schedule on.
            RecurringWrites::putProgress(op, kExpense, recurringExpense.key, passedDate);
            return op;
        });
}

bool RecurringExpenseSync::deleteRecurringExpense(const RecurringExpense& recurringExpense) {
    // The operation is an argument, so it is built before localDelete can run the lambda, while
    // the row can still be looked up.
    return WriteRules::localDelete(
        WriteRules::operationOnRow("DeleteRecurringExpense", ReplicatedTable::RecurringExpense, recurringExpense.key),
        [&] { return deleteRecurringExpenseInternal(recurringExpense.key, -1); });
}

// ---- Apply entries ----

void RecurringExpenseSync::processAddRecurringExpense(const ReceivedOperation& operation, int lastUpdateSeq) {
    SyncPayload p(operation, lastUpdateSeq);
    std::string deviceId = p.identifier("deviceId");
    int deviceKey = p.integer("deviceKey");
    ReceivedRecurringExpense e = readReceivedExpense(p, false);
    // Every field is read before this test, and no reference is resolved or row written until it
    // passes.
    if (!p.accept()) return;
    const RecurringValues& v = e.values;
    // The sender's deviceId and deviceKey are stored with the new row, which lets later updates
    // and deletes from other devices find it by that pair. The modulus is not passed, since a new
    // row starts at 0.
    addRecurringExpenseInternal(e.subcategory.localKey(ReplicatedTable::SubCategory), v.amount, v.currency,
                                v.currencyAmount, v.frequency, v.nextGenDate, v.endDate, v.generateNow,
                                e.payFrom.localKey(ReplicatedTable::Account), e.payee.localKey(ReplicatedTable::Payee),
                                DeviceKeys::getDeviceIdKey(deviceId), deviceKey, lastUpdateSeq);
}

void RecurringExpenseSync::processUpdateRecurringExpense(const ReceivedOperation& operation, int lastUpdateSeq) {
    SyncPayload p(operation, lastUpdateSeq);
    ReceivedRecurringExpense e = readReceivedExpense(p, true);
    const ScheduleProgress progress = RecurringWrites::readProgress(p);
    const int key = RecurringWrites::acceptedRowKey(p, kExpense);
    if (key == 0) return;
    // With a passedDate such as "2024-03-31", moveOn gets that day and the other received fields
    // are dropped, so an amount changed on this device is not overwritten by the generation. With
    // none, the operation is an edit and rewrites the columns below.
    if (!progress.passedDate.empty()) {
        RecurringWrites::moveOn(kExpense, key, progress.passedDate, lastUpdateSeq);
        return;
    }
    const RecurringValues& v = e.values;
    updateRecurringExpenseInternal(key, e.subcategory.localKey(ReplicatedTable::SubCategory), v.amount, v.currency,
                                   v.currencyAmount, v.frequency, v.nextGenDate, v.endDate, v.generateNow, v.modulus,
                                   e.payFrom.localKey(ReplicatedTable::Account),
                                   e.payee.localKey(ReplicatedTable::Payee), lastUpdateSeq, true, progress);
}

void RecurringExpenseSync::processDeleteRecurringExpense(const ReceivedOperation& operation, int lastUpdateSeq) {
    SyncPayload p(operation, lastUpdateSeq);
    const int key = RecurringWrites::acceptedRowKey(p, kExpense);
    // A key of 0 means there is no row to act on, so the operation ends without a write.
    if (key != 0) deleteRecurringExpenseInternal(key, lastUpdateSeq);
}

// ---- Internal ----

int RecurringExpenseSync::addRecurringExpenseInternal(int subCatKey, const std::string& amount,
                                                      const std::string& currency, const std::string& currencyAmount,
                                                      int timesAYear, const std::string& nextGenDate,
                                                      const std::string& endDate, bool generateNow, int payFrom,
                                                      int payee, int deviceIdKey, int deviceKey, int lastUpdateSeq) {
    const std::string message = "Couldn't add recurring expense";
    // Dates and amount are checked before the transaction opens, so refused input returns 0 with
    // nothing written.
    if (!RecurringWrites::scheduleDatesAllowed(message, nextGenDate, endDate)) return 0;
    const auto amountSql = RecurringWrites::amountNumber(amount, message);
    if (!amountSql) return 0;
    WriteTransaction tx;
    // One date fills both nextGenDate and startDate: a schedule first due on 2024-01-31 also
    // starts there, and later updates can move the next date to 2024-02-29 while the start keeps
    // the 31st. In the INSERT, the first placeholder is the key, supplied by insertRowWith; the
    // arguments listed begin with deviceKey as the second. ?3 is used twice, for the subcategory
    // and its category look-up, and the plain placeholders after it continue from 4, so the
    // argument order must follow.
    const auto firstDate = WriteRules::sqlDate(nextGenDate);
    // The subcategory's category is looked up by the INSERT itself (0 when it has none).
    const int key = tx.insertRowWith(
        ReplicatedTable::RecurringExpense,
        "INSERT INTO RecurringExpense (key, deviceKey, subCatKey, catKey, amount, timesAYear, nextGenDate, endDate, "
        "generateNow, modulus, payFrom, payee, deviceIdKey, currency, currencyAmount, startDate) VALUES(?, ?, ?3, "
        "coalesce((SELECT catKey FROM SubCategory WHERE key = ?3), 0), ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?);",
        "Couldn't add recurring expense", deviceKey, subCatKey, WriteStatement::Number{amountSql->str()}, timesAYear,
        firstDate, WriteRules::sqlDate(endDate), RecurringWrites::flag(generateNow), payFrom, payee, deviceIdKey,
        currency, currencyAmount, firstDate);
    tx.storeSequence(lastUpdateSeq);
    // The key is given out only after a successful commit, so callers can take 0 as a failed add.
    return tx.commit() ? key : 0;
}

bool RecurringExpenseSync::updateRecurringExpenseInternal(
    int key, int subCatKey, const std::string& amount, const std::string& currency, const std::string& currencyAmount,
    int timesAYear, const std::string& nextGenDate, const std::string& endDate, bool generateNow, int modulus,
    int payFrom, int payee, int lastUpdateSeq, bool needTrans, const ScheduleProgress& received) {
    const std::string message = "Can't update recurring expense record";
    if (!RecurringWrites::scheduleDatesAllowed(message, nextGenDate, endDate)) return false;
    const auto amountSql = RecurringWrites::amountNumber(amount, message);
    if (!amountSql) return false;
    WriteTransaction tx(needTrans);
    // Looked up again on each update, so moving an expense to a subcategory of another category
    // changes both columns together.
    const long long catKey = categoryOf(tx, subCatKey);
    // Must come before the UPDATE, which overwrites the stored schedule that the new dates are
    // compared with. It judges the next date as passed in, before any skipping.
    const ScheduleStart start =
        RecurringWrites::scheduleStart(tx, kExpense, key, nextGenDate, timesAYear, modulus, received.startDate);
    // A working copy, because skipUnseen may move the date on. If the writer of a received edit
    // had seen two occurrences made and this device has made three, the third must not come round
    // again. The UPDATE therefore stores next rather than nextGenDate.
    std::string next = nextGenDate;
    RecurringWrites::skipUnseen(tx, kExpense, key, received.seenMadeCount, start.startDate, timesAYear, next, modulus);
    // deviceKey and deviceIdKey are left out of the SET list on purpose of identity: the origin
    // pair stays with the row, so other devices' operations still find it after an edit.
    tx.execWith(
        "UPDATE RecurringExpense SET catKey=?, subCatKey=?, amount = ?, timesAYear=?, nextGenDate=date(?), "
        "endDate=date(?), generateNow=?, modulus=?, payFrom=?, payee=?, currency=?, currencyAmount=?, "
        "startDate=date(?) WHERE key = ?;",
        "Can't update recurring expense record", catKey, subCatKey, WriteStatement::Number{amountSql->str()},
        timesAYear, next, endDate, RecurringWrites::flag(generateNow), modulus, payFrom, payee, currency,
        currencyAmount, start.startDate, key);
    tx.storeSequence(lastUpdateSeq);
    return tx.commit();
}

bool RecurringExpenseSync::deleteRecurringExpenseInternal(int key, int lastUpdateSeq) {
    return RecurringWrites::deleteRow(kExpense, key, lastUpdateSeq, "Can't delete recurring expense record");
}
