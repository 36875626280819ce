/*
 * Writes recurring transfer changes to the RecurringTransfer table, for local edits and for
 * operations received from other devices. Local entries run an Internal method through WriteRules
 * and describe the result as a SyncOperation; apply entries decode an operation, turn its account
 * references into local keys and call the same Internal methods. A received schedule move is the
 * exception and goes straight to RecurringWrites::moveOn. Unlike recurring income, an update here
 * takes its modulus from the caller, so the modulus travels with update operations but not with
 * adds.
 */
#include "Classes/ledger/sync/RecurringTransferSync.h"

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

// Selects the RecurringTransfer table in the RecurringWrites helpers. Writing and reading a
// payload must both use it, or they could disagree about the fields.
constexpr RecurringKind kTransfer{ReplicatedTable::RecurringTransfer, "timesAYear", true};

// The caller's withModulus has to match the flag that the receiving method gives to readValues:
// false for an add, true for an update. The names "fromAccount" and "toAccount" are read back
// under the same spelling, and swapping them would reverse the transfer on other devices.
SyncOperation withRecurringTransferFields(SyncOperation op, const std::string& name, int fromAccountKey,
                                          int toAccountKey, const RecurringValues& values, bool withModulus) {
    op.setText("name", name);
    RecurringWrites::putReference(op, "fromAccount", ReplicatedTable::Account, fromAccountKey);
    RecurringWrites::putReference(op, "toAccount", ReplicatedTable::Account, toAccountKey);
    RecurringWrites::putValues(op, kTransfer, values, withModulus);
    return op;
}

}  // namespace

// ---- Origin-pair look-ups ----

std::optional<RecurringTransfer> RecurringTransferSync::getRecurringTransferWithDeviceIdKey(int deviceIdKey,
                                                                                            int deviceKey) {
    const std::string select =
        std::string("SELECT ") + RecordRows::kRecurringTransferColumns + " FROM RecurringTransfer";
    // The origin pair is passed apart from the statement, which ends after the table name. Without
    // a matching row the answer is nullopt, which processUpdateRecurringTransfer treats as nothing
    // to update.
    const auto row = WriteRules::rowWithOrigin(select.c_str(), deviceIdKey, deviceKey);
    if (!row) return std::nullopt;
    return RecordRows::recurringTransfer(*row);
}

// Returns the device half of the row's origin pair; the deviceKey half comes from the next method.
std::string RecurringTransferSync::getDeviceIdForRecurringTransferWithKey(int key) {
    return WriteRules::deviceIdForKey(ReplicatedTable::RecurringTransfer, key);
}

int RecurringTransferSync::getDeviceKeyForRecurringTransferWithKey(int key) {
    return WriteRules::deviceKeyForKey(ReplicatedTable::RecurringTransfer, key);
}

// Turns an origin pair back into this database's own key, which can differ from the deviceKey in
// the pair.
int RecurringTransferSync::getRecurringTransferKeyWithDeviceId(const std::string& deviceId, int deviceKey) {
    return WriteRules::localKeyWithDeviceId(ReplicatedTable::RecurringTransfer, deviceId, deviceKey);
}

// ---- Local entries ----

int RecurringTransferSync::addRecurringTransfer(const std::string& name, int fromAccountKey, int toAccountKey,
                                                const std::string& amount, const std::string& currency,
                                                const std::string& currencyAmount, int timesAYear,
                                                const std::string& nextGenDate, const std::string& endDate,
                                                bool generateNow) {
    return WriteRules::localChange(
        [&] {
            // The new row is recorded as originating on this device. The two -1 values stand for a
            // deviceKey taken from the row's own key and for a change without a received sequence
            // number.
            return addRecurringTransferInternal(name, fromAccountKey, toAccountKey, amount, currency, currencyAmount,
                                                timesAYear, nextGenDate, endDate, generateNow,
                                                WriteRules::thisDeviceIdKey(), -1, -1);
        },
        [&](int key) {
            // Runs with the key of the inserted row. The braces fill RecurringValues by position,
            // ending in modulus 0; with withModulus false that 0 is not sent, and the receiver's
            // insert writes 0 itself.
            return withRecurringTransferFields(
                WriteRules::operationOnNewRow("AddRecurringTransfer", key), name, fromAccountKey, toAccountKey,
                {amount, currency, currencyAmount, nextGenDate, endDate, generateNow, timesAYear, 0}, false);
        });
}

bool RecurringTransferSync::updateRecurringTransfer(const RecurringTransfer& recurringTransfer, const std::string& name,
                                                    int fromAccountKey, int toAccountKey, const std::string& amount,
                                                    const std::string& currency, const std::string& currencyAmount,
                                                    int timesAYear, const std::string& nextGenDate,
                                                    const std::string& endDate, bool generateNow, int modulus,
                                                    bool needTrans, const std::string& passedDate) {
    return WriteRules::localChange(
        [&] {
            // The && chain stops at the first failure: an occurrence is noted as made only after
            // the definition was updated, and an empty passedDate skips that step and counts as
            // success.
            return updateRecurringTransferInternal(recurringTransfer, name, fromAccountKey, toAccountKey, amount,
                                                   currency, currencyAmount, timesAYear, nextGenDate, endDate,
                                                   generateNow, modulus, -1, needTrans) &&
                   (passedDate.empty() ||
                    RecurringWrites::noteMade(kTransfer, recurringTransfer.key, passedDate, needTrans));
        },
        [&](bool) {
            // The modulus is sent even when the local update kept the stored one, because each
            // receiver decides by its own row whether the schedule changed.
            SyncOperation op = withRecurringTransferFields(
                WriteRules::operationOnRow("UpdateRecurringTransfer", ReplicatedTable::RecurringTransfer,
                                           recurringTransfer.key),
                name, fromAccountKey, toAccountKey,
                {amount, currency, currencyAmount, nextGenDate, endDate, generateNow, timesAYear, modulus}, true);
            // Added after the row update and noteMade have run, so the progress is put together
            // from the state they left behind. With a passedDate, receivers apply the move alone
            // and none of the fields set above.
            RecurringWrites::putProgress(op, kTransfer, recurringTransfer.key, passedDate);
            return op;
        });
}

bool RecurringTransferSync::deleteRecurringTransfer(const RecurringTransfer& recurringTransfer) {
    // operationOnRow is evaluated before localDelete is entered, so the row can still be looked
    // up. Moving it into the lambda after the deletion would lose that.
    return WriteRules::localDelete(
        WriteRules::operationOnRow("DeleteRecurringTransfer", ReplicatedTable::RecurringTransfer,
                                   recurringTransfer.key),
        [&] { return deleteRecurringTransferInternal(recurringTransfer.key, -1); });
}

// ---- Apply entries ----

void RecurringTransferSync::processAddRecurringTransfer(const ReceivedOperation& operation, int lastUpdateSeq) {
    SyncPayload p(operation, lastUpdateSeq);
    std::string deviceId = p.identifier("deviceId");
    int deviceKey = p.integer("deviceKey");
    std::string name = p.text("name");
    ReferencePair from = RecurringWrites::readReference(p, "fromAccount");
    ReferencePair to = RecurringWrites::readReference(p, "toAccount");
    RecurringValues v = RecurringWrites::readValues(p, kTransfer, false);
    // Reading comes first and accept decides on the whole payload. Account keys and the device id
    // are resolved only after it agrees, so a refused operation goes no further.
    if (!p.accept()) return;
    // Each reference is resolved against this device's Account table, so the stored keys can
    // differ from the sender's. The sender's origin pair is kept with the row, which is how later
    // operations find it.
    addRecurringTransferInternal(name, from.localKey(ReplicatedTable::Account), to.localKey(ReplicatedTable::Account),
                                 v.amount, v.currency, v.currencyAmount, v.frequency, v.nextGenDate, v.endDate,
                                 v.generateNow, DeviceKeys::getDeviceIdKey(deviceId), deviceKey, lastUpdateSeq);
}

void RecurringTransferSync::processUpdateRecurringTransfer(const ReceivedOperation& operation, int lastUpdateSeq) {
    SyncPayload p(operation, lastUpdateSeq);
    std::optional<RecurringTransfer> transfer = p.record(&getRecurringTransferWithDeviceIdKey);
    std::string name = p.text("name");
    ReferencePair from = RecurringWrites::readReference(p, "fromAccount");
    ReferencePair to = RecurringWrites::readReference(p, "toAccount");
    RecurringValues v = RecurringWrites::readValues(p, kTransfer, true);
    const ScheduleProgress progress = RecurringWrites::readProgress(p);
    // Both conditions are needed: the payload must be accepted, and the transfer must exist here,
    // since it is dereferenced below.
    if (!p.accept() || !transfer) return;
    // The sender only made an occurrence. Applying the full update instead would put the sender's
    // accounts and amount over edits made here in the meantime.
    if (!progress.passedDate.empty()) {
        RecurringWrites::moveOn(kTransfer, transfer->key, progress.passedDate, lastUpdateSeq);
        return;
    }
    // The record passed is this device's current row, so the schedule test in the Internal method
    // is made against local values. The progress goes along so that occurrences unknown to the
    // writer are kept.
    updateRecurringTransferInternal(*transfer, name, from.localKey(ReplicatedTable::Account),
                                    to.localKey(ReplicatedTable::Account), v.amount, v.currency, v.currencyAmount,
                                    v.frequency, v.nextGenDate, v.endDate, v.generateNow, v.modulus, lastUpdateSeq,
                                    true, progress);
}

void RecurringTransferSync::processDeleteRecurringTransfer(const ReceivedOperation& operation, int lastUpdateSeq) {
    SyncPayload p(operation, lastUpdateSeq);
    const int key = RecurringWrites::acceptedRowKey(p, kTransfer);
    // A 0 from acceptedRowKey leaves the table and the stored sequence untouched by this method.
    if (key != 0) deleteRecurringTransferInternal(key, lastUpdateSeq);
}

// ---- Internal ----

int RecurringTransferSync::addRecurringTransferInternal(const std::string& name, int fromAccountKey, int toAccountKey,
                                                        const std::string& amount, const std::string& currency,
                                                        const std::string& currencyAmount, int timesAYear,
                                                        const std::string& nextGenDate, const std::string& endDate,
                                                        bool generateNow, int deviceIdKey, int deviceKey,
                                                        int lastUpdateSeq) {
    const std::string message = "Couldn't add recurring transfer";
    // Either check can refuse the input before a transaction exists; the 0 returned is the same
    // answer as for a failed commit.
    if (!RecurringWrites::scheduleDatesAllowed(message, nextGenDate, endDate)) return 0;
    const auto amountSql = RecurringWrites::amountNumber(amount, message);
    if (!amountSql) return 0;
    WriteTransaction tx;
    const WriteTransaction::NewRow row = tx.newRow(ReplicatedTable::RecurringTransfer, deviceKey);
    // The startDate column stands last here, so nextGenDate appears once in the middle of the
    // arguments and once at the end. Both columns begin at the same day, for example 2024-06-15,
    // and only later updates let them part.
    const int key = tx.insert(
        sql("INSERT INTO RecurringTransfer (key, deviceKey, name, fromAccount, toAccount, amount, timesAYear, "
            "nextGenDate, endDate, "
            "generateNow, modulus, deviceIdKey, currency, currencyAmount, startDate) VALUES (%@, %d, %@, %d, %d, %@, "
            "%d, "
            "date(%@), date(%@), %@, 0, %d, %@, %@, date(%@));",
            row.keySql(), row.deviceKey, name, fromAccountKey, toAccountKey, *amountSql, timesAYear, nextGenDate,
            endDate, RecurringWrites::flag(generateNow), deviceIdKey, currency, currencyAmount, nextGenDate),
        "Couldn't add recurring transfer");
    tx.storeSequence(lastUpdateSeq);
    // The key counts only once the commit succeeded; otherwise the caller gets 0 even though an
    // insert was tried.
    return tx.commit() ? key : 0;
}

bool RecurringTransferSync::updateRecurringTransferInternal(
    const RecurringTransfer& recurringTransfer, const std::string& name, int fromAccountKey, int toAccountKey,
    const std::string& amount, const std::string& currency, const std::string& currencyAmount, int timesAYear,
    const std::string& nextGenDate, const std::string& endDate, bool generateNow, int modulus, int lastUpdateSeq,
    bool needTrans, const ScheduleProgress& received) {
    const std::string message = "Can't update recurring transfer record";
    if (!RecurringWrites::scheduleDatesAllowed(message, nextGenDate, endDate)) return false;
    const auto amountSql = RecurringWrites::amountNumber(amount, message);
    if (!amountSql) return false;
    WriteTransaction tx(needTrans);
    const int key = recurringTransfer.key;
    const char* generate = RecurringWrites::flag(generateNow);
    // Either difference is enough to rewrite the schedule. Going from 12 to 4 times a year with
    // the same next date takes the else branch, while a change of accounts alone stays here, where
    // the modulus argument is not stored.
    if (nextGenDate == recurringTransfer.nextGenDate && timesAYear == recurringTransfer.timesAYear) {
        tx.exec(sql("UPDATE RecurringTransfer SET name = %@, amount = %@, fromAccount = %d, toAccount = %d, currency = "
                    "%@, currencyAmount = %@, endDate=date(%@), generateNow=%@ WHERE key = %d",
                    name, *amountSql, fromAccountKey, toAccountKey, currency, currencyAmount, endDate, generate, key),
                "Can't update recurring transfer record");
    } else {
        // Given the caller's modulus, where income passes 0, and only startDate is used from the
        // result. For a local edit received is a default ScheduleProgress, so no other writer's
        // start date is involved.
        const ScheduleStart start =
            RecurringWrites::scheduleStart(tx, kTransfer, key, nextGenDate, timesAYear, modulus, received.startDate);
        std::string next = nextGenDate;
        // Works on the copy in next and on the modulus parameter, and the UPDATE below stores both
        // as they stand afterwards. It has to come before that statement, or a received edit could
        // set the schedule back to an occurrence already made here.
        RecurringWrites::skipUnseen(tx, kTransfer, key, received.seenMadeCount, start.startDate, timesAYear, next,
                                    modulus);
        tx.exec(sql("UPDATE RecurringTransfer SET name = %@, amount = %@, fromAccount = %d, toAccount = %d, "
                    "timesAYear = %d, nextGenDate = date(%@), modulus = %d, currency = %@, currencyAmount = %@, "
                    "endDate=date(%@), generateNow=%@, startDate = date(%@) WHERE key = %d",
                    name, *amountSql, fromAccountKey, toAccountKey, timesAYear, next, modulus, currency, currencyAmount,
                    endDate, generate, start.startDate, key),
                "Can't update recurring transfer record");
    }
    // Both branches reach this point, so the sequence number of a received edit is stored in the
    // same transaction whether or not the schedule changed.
    tx.storeSequence(lastUpdateSeq);
    return tx.commit();
}

bool RecurringTransferSync::deleteRecurringTransferInternal(int key, int lastUpdateSeq) {
    return RecurringWrites::deleteRow(kTransfer, key, lastUpdateSeq, "Can't delete recurring transfer record");
}
