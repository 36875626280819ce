/*
 * Keeps the Payee table and turns payee changes into operations that another device can replay. A
 * local entry runs an internal write with sequence -1 and, once that succeeds, queues an operation
 * naming the payee by its origin pair: the device that made it and the key it had there. An apply
 * entry reads such an operation, resolves the pair to a local row where one is needed, and runs
 * the same internal write with the received sequence, queuing nothing. Both paths therefore share
 * one set of SQL, and each internal write has its own transaction.
 */
#include "Classes/sync/PayeeSync.h"

#include "Classes/core/Utilities.h"
#include "Classes/sync/DbSync.h"
#include "Classes/sync/SyncOperation.h"
#include "Classes/sync/SyncPayload.h"
#include "Classes/sync/WriteRules.h"
#include "Classes/sync/WriteTransaction.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"

using fnd::sql;

namespace {

// The field names written here are the ones processAddPayee and processUpdatePayee read, so a
// renamed or added field must change on both sides.
void setPayeeFields(SyncOperation& op, const std::string& payeeName, const std::string& accountNumber,
                    const std::string& phoneNumber, const std::string& webURL, const std::string& notesString) {
    op.setText("payeeName", payeeName).setText("accountNumber", accountNumber).setText("phoneNumber", phoneNumber);
    op.setText("webURL", webURL).setText("notesString", notesString);
}

}  // namespace

// ---- Origin-pair look-ups ----

std::optional<Payee> PayeeSync::getPayeeWithDeviceIdKey(int deviceIdKey, int deviceKey) {
    // Columns are read by position below, so the SELECT list and the indexes must stay in step.
    // The notes column is not selected, so a payee from here carries no notes from the table.
    fnd::SqlStatement statement(
        Utilities::theDateBase(),
        sql("SELECT key, name, accountNum, phoneNum, webURL FROM Payee WHERE deviceIdKey = %d and deviceKey = %d;",
            deviceIdKey, deviceKey));
    if (!statement.step()) return std::nullopt;
    Payee payee;
    payee.key = statement.columnInt(0);
    payee.name = statement.columnText(1);
    payee.accountNumber = statement.columnText(2);
    payee.phoneNumber = statement.columnText(3);
    payee.webURL = statement.columnText(4);
    return payee;
}

std::string PayeeSync::getDeviceIdForPayeeWithKey(int key) {
    return WriteRules::deviceIdForKey(ReplicatedTable::Payee, key);
}

int PayeeSync::getDeviceKeyForPayeeWithKey(int key) { return WriteRules::deviceKeyForKey(ReplicatedTable::Payee, key); }

int PayeeSync::getPayeeKeyWithDeviceId(const std::string& deviceId, int deviceKey) {
    return WriteRules::localKeyWithDeviceId(ReplicatedTable::Payee, deviceId, deviceKey);
}

// ---- Local entries ----

int PayeeSync::addPayee(const std::string& payeeName, const std::string& accountNumber, const std::string& phoneNumber,
                        const std::string& webURL, const std::string& notesString) {
    // The first -1 asks for the new row's own key as device key; the second stands for a change
    // that came with no received sequence.
    int key = addPayeeInternal(payeeName, accountNumber, phoneNumber, webURL, notesString,
                               WriteRules::thisDeviceIdKey(), -1, -1);
    // 0 means the row was not stored, so nothing may be queued for it.
    if (key == 0) return 0;
    // A row made here has its own key as device key, so no look-up is needed: new key 12 is sent
    // as this device's 12.
    SyncOperation op("AddPayee", DbSync::getDeviceID(), key);
    setPayeeFields(op, payeeName, accountNumber, phoneNumber, webURL, notesString);
    WriteRules::queue(op);
    return key;
}

bool PayeeSync::updatePayee(const Payee& payee, const std::string& payeeName, const std::string& accountNumber,
                            const std::string& phoneNumber, const std::string& webURL, const std::string& notesString) {
    // The origin can be read after the write because an update leaves deviceIdKey and deviceKey
    // alone.
    if (!updatePayeeInternal(payee, payeeName, accountNumber, phoneNumber, webURL, notesString, -1)) return false;
    SyncOperation op("UpdatePayee", getDeviceIdForPayeeWithKey(payee.key), getDeviceKeyForPayeeWithKey(payee.key));
    setPayeeFields(op, payeeName, accountNumber, phoneNumber, webURL, notesString);
    WriteRules::queue(op);
    return true;
}

bool PayeeSync::deletePayee(const Payee& payee) {
    // The origin must be read before the delete, while the row still exists; the operation is
    // queued only if the delete commits.
    SyncOperation op("DeletePayee", getDeviceIdForPayeeWithKey(payee.key), getDeviceKeyForPayeeWithKey(payee.key));
    if (!deletePayeeInternal(payee, -1)) return false;
    WriteRules::queue(op);
    return true;
}

// ---- Apply entries ----

void PayeeSync::processAddPayee(const fnd::Value& operation, int lastUpdateSeq) {
    SyncPayload p(operation, lastUpdateSeq);
    std::string deviceId = p.identifier("deviceId");
    int deviceKey = p.integer("deviceKey");
    std::string name = p.text("payeeName");
    std::string accountNumber = p.text("accountNumber");
    std::string phoneNumber = p.text("phoneNumber");
    std::string webURL = p.text("webURL");
    std::string notes = p.optionalText("notesString");
    // Nothing is written unless the payload is accepted, so every field is read before this point.
    if (!p.accept()) return;
    // The sender's device key is kept while the local key is assigned afresh. A payee that is 12
    // on its own device may get key 30 here, with deviceKey 12, and later operations still find
    // it.
    addPayeeInternal(name, accountNumber, phoneNumber, webURL, notes, DbSync::getDeviceIdKey(deviceId), deviceKey,
                     lastUpdateSeq);
}

void PayeeSync::processUpdatePayee(const fnd::Value& operation, int lastUpdateSeq) {
    SyncPayload p(operation, lastUpdateSeq);
    std::optional<Payee> payee = p.record(&getPayeeWithDeviceIdKey);
    std::string name = p.text("payeeName");
    std::string accountNumber = p.text("accountNumber");
    std::string phoneNumber = p.text("phoneNumber");
    std::string webURL = p.text("webURL");
    std::string notes = p.optionalText("notesString");
    // An update for a payee that is not here is dropped; it does not create the row.
    if (!p.accept() || !payee) return;
    updatePayeeInternal(*payee, name, accountNumber, phoneNumber, webURL, notes, lastUpdateSeq);
}

void PayeeSync::processDeletePayee(const fnd::Value& operation, int lastUpdateSeq) {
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
    int key = tx.insert(sql("INSERT INTO Payee(name, accountNum, phoneNum, webURL, deviceIdKey, notes) "
                            "VALUES(%@, %@, %@, %@, %d, %@);",
                            payeeName, accountNumber, phoneNumber, webURL, deviceIdKey, notesString),
                        "Couldn't add payee");
    // The key is known only after the insert, hence a second statement. With new key 12, a
    // deviceKey of -1 stores 12, and a received 7 stores 7.
    tx.exec(sql("UPDATE Payee SET deviceKey = %d WHERE key = %d;", deviceKey == -1 ? key : deviceKey, key),
            "Couldn't add deviceKey in Payee");
    // Stored in the same transaction, so the row and the sequence number are committed together.
    tx.storeSequence(lastUpdateSeq);
    // The results of the single statements are not looked at here; commit's answer decides between
    // the key and 0.
    return tx.commit() ? key : 0;
}

bool PayeeSync::updatePayeeInternal(const Payee& payee, const std::string& payeeName, const std::string& accountNumber,
                                    const std::string& phoneNumber, const std::string& webURL,
                                    const std::string& notesString, int lastUpdateSeq) {
    WriteTransaction tx;
    // The origin columns are left out on purpose: changing them would cut the row off from
    // operations that name it by its pair.
    tx.exec(sql("UPDATE Payee SET name=%@, accountNum = %@, phoneNum = %@, webURL = %@, notes=%@ WHERE key = %d;",
                payeeName, accountNumber, phoneNumber, webURL, notesString, payee.key),
            "Couldn't update payee");
    tx.storeSequence(lastUpdateSeq);
    return tx.commit();
}

bool PayeeSync::deletePayeeInternal(const Payee& payee, int lastUpdateSeq) {
    WriteTransaction tx;
    tx.exec(sql("DELETE FROM Payee where key = %d", payee.key), "Can't delete the payee record");
    tx.exec(sql("DELETE FROM Bill WHERE billType = 0 and payeeKey = %d", payee.key), "Can't delete the payee record");
    // payeeOrAccountKey is matched only together with billType = 0, so a row of another billType
    // that holds the same number stays.
    tx.exec(sql("DELETE FROM RecurringBill WHERE billType = 0 and payeeOrAccountKey = %d", payee.key),
            "Can't delete the payee record");
    // Expenses outlive their payee. Their billKey is cleared too, since the payee's bills were
    // deleted just above.
    tx.exec(sql("UPDATE Expense SET payeeKey = 0, billKey = 0 WHERE payeeKey = %d;", payee.key),
            "Can't update the expense records");
    tx.exec(sql("UPDATE RecurringExpense SET payee = 0 WHERE payee = %d;", payee.key),
            "Can't update the RecurringExpense records");
    tx.storeSequence(lastUpdateSeq);
    if (!tx.commit("Couldn't commit transaction")) return false;
    // Done only after the commit, because the bills are really gone only then; a failed delete
    // leaves the reminders as they were.
    StaleData stale;
    stale.billReminders = true;
    WriteRules::clearStale(stale);
    return true;
}
