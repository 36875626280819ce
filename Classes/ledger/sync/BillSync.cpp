/*
 * Writes bills to the Bill table and turns each local change into an operation that other devices
 * can apply. A local entry hands WriteRules two steps, the SQL change and the building of its
 * operation; a process method reads the same fields back from a received operation, maps its
 * references to local keys and ends in the same Internal method. Add, update and delete therefore
 * have one SQL path each, told apart by lastUpdateSeq. Each path commits its own WriteTransaction
 * and then marks the reminders stale, while the paying helpers only add a statement to a
 * transaction the caller holds.
 */
#include "Classes/ledger/sync/BillSync.h"

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/DeviceKeys.h"
#include "Classes/ledger/core/HomeSection.h"
#include "Classes/ledger/core/RecordRows.h"
#include "Classes/ledger/sync/RecordLinks.h"
#include "Classes/ledger/sync/SyncOperation.h"
#include "Classes/ledger/sync/SyncPayload.h"
#include "Classes/ledger/sync/WriteRules.h"
#include "Classes/ledger/sync/WriteTransaction.h"
#include "Platform/foundation/Sql.h"

using fnd::sql;

namespace {

// Who a bill is paid to: an account for a transfer bill, else a payee.
ReplicatedTable payeeTable(int billType) { return billType != 0 ? ReplicatedTable::Account : ReplicatedTable::Payee; }
// Has to branch on the same test as payeeTable: the sender picks the field name and the table from
// billType, and the receiver picks both again from the billType it reads. With billType 1, key 5
// goes out as an "account" reference into Account; with 0 it goes out as "payee" into Payee.
const char* payeeReference(int billType) { return billType != 0 ? "account" : "payee"; }

// Shared by AddBill and UpdateBill so both carry the same fields. The names written here are the
// ones ReceivedBill reads, so a field renamed or added on one side needs the same change on the
// other. The recurring schedule is left out because only an addition sends it.
SyncOperation withBillFields(SyncOperation op, int payee, double amount, const std::string& currency,
                             const std::string& currencyAmount, const std::string& dueDate, int billType, int catKey,
                             int subCatKey, int payFromAccountKey, const std::string& notesText,
                             const std::string& timeStamp) {
    op.setInt("billType", billType);
    WriteRules::addReference(op, payeeReference(billType), payeeTable(billType), payee);
    op.setReal("amount", amount).setText("currency", currency).setText("currencyAmount", currencyAmount);
    op.setText("dueDate", dueDate);
    WriteRules::addReference(op, "category", ReplicatedTable::Category, catKey);
    WriteRules::addReference(op, "subcategory", ReplicatedTable::SubCategory, subCatKey);
    WriteRules::addReference(op, "payAccount", ReplicatedTable::Account, payFromAccountKey);
    op.setText("notesText", notesText).setText("timeStamp", timeStamp);
    return op;
}

// The fields an addition and an update of a received bill share, with the references mapped to
// this device's keys.
struct ReceivedBill {
    // Members are initialised in the order they are declared, whatever the order of the
    // initialiser list. billType has to stay ahead of payee, which uses it to choose the field
    // name, and amount ahead of currencyAmount, which falls back on it.
    int billType;
    SyncPayload::Reference payee;
    SyncPayload::Amount amount;
    std::string currency;
    SyncPayload::Amount currencyAmount;
    std::string dueDate;
    SyncPayload::Reference category;
    SyncPayload::Reference subcategory;
    SyncPayload::Reference payAccount;
    std::string notesText;
    std::string timeStamp;

    // Only reads from the payload and decides nothing: the caller still has to ask p.accept()
    // before using the values. A missing currency becomes this device's home currency and a
    // missing currencyAmount takes the amount, so an operation with just amount 12.5 gives 12.5
    // for both.
    explicit ReceivedBill(SyncPayload& p)
        : billType(p.integer("billType")),
          payee(p.reference(payeeReference(billType))),
          amount(p.amount("amount")),
          currency(p.optionalText("currency", BVAppSettings::getNativeCurrency())),
          currencyAmount(p.optionalAmount("currencyAmount", amount)),
          dueDate(p.date("dueDate")),
          category(p.reference("category")),
          subcategory(p.reference("subcategory")),
          payAccount(p.reference("payAccount")),
          notesText(p.optionalText("notesText")),
          timeStamp(p.optionalText("timeStamp")) {}

    // The key look-ups are methods rather than fields, so they run when the Internal call is put
    // together, after the payload has been accepted.
    int payeeKey() const { return WriteRules::localKey(payeeTable(billType), payee); }
    int catKey() const { return WriteRules::localKey(ReplicatedTable::Category, category); }
    int subCatKey() const { return WriteRules::localKey(ReplicatedTable::SubCategory, subcategory); }
    int payFromAccountKey() const { return WriteRules::localKey(ReplicatedTable::Account, payAccount); }
};

// Called only once commit has succeeded, so a refused or failed write leaves the reminders as they
// were.
void rebuildReminders() {
    StaleData stale;
    stale.billReminders = true;
    WriteRules::clearStale(stale);
}

}  // namespace

// ---- Origin-pair look-ups ----

std::optional<Bill> BillSync::getBillWithDeviceIdKey(int deviceIdKey, int deviceKey) {
    // The column list and the row reader both come from RecordRows and have to agree on columns
    // and order.
    const std::string select = std::string("SELECT ") + RecordRows::kBillColumns + " FROM Bill";
    const auto row = WriteRules::rowWithOrigin(select.c_str(), deviceIdKey, deviceKey);
    if (!row) return std::nullopt;
    return RecordRows::bill(*row);
}

std::string BillSync::getDeviceIdForBillWithKey(int key) {
    return WriteRules::deviceIdForKey(ReplicatedTable::Bill, key);
}

int BillSync::getDeviceKeyForBillWithKey(int key) { return WriteRules::deviceKeyForKey(ReplicatedTable::Bill, key); }

int BillSync::getBillKeyWithDeviceId(const std::string& deviceId, int deviceKey) {
    return WriteRules::localKeyWithDeviceId(ReplicatedTable::Bill, deviceId, deviceKey);
}

std::string BillSync::getDeviceNameForBillWithKey(int key) {
    return WriteRules::deviceNameForKey(ReplicatedTable::Bill, key);
}

// ---- Local entries ----

int BillSync::addBill(int payee, double amount, const std::string& currency, const std::string& currencyAmount,
                      int recurringKey, const std::string& dueDate, int billType, int catKey, int subCatKey,
                      int payFromAccountKey, const std::string& notesText, bool needTrans) {
    // Taken once and captured by both steps, so the stored row and the operation carry the same
    // time.
    const std::string timeStamp = WriteRules::timeStamp();
    const int key = WriteRules::localChange(
        [&] {
            // The -1 before timeStamp is the deviceKey, the one after it the lastUpdateSeq; both
            // are plain ints, so swapping arguments here would still compile.
            return addBillInternal(payee, amount, currency, currencyAmount, recurringKey, dueDate, billType,
                                   WriteRules::thisDeviceIdKey(), -1, timeStamp, -1, catKey, subCatKey,
                                   payFromAccountKey, notesText, needTrans);
        },
        [&](int newKey) {
            // Built in the second step because it needs the key that the insert returns.
            SyncOperation op = withBillFields(WriteRules::operationOnNewRow("AddBill", newKey), payee, amount, currency,
                                              currencyAmount, dueDate, billType, catKey, subCatKey, payFromAccountKey,
                                              notesText, timeStamp);
            // Ties the bill to its recurring entry on the receiving side, where processAddBill
            // reads it with readSchedule. updateBill sends no schedule, as an update leaves
            // recurringKey alone.
            WriteRules::addSchedule(op, ReplicatedTable::RecurringBill, recurringKey);
            return op;
        });
    if (key && needTrans) WriteRules::refreshHome({HomeSectionBills});
    return key;
}

bool BillSync::updateBill(const Bill& bill, int payee, double amount, const std::string& currency,
                          const std::string& currencyAmount, const std::string& dueDate, int billType, int catKey,
                          int subCatKey, int payFromAccountKey, const std::string& notesText) {
    const std::string timeStamp = WriteRules::timeStamp();
    // The flag given to the second step is ignored, since the bill's key is known beforehand. The
    // home section is passed along here, whereas addBill refreshes it itself because that depends
    // on needTrans.
    return WriteRules::localChange(
        [&] {
            return updateBillInternal(bill, payee, amount, currency, currencyAmount, dueDate, billType, catKey,
                                      subCatKey, payFromAccountKey, notesText, timeStamp, -1);
        },
        [&](bool) {
            return withBillFields(WriteRules::operationOnRow("UpdateBill", ReplicatedTable::Bill, bill.key), payee,
                                  amount, currency, currencyAmount, dueDate, billType, catKey, subCatKey,
                                  payFromAccountKey, notesText, timeStamp);
        },
        {HomeSectionBills});
}

bool BillSync::deleteBill(const Bill& bill) {
    // The operation is an argument, so it is built before localDelete can run the deletion, while
    // the Bill row still exists.
    return WriteRules::localDelete(WriteRules::operationOnRow("DeleteBill", ReplicatedTable::Bill, bill.key),
                                   [&] { return deleteBillInternal(bill, -1); }, {HomeSectionBills});
}

// ---- Apply entries ----

void BillSync::processAddBill(const ReceivedOperation& operation, int lastUpdateSeq) {
    SyncPayload p(operation, lastUpdateSeq);
    std::string deviceId = p.identifier("deviceId");
    int deviceKey = p.integer("deviceKey");
    ReceivedBill in(p);
    const WriteRules::ReceivedSchedule schedule = WriteRules::readSchedule(p, ReplicatedTable::RecurringBill);
    // All fields are read before this check, and nothing is mapped or written until it passes.
    if (!p.accept()) return;
    // The sender's deviceId is needed as well, to find the recurring entry the schedule refers to.
    const int recurringKey = WriteRules::scheduleKey(ReplicatedTable::RecurringBill, schedule, deviceId);
    addBillInternal(in.payeeKey(), in.amount.value, in.currency, in.currencyAmount.text, recurringKey, in.dueDate,
                    in.billType, DeviceKeys::getDeviceIdKey(deviceId), deviceKey, in.timeStamp, lastUpdateSeq,
                    in.catKey(), in.subCatKey(), in.payFromAccountKey(), in.notesText, true);
}

void BillSync::processUpdateBill(const ReceivedOperation& operation, int lastUpdateSeq) {
    SyncPayload p(operation, lastUpdateSeq);
    std::optional<Bill> bill = p.record(&getBillWithDeviceIdKey);
    ReceivedBill in(p);
    // Tests the bill too, because the look-up by origin pair can come back empty and *bill is used
    // below.
    if (!p.accept() || !bill) return;
    updateBillInternal(*bill, in.payeeKey(), in.amount.value, in.currency, in.currencyAmount.text, in.dueDate,
                       in.billType, in.catKey(), in.subCatKey(), in.payFromAccountKey(), in.notesText, in.timeStamp,
                       lastUpdateSeq);
}

void BillSync::processDeleteBill(const ReceivedOperation& operation, int lastUpdateSeq) {
    SyncPayload p(operation, lastUpdateSeq);
    std::optional<Bill> bill = p.record(&getBillWithDeviceIdKey);
    if (!p.accept() || !bill) return;
    deleteBillInternal(*bill, lastUpdateSeq);
}

// ---- Internal ----

int BillSync::addBillInternal(int payee, double amount, const std::string& currency, const std::string& currencyAmount,
                              int recurringKey, const std::string& dueDate, int billType, int deviceIdKey,
                              int deviceKey, const std::string& timeStamp, int lastUpdateSeq, int catKey, int subCatKey,
                              int payFromAccountKey, const std::string& notesText, bool needTrans) {
    // Checked before the transaction is opened, so a refusal has nothing to undo. currencyAmount
    // is turned into a number only for this test; the row stores the text.
    if (!WriteRules::amountsWithinReach("Couldn't create bill", {amount, WriteRules::amountFromText(currencyAmount)}))
        return 0;
    WriteTransaction tx(needTrans);
    const WriteTransaction::NewRow row = tx.newRow(ReplicatedTable::Bill, deviceKey);
    // A new bill starts unpaid, with paid 'N' and expenseKey 0 written as literals. These sixth
    // and seventh columns take no argument, so deviceIdKey follows dueDate in the list below.
    // SQLite's date() and datetime() give NULL for text they can't read as a date.
    const int key =
        tx.insert(sql("INSERT INTO Bill(key, deviceKey, payeeKey, amount, dueDate, paid, expenseKey, deviceIdKey, "
                      "timeStamp, billType, currency, currencyAmount, recurringKey, catKey, subCatKey, "
                      "fromAccountKey, notes) VALUES(%@, %d, %d, %f, date(%@), 'N', 0, %d, datetime(%@), %d, "
                      "%@, %@, %d, %d, %d, %d, %@);",
                      row.keySql(), row.deviceKey, payee, amount, dueDate, deviceIdKey, timeStamp, billType, currency,
                      currencyAmount, recurringKey, catKey, subCatKey, payFromAccountKey, notesText),
                  "Couldn't create bill");
    // Stored in the same transaction as the row, so the sequence can't advance without the change
    // it stands for.
    tx.storeSequence(lastUpdateSeq);
    if (!tx.commit()) return 0;
    rebuildReminders();
    return key;
}

bool BillSync::updateBillInternal(const Bill& bill, int payee, double amount, const std::string& currency,
                                  const std::string& currencyAmount, const std::string& dueDate, int billType,
                                  int catKey, int subCatKey, int payFromAccountKey, const std::string& notesText,
                                  const std::string& timeStamp, int lastUpdateSeq) {
    if (!WriteRules::amountsWithinReach("Couldn't update bill", {amount, WriteRules::amountFromText(currencyAmount)}))
        return false;
    WriteTransaction tx;
    // Leaves out paid, expenseKey and recurringKey, so payment and schedule survive an edit, and
    // also deviceKey and deviceIdKey, so later operations still find the bill by its origin pair.
    tx.exec(sql("UPDATE Bill SET payeeKey = %d, amount = %f, dueDate = date(%@), timeStamp = datetime(%@), billType = "
                "%d, currency = %@, currencyAmount = %@, catKey = %d, subCatKey = %d, fromAccountKey = %d, notes = %@ "
                "WHERE key = %d",
                payee, amount, dueDate, timeStamp, billType, currency, currencyAmount, catKey, subCatKey,
                payFromAccountKey, notesText, bill.key),
            "Couldn't update bill");
    tx.storeSequence(lastUpdateSeq);
    if (!tx.commit()) return false;
    rebuildReminders();
    return true;
}

bool BillSync::deleteBillInternal(const Bill& bill, int lastUpdateSeq) {
    WriteTransaction tx;
    // Links to the bill are released in the same transaction as the delete, so a failed commit
    // undoes both.
    RecordLinks::release(tx, ReplicatedTable::Bill, bill.key);
    tx.exec(sql("DELETE FROM Bill where key = %d", bill.key), "Can't delete the Bill record");
    tx.storeSequence(lastUpdateSeq);
    if (!tx.commit("Couldn't commit transaction")) return false;
    rebuildReminders();
    return true;
}

// ---- Paying ----

void BillSync::markPaid(WriteTransaction& tx, int billKey, int entryKey) {
    if (billKey < 1) return;
    // Parameters bind in the order of the question marks, so entryKey comes before billKey: entry
    // 42 paying bill 7 sets expenseKey 42 on row 7. Committing is left to the caller that owns tx.
    tx.execWith("UPDATE Bill SET paid = 'Y', expenseKey = ? WHERE key = ?;", "Couldn't mark bill as paid", entryKey,
                billKey);
}

void BillSync::markUnpaid(WriteTransaction& tx, int billKey) {
    if (billKey < 1) return;
    // Puts back the same paid and expenseKey values that addBillInternal gives a new bill.
    tx.execWith("UPDATE Bill SET paid = 'N', expenseKey = 0 WHERE key = ?;", "Can't mark bill as unpaid", billKey);
}
