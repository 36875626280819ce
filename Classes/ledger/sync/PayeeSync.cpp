/*
 * Adds, changes and deletes Payee rows, both for entries made on this device and for operations
 * received from others. The two routes meet in the Internal methods, so a change runs the same SQL
 * wherever it was made. A local entry passes -1 as the sequence and gives WriteRules the operation
 * that describes the change; an apply entry reads its fields through SyncPayload and passes the
 * operation's number on. Devices recognise a payee by its origin pair (deviceIdKey, deviceKey),
 * and the local key is used only inside this device's own tables.
 */
#include "Classes/ledger/sync/PayeeSync.h"

#include "Classes/ledger/core/DeviceKeys.h"
#include "Classes/ledger/sync/RecordLinks.h"
#include "Classes/ledger/sync/RemovedRecords.h"
#include "Classes/ledger/sync/SyncOperation.h"
#include "Classes/ledger/sync/SyncPayload.h"
#include "Classes/ledger/sync/WriteRules.h"
#include "Classes/ledger/sync/WriteTransaction.h"

namespace {

// Shared by the add and the update, so both write the same five field names. processAddPayee and
// processUpdatePayee read them back by these names: a name changed here has to change in both.
SyncOperation withPayeeFields(SyncOperation op, const std::string& payeeName, const std::string& accountNumber,
                              const std::string& phoneNumber, const std::string& webURL,
                              const std::string& notesString) {
    op.setText("payeeName", payeeName).setText("accountNumber", accountNumber).setText("phoneNumber", phoneNumber);
    op.setText("webURL", webURL).setText("notesString", notesString);
    return op;
}

}  // namespace

// ---- Origin-pair look-ups ----

std::optional<Payee> PayeeSync::getPayeeWithDeviceIdKey(int deviceIdKey, int deviceKey) {
    // The SELECT has no condition, because the origin pair is handed over separately. The column
    // numbers read below follow this list's order.
    const auto row =
        WriteRules::rowWithOrigin("SELECT key, name, accountNum, phoneNum, webURL FROM Payee", deviceIdKey, deviceKey);
    if (!row) return std::nullopt;
    Payee payee;
    payee.key = row->columnInt(0);
    payee.name = row->columnText(1);
    payee.accountNumber = row->columnText(2);
    payee.phoneNumber = row->columnText(3);
    payee.webURL = row->columnText(4);
    return payee;
}

std::string PayeeSync::getDeviceIdForPayeeWithKey(int key) {
    return WriteRules::deviceIdForKey(ReplicatedTable::Payee, key);
}

int PayeeSync::getDeviceKeyForPayeeWithKey(int key) { return WriteRules::deviceKeyForKey(ReplicatedTable::Payee, key); }

// The inverse of the two look-ups above: from an origin pair, with the device given by its id, to
// the local key.
int PayeeSync::getPayeeKeyWithDeviceId(const std::string& deviceId, int deviceKey) {
    return WriteRules::localKeyWithDeviceId(ReplicatedTable::Payee, deviceId, deviceKey);
}

// ---- Local entries ----

int PayeeSync::addPayee(const std::string& payeeName, const std::string& accountNumber, const std::string& phoneNumber,
                        const std::string& webURL, const std::string& notesString) {
    // The first callback writes the row and the second builds the operation from the key it
    // returned, since the row has no key to name before the insert.
    return WriteRules::localChange(
        [&] {
            return addPayeeInternal(payeeName, accountNumber, phoneNumber, webURL, notesString,
                                    WriteRules::thisDeviceIdKey(), -1, -1);
        },
        [&](int key) {
            return withPayeeFields(WriteRules::operationOnNewRow("AddPayee", key), payeeName, accountNumber,
                                   phoneNumber, webURL, notesString);
        });
}

bool PayeeSync::updatePayee(const Payee& payee, const std::string& payeeName, const std::string& accountNumber,
                            const std::string& phoneNumber, const std::string& webURL, const std::string& notesString) {
    return WriteRules::localChange(
        [&] { return updatePayeeInternal(payee, payeeName, accountNumber, phoneNumber, webURL, notesString, -1); },
        [&](bool) {
            // Only payee.key identifies the row; the operation carries the new texts from the
            // arguments, not the old ones held in payee.
            return withPayeeFields(WriteRules::operationOnRow("UpdatePayee", ReplicatedTable::Payee, payee.key),
                                   payeeName, accountNumber, phoneNumber, webURL, notesString);
        });
}

bool PayeeSync::deletePayee(const Payee& payee) {
    // The operation is an argument, so it is built before localDelete runs the callback, while the
    // payee's row is still there to be looked up.
    return WriteRules::localDelete(WriteRules::operationOnRow("DeletePayee", ReplicatedTable::Payee, payee.key),
                                   [&] { return deletePayeeInternal(payee, -1); });
}

// ---- Apply entries ----

void PayeeSync::processAddPayee(const ReceivedOperation& operation, int lastUpdateSeq) {
    SyncPayload p(operation, lastUpdateSeq);
    std::string deviceId = p.identifier("deviceId");
    int deviceKey = p.integer("deviceKey");
    std::string name = p.text("payeeName");
    std::string accountNumber = p.text("accountNumber");
    std::string phoneNumber = p.text("phoneNumber");
    std::string webURL = p.text("webURL");
    std::string notes = p.optionalText("notesString");
    // Asked once, after the last field is read and before the device id is turned into its key, so
    // a refused payload gets no further than this.
    if (!p.accept()) return;
    addPayeeInternal(name, accountNumber, phoneNumber, webURL, notes, DeviceKeys::getDeviceIdKey(deviceId), deviceKey,
                     lastUpdateSeq);
}

void PayeeSync::processUpdatePayee(const ReceivedOperation& operation, int lastUpdateSeq) {
    SyncPayload p(operation, lastUpdateSeq);
    // The operation names the payee by its origin pair, which the look-up passed here turns into
    // the local row. It stays empty when this device has no such payee, and the update then writes
    // nothing.
    std::optional<Payee> payee = p.record(&getPayeeWithDeviceIdKey);
    std::string name = p.text("payeeName");
    std::string accountNumber = p.text("accountNumber");
    std::string phoneNumber = p.text("phoneNumber");
    std::string webURL = p.text("webURL");
    std::string notes = p.optionalText("notesString");
    if (!p.accept() || !payee) return;
    updatePayeeInternal(*payee, name, accountNumber, phoneNumber, webURL, notes, lastUpdateSeq);
}

void PayeeSync::processDeletePayee(const ReceivedOperation& operation, int lastUpdateSeq) {
    SyncPayload p(operation, lastUpdateSeq);
    std::optional<Payee> payee = p.record(&getPayeeWithDeviceIdKey);
    if (!p.accept() || !payee) return;
    deletePayeeInternal(*payee, lastUpdateSeq);
}

// ---- Internal ----

int PayeeSync::addPayeeInternal(const std::string& payeeName, const std::string& accountNumber,
                                const std::string& phoneNumber, const std::string& webURL,
                                const std::string& notesString, int deviceIdKey, int deviceKey, int lastUpdateSeq) {
    WriteTransaction tx;
    // Eight placeholders but seven values: insertRowWith supplies the key for the first, and the
    // values after the message follow in column order.
    const int key = tx.insertRowWith(
        ReplicatedTable::Payee,
        "INSERT INTO Payee(key, deviceKey, name, accountNum, phoneNum, webURL, deviceIdKey, "
        "notes) VALUES(?, ?, ?, ?, ?, ?, ?, ?);",
        "Couldn't add payee", deviceKey, payeeName, accountNumber, phoneNumber, webURL, deviceIdKey, notesString);
    // Stored in the row's own transaction, so the row and the number of the operation that wrote
    // it are committed together or not at all.
    tx.storeSequence(lastUpdateSeq);
    return tx.commit() ? key : 0;
}

bool PayeeSync::updatePayeeInternal(const Payee& payee, const std::string& payeeName, const std::string& accountNumber,
                                    const std::string& phoneNumber, const std::string& webURL,
                                    const std::string& notesString, int lastUpdateSeq) {
    WriteTransaction tx;
    // Writes all five columns, so a caller that changes one must pass the other four as they
    // stand. Of payee itself only the key is used.
    tx.execWith("UPDATE Payee SET name=?, accountNum = ?, phoneNum = ?, webURL = ?, notes=? WHERE key = ?;",
                "Couldn't update payee", payeeName, accountNumber, phoneNumber, webURL, notesString, payee.key);
    tx.storeSequence(lastUpdateSeq);
    return tx.commit();
}

bool PayeeSync::deletePayeeInternal(const Payee& payee, int lastUpdateSeq) {
    WriteTransaction tx;
    // Comes before the DELETE below, while the row still exists. keepWhatGoesWith likewise runs
    // before the bills and recurring bills are deleted.
    RemovedRecords::keep(tx, ReplicatedTable::Payee, payee.key);
    tx.execWith("DELETE FROM Payee where key = ?", "Can't delete the payee record", payee.key);
    RemovedRecords::keepWhatGoesWith(tx, ReplicatedTable::Payee, payee.key);
    // Its entries keep no bill link either, as earlier versions leave them; then nothing else names it
    // or its bills, which go with it.
    tx.execWith("UPDATE Expense SET payeeKey = 0, billKey = 0 WHERE payeeKey = ?", "Can't update the expense records",
                payee.key);
    // Must come before the two deletes below. It finds the rows that name this payee's bills
    // through subqueries on Bill and RecurringBill: once bill 12 is deleted, the subquery no
    // longer yields 12, and a transfer with billKey 12 would go on naming it.
    RecordLinks::release(tx, ReplicatedTable::Payee, payee.key);
    // The condition on billType is needed because the column holds an account's key for the other
    // type. Without it, deleting payee 5 would also delete the bills paid to account 5.
    tx.execWith("DELETE FROM Bill WHERE billType = 0 and payeeKey = ?", "Can't delete the payee record", payee.key);
    tx.execWith("DELETE FROM RecurringBill WHERE billType = 0 and payeeOrAccountKey = ?",
                "Can't delete the payee record", payee.key);
    tx.storeSequence(lastUpdateSeq);
    // Nothing is marked stale unless the commit succeeded, since a failed delete leaves the bills
    // in place. Bill reminders are included because bills may have gone with the payee.
    if (!tx.commit("Couldn't commit transaction")) return false;
    StaleData stale;
    stale.billReminders = true;
    WriteRules::clearStale(stale);
    return true;
}
