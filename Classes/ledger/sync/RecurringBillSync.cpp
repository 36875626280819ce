/*
 * Adds, changes and deletes RecurringBill rows for local entries and received operations. Both
 * routes share the Internal methods, except that a received update which only reports a passed
 * date goes to RecurringWrites::moveOn. Keys differ between devices, so an operation names the
 * creditor, category, subcategory and pay account by origin pairs: the local side writes them with
 * putReference, and the apply side turns them into local keys once the payload is accepted. What
 * the schedule kinds have in common (values, progress, dates, deletion) is left to
 * RecurringWrites, which is told the kind by kBill.
 */
#include "Classes/ledger/sync/RecurringBillSync.h"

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

// Tells the shared RecurringWrites code which table and which column it works on. The value it
// calls frequency is the recurringIndex of this table.
constexpr RecurringKind kBill{ReplicatedTable::RecurringBill, "recurringIndex", false};

// A bill of type 0 is owed to a payee; any other type to an account.
ReplicatedTable creditorTable(int billType) {
    return billType == 0 ? ReplicatedTable::Payee : ReplicatedTable::Account;
}
// Must divide the types exactly as creditorTable does. The prefix picks the fields in the
// operation and the table is where their key is looked up, so a mismatch would search for an
// account's pair among the payees.
const char* creditorPrefix(int billType) { return billType == 0 ? "payee" : "account"; }

// Filled by position, and several neighbouring members are plain ints, so two swapped keys would
// still compile. notesText is a reference: a BillFields must not outlive the string it was given,
// which holds for the callbacks below as they use it at once.
struct BillFields {
    int payeeOrAccountKey;
    int billType;
    RecurringValues values;
    int catKey, subCatKey, payFromAccountKey;
    const std::string& notesText;
};

// Has to stay in step with readReceivedBill, which reads the same names. The add passes false for
// withModulus and the update true, on both sides.
SyncOperation withRecurringBillFields(SyncOperation op, const BillFields& bill, bool withModulus) {
    op.setInt("billType", bill.billType);
    RecurringWrites::putReference(op, creditorPrefix(bill.billType), creditorTable(bill.billType),
                                  bill.payeeOrAccountKey);
    RecurringWrites::putValues(op, kBill, bill.values, withModulus);
    RecurringWrites::putReference(op, "category", ReplicatedTable::Category, bill.catKey);
    RecurringWrites::putReference(op, "subcategory", ReplicatedTable::SubCategory, bill.subCatKey);
    RecurringWrites::putReference(op, "payAccount", ReplicatedTable::Account, bill.payFromAccountKey);
    op.setText("notesText", bill.notesText);
    return op;
}

// The fields of a received add or update, the references still as origin pairs.
struct ReceivedRecurringBill {
    // The references stay unresolved so that the whole payload can be read and accepted first;
    // localKey is called on them only afterwards.
    int billType = 0;
    ReferencePair creditor, category, subcategory, payAccount;
    RecurringValues values;
    std::string notesText;
};

ReceivedRecurringBill readReceivedBill(SyncPayload& p, bool withModulus) {
    ReceivedRecurringBill b;
    // Has to be read before the creditor, whose field names depend on it: type 0 reads the "payee"
    // reference, any other type the "account" one.
    b.billType = p.integer("billType");
    b.creditor = RecurringWrites::readReference(p, creditorPrefix(b.billType));
    b.values = RecurringWrites::readValues(p, kBill, withModulus);
    b.category = RecurringWrites::readReference(p, "category");
    b.subcategory = RecurringWrites::readReference(p, "subcategory");
    b.payAccount = RecurringWrites::readReference(p, "payAccount");
    b.notesText = p.text("notesText");
    return b;
}

}  // namespace

// ---- Origin-pair look-ups ----

std::optional<RecurringBill> RecurringBillSync::getRecurringBillWithDeviceIdKey(int deviceIdKey, int deviceKey) {
    // The column list comes from RecordRows, as does the function that turns the row into a
    // RecurringBill, so the two can keep the same order. The string is a named local because the
    // call takes a pointer into it.
    const std::string select = std::string("SELECT ") + RecordRows::kRecurringBillColumns + " FROM RecurringBill";
    const auto row = WriteRules::rowWithOrigin(select.c_str(), deviceIdKey, deviceKey);
    if (!row) return std::nullopt;
    return RecordRows::recurringBill(*row);
}

std::string RecurringBillSync::getDeviceNameForRecurringBillWithKey(int key) {
    return WriteRules::deviceNameForKey(ReplicatedTable::RecurringBill, key);
}

std::string RecurringBillSync::getDeviceIdForRecurringBillWithKey(int key) {
    return WriteRules::deviceIdForKey(ReplicatedTable::RecurringBill, key);
}

int RecurringBillSync::getDeviceKeyForRecurringBillWithKey(int key) {
    return WriteRules::deviceKeyForKey(ReplicatedTable::RecurringBill, key);
}

// Goes the other way from the look-ups above: from an origin pair to the key the row has on this
// device.
int RecurringBillSync::getRecurringBillKeyWithDeviceId(const std::string& deviceId, int deviceKey) {
    return WriteRules::localKeyWithDeviceId(ReplicatedTable::RecurringBill, deviceId, deviceKey);
}

// ---- Local entries ----

int RecurringBillSync::addRecurringBill(int payeeOrAccountKey, const std::string& amount, const std::string& currency,
                                        const std::string& currencyAmount, const std::string& nextGenDate,
                                        const std::string& endDate, bool generateNow, int billType, int recurringIndex,
                                        int catKey, int subCatKey, int payFromAccountKey,
                                        const std::string& notesText) {
    // The row is written first and the operation built from its new key. The -1 after
    // thisDeviceIdKey() is the device key, and the last -1 marks a local change with no sequence.
    return WriteRules::localChange(
        [&] {
            return addRecurringBillInternal(payeeOrAccountKey, amount, currency, currencyAmount, nextGenDate, endDate,
                                            generateNow, billType, recurringIndex, WriteRules::thisDeviceIdKey(), -1,
                                            catKey, subCatKey, payFromAccountKey, notesText, -1);
        },
        [&](int key) {
            // The final 0 among the values is the modulus. It equals what the INSERT writes for a
            // new row, and the operation is built with withModulus false.
            const BillFields bill{
                payeeOrAccountKey,
                billType,
                {amount, currency, currencyAmount, nextGenDate, endDate, generateNow, recurringIndex, 0},
                catKey,
                subCatKey,
                payFromAccountKey,
                notesText};
            return withRecurringBillFields(WriteRules::operationOnNewRow("AddRecurringBill", key), bill, false);
        });
}

bool RecurringBillSync::updateRecurringBill(const RecurringBill& recurringBill, int payeeOrAccountKey,
                                            const std::string& amount, const std::string& currency,
                                            const std::string& currencyAmount, const std::string& nextGenDate,
                                            const std::string& endDate, bool generateNow, int billType,
                                            int recurringIndex, int modulus, int catKey, int subCatKey,
                                            int payFromAccountKey, const std::string& notesText, bool needTrans,
                                            const std::string& passedDate) {
    return WriteRules::localChange(
        [&] {
            // noteMade runs only if the update succeeded and a passed date was given, and its
            // failure makes the whole change answer false. needTrans goes to both, so the two
            // writes are handled alike.
            return updateRecurringBillInternal(recurringBill, payeeOrAccountKey, amount, currency, currencyAmount,
                                               nextGenDate, endDate, generateNow, billType, recurringIndex, modulus,
                                               catKey, subCatKey, payFromAccountKey, notesText, -1, needTrans) &&
                   (passedDate.empty() || RecurringWrites::noteMade(kBill, recurringBill.key, passedDate, needTrans));
        },
        [&](bool) {
            const BillFields bill{
                payeeOrAccountKey,
                billType,
                {amount, currency, currencyAmount, nextGenDate, endDate, generateNow, recurringIndex, modulus},
                catKey,
                subCatKey,
                payFromAccountKey,
                notesText};
            SyncOperation op = withRecurringBillFields(
                WriteRules::operationOnRow("UpdateRecurringBill", ReplicatedTable::RecurringBill, recurringBill.key),
                bill, true);
            // Added to updates only. A passed date sent here makes the receiving device take the
            // moveOn branch of processUpdateRecurringBill instead of writing the fields.
            RecurringWrites::putProgress(op, kBill, recurringBill.key, passedDate);
            return op;
        });
}

bool RecurringBillSync::deleteRecurringBill(const RecurringBill& recurringBill) {
    // As an argument, the operation is complete before the callback deletes the row it has to
    // name.
    return WriteRules::localDelete(
        WriteRules::operationOnRow("DeleteRecurringBill", ReplicatedTable::RecurringBill, recurringBill.key),
        [&] { return deleteRecurringBillInternal(recurringBill, -1); });
}

// ---- Apply entries ----

void RecurringBillSync::processAddRecurringBill(const ReceivedOperation& operation, int lastUpdateSeq) {
    SyncPayload p(operation, lastUpdateSeq);
    std::string deviceId = p.identifier("deviceId");
    int deviceKey = p.integer("deviceKey");
    ReceivedRecurringBill b = readReceivedBill(p, false);
    // Below this point the pairs are resolved and the row is written; a payload that is not
    // accepted causes neither.
    if (!p.accept()) return;
    const RecurringValues& v = b.values;
    // Each pair is looked up in the table it belongs to, the creditor's chosen by billType: with
    // type 0 the pair is sought among the payees, with type 1 among the accounts. The resulting
    // keys are this device's own and may differ from the sender's.
    addRecurringBillInternal(
        b.creditor.localKey(creditorTable(b.billType)), v.amount, v.currency, v.currencyAmount, v.nextGenDate,
        v.endDate, v.generateNow, b.billType, v.frequency, DeviceKeys::getDeviceIdKey(deviceId), deviceKey,
        b.category.localKey(ReplicatedTable::Category), b.subcategory.localKey(ReplicatedTable::SubCategory),
        b.payAccount.localKey(ReplicatedTable::Account), b.notesText, lastUpdateSeq);
}

void RecurringBillSync::processUpdateRecurringBill(const ReceivedOperation& operation, int lastUpdateSeq) {
    SyncPayload p(operation, lastUpdateSeq);
    // Empty when no recurring bill here has the operation's origin pair. The remaining fields are
    // still read before the check below, which then leaves without writing.
    std::optional<RecurringBill> bill = p.record(&getRecurringBillWithDeviceIdKey);
    ReceivedRecurringBill b = readReceivedBill(p, true);
    const ScheduleProgress progress = RecurringWrites::readProgress(p);
    if (!p.accept() || !bill) return;
    // An update with a passed date reports that the schedule moved on, so only that date is
    // applied. If the amount here is 50 and the operation says 40, this branch does not pass the
    // 40 on. moveOn receives the sequence itself because the update that would store it is not
    // reached.
    if (!progress.passedDate.empty()) {
        RecurringWrites::moveOn(kBill, bill->key, progress.passedDate, lastUpdateSeq);
        return;
    }
    const RecurringValues& v = b.values;
    // Passes the received progress along, whose start date and count of made items the update
    // uses; a local update gives none.
    updateRecurringBillInternal(
        *bill, b.creditor.localKey(creditorTable(b.billType)), v.amount, v.currency, v.currencyAmount, v.nextGenDate,
        v.endDate, v.generateNow, b.billType, v.frequency, v.modulus, b.category.localKey(ReplicatedTable::Category),
        b.subcategory.localKey(ReplicatedTable::SubCategory), b.payAccount.localKey(ReplicatedTable::Account),
        b.notesText, lastUpdateSeq, true, progress);
}

void RecurringBillSync::processDeleteRecurringBill(const ReceivedOperation& operation, int lastUpdateSeq) {
    SyncPayload p(operation, lastUpdateSeq);
    std::optional<RecurringBill> bill = p.record(&getRecurringBillWithDeviceIdKey);
    if (!p.accept() || !bill) return;
    deleteRecurringBillInternal(*bill, lastUpdateSeq);
}

// ---- Internal ----

int RecurringBillSync::addRecurringBillInternal(int payeeOrAccountKey, const std::string& amount,
                                                const std::string& currency, const std::string& currencyAmount,
                                                const std::string& nextGenDate, const std::string& endDate,
                                                bool generateNow, int billType, int recurringIndex, int deviceIdKey,
                                                int deviceKey, int catKey, int subCatKey, int payFromAccountKey,
                                                const std::string& notesText, int lastUpdateSeq) {
    const std::string message = "Couldn't create recurringBill";
    // Checked before the transaction opens, so refused dates write nothing and answer 0, the same
    // as a failed commit.
    if (!RecurringWrites::scheduleDatesAllowed(message, nextGenDate, endDate)) return 0;
    WriteTransaction tx;
    // The statement takes the device key from this row and not from the parameter, which is -1 for
    // a local add.
    const WriteTransaction::NewRow row = tx.newRow(ReplicatedTable::RecurringBill, deviceKey);
    // nextGenDate is given twice, the second time for startDate: a new schedule starts on its
    // first date. One first due on 2024-01-31 therefore stores that day in both columns, and later
    // updates move nextGenDate while startDate is worked out by scheduleStart. The modulus is a
    // literal 0 in the statement, so the values after recurringIndex go on with currency.
    const int key = tx.insert(
        sql("INSERT INTO RecurringBill(key, deviceKey, payeeOrAccountKey, amount, nextGenDate, endDate, generateNow, "
            "deviceIdKey, "
            "billType, recurringIndex, modulus, currency, currencyAmount, catKey, subCatKey, fromAccountKey, notes, "
            "startDate) VALUES(%@, %d, %d, %@, date(%@), date(%@), %@, %d, %d, %d, 0, %@, %@, %d, %d, %d, %@, "
            "date(%@));",
            row.keySql(), row.deviceKey, payeeOrAccountKey, amount, nextGenDate, endDate,
            RecurringWrites::flag(generateNow), deviceIdKey, billType, recurringIndex, currency, currencyAmount, catKey,
            subCatKey, payFromAccountKey, notesText, nextGenDate),
        "Couldn't create recurringBill");
    // Part of the same transaction as the insert: if the commit fails, neither the row nor the
    // sequence remains.
    tx.storeSequence(lastUpdateSeq);
    return tx.commit() ? key : 0;
}

bool RecurringBillSync::updateRecurringBillInternal(
    const RecurringBill& recurringBill, int payeeOrAccountKey, const std::string& amount, const std::string& currency,
    const std::string& currencyAmount, const std::string& nextGenDate, const std::string& endDate, bool generateNow,
    int billType, int recurringIndex, int modulus, int catKey, int subCatKey, int payFromAccountKey,
    const std::string& notesText, int lastUpdateSeq, bool needTrans, const ScheduleProgress& received) {
    const std::string message = "Couldn't update recurringBill";
    // Refused dates leave before the transaction is opened, and the stored schedule stays as it
    // was.
    if (!RecurringWrites::scheduleDatesAllowed(message, nextGenDate, endDate)) return false;
    WriteTransaction tx(needTrans);
    const int key = recurringBill.key;
    // Asked inside the transaction and before the UPDATE, while the row still holds the schedule
    // as it stood. A received start date is passed in as well; the one to store comes back in
    // start.
    const ScheduleStart start =
        RecurringWrites::scheduleStart(tx, kBill, key, nextGenDate, recurringIndex, modulus, received.startDate);
    // A copy, because skipUnseen may move the date on and the parameter is const. The UPDATE must
    // write next: writing nextGenDate would lose that step.
    std::string next = nextGenDate;
    RecurringWrites::skipUnseen(tx, kBill, key, received.seenMadeCount, start.startDate, recurringIndex, next, modulus);
    // Runs last because it stores what the two calls above settled, the start date and the next
    // date. deviceKey and deviceIdKey are not among the columns set, so the row keeps its origin
    // pair and later operations still find it.
    tx.exec(
        sql("UPDATE RecurringBill SET payeeOrAccountKey = %d, amount = %@, nextGenDate = date(%@), "
            "endDate=date(%@), generateNow=%@, billType = %d,  recurringIndex = %d, modulus = %d, currency = %@, "
            "currencyAmount = %@, catKey = %d, subCatKey = %d, fromAccountKey = %d, notes = %@, "
            "startDate = date(%@) WHERE key = %d",
            payeeOrAccountKey, amount, next, endDate, RecurringWrites::flag(generateNow), billType, recurringIndex,
            modulus, currency, currencyAmount, catKey, subCatKey, payFromAccountKey, notesText, start.startDate, key),
        "Couldn't update recurringBill");
    // Stored before the commit, so a schedule is never saved without the number of the operation
    // that changed it.
    tx.storeSequence(lastUpdateSeq);
    return tx.commit();
}

bool RecurringBillSync::deleteRecurringBillInternal(const RecurringBill& recurringBill, int lastUpdateSeq) {
    // The sequence goes to deleteRow, so there is no transaction or storeSequence here as in the
    // add and the update.
    return RecurringWrites::deleteRow(kBill, recurringBill.key, lastUpdateSeq, "Can't delete the RecurringBill record");
}
