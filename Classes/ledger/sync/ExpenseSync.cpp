/*
 * Adds, changes and deletes expenses and keeps in step what hangs on them: the account movement,
 * the bill's paid mark, the budget history and the operation for the group's other devices. An
 * expense is a single row, or a master row with parts that are monthly shares or category lines;
 * its movement is stored under the key of the single row or the master. A local entry hands its
 * write and the operation describing it to WriteRules, while a received operation is decoded first
 * and its origin pairs turned into this device's keys. Both ways then meet in the same internal
 * methods, where a lastUpdateSeq of -1 means a local entry. Those methods write inside one
 * WriteTransaction and mark derived data stale after the commit.
 */
#include "Classes/ledger/sync/ExpenseSync.h"

#include <algorithm>
#include <optional>

#include "Classes/ledger/core/AccountTrans.h"
#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/DeviceIdentity.h"
#include "Classes/ledger/core/HomeSection.h"
#include "Classes/ledger/core/LedgerDate.h"
#include "Classes/ledger/core/Money.h"
#include "Classes/ledger/core/RecordRows.h"
#include "Classes/ledger/sync/BillSync.h"
#include "Classes/ledger/sync/ReconciledMarks.h"
#include "Classes/ledger/sync/RecordLinks.h"
#include "Classes/ledger/sync/RemovedRecords.h"
#include "Classes/ledger/sync/SubCategorySync.h"
#include "Classes/ledger/sync/SyncOperation.h"
#include "Classes/ledger/sync/SyncPayload.h"
#include "Classes/ledger/sync/WriteRules.h"
#include "Classes/ledger/sync/WriteStatement.h"
#include "Classes/ledger/sync/WriteTransaction.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Log.h"

namespace {

// ---- Statements ----

constexpr const char* kInsertSingle =
    "INSERT INTO Expense (key, deviceKey, date, catKey, subCatKey, amount, periods, notes, isDetailEntry, masterKey, "
    "includesReceipt, payFrom, payeeKey, billKey, deviceIdKey, timeStamp, currency, currencyAmount, recurringKey) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'Y', -1, ?, ?, ?, ?, ?, ?, ?, ?, ?);";
// A master is stored with isDetailEntry 'N', so the sums and counts below, which ask for 'Y', see
// its parts and not the whole a second time. Its masterKey is -1, as for a single row; a part is
// what carries another value there.
constexpr const char* kInsertMaster =
    "INSERT INTO Expense (key, deviceKey, date, catKey, subCatKey, amount, periods, notes, isDetailEntry, masterKey, "
    "includesReceipt, payFrom, payeeKey, billKey, deviceIdKey, timeStamp, currency, currencyAmount, "
    "isCategorySplit) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'N', -1, ?, ?, ?, ?, ?, ?, ?, ?, ?);";
// The masterKey is bound here, unlike in the other two inserts, and periods is always 1. As in
// those, the callers pass no value for the first placeholder, the key: insertRowWith supplies it,
// and the values it is given follow the column order from deviceKey on.
constexpr const char* kInsertPart =
    "INSERT INTO Expense (key, deviceKey, date, catKey, subCatKey, amount, periods, notes, isDetailEntry, masterKey, "
    "includesReceipt, payFrom, payeeKey, billKey, deviceIdKey, timeStamp, currency, currencyAmount) "
    "VALUES (?, ?, ?, ?, ?, ?, 1, ?, 'Y', ?, ?, ?, ?, ?, ?, ?, ?, ?);";
// Leaves periods, billKey, masterKey and the origin pair as they were. The text goes through
// SQLite's date() and datetime(), which give NULL for text they can't read, so the date is checked
// before this runs.
constexpr const char* kUpdate =
    "UPDATE Expense SET catKey = ?, subCatKey = ?, amount = ?, date = date(?), notes = ?, includesReceipt = ?, "
    "payFrom = ?, payeeKey = ?, timeStamp = datetime(?), currency = ?, currencyAmount = ? WHERE key = ?";
// getExpenseWithDeviceIdKey reads these columns by position, 0 to 17, so a column added in the
// middle shifts its indexes. The joins are inner ones: an expense whose category or subcategory
// matches no row is not returned.
constexpr const char* kSelectExpense =
    "SELECT E.key, E.date, E.catKey, E.subCatKey, C.name, S.name, E.amount, E.periods, E.notes, E.isDetailEntry, "
    "E.masterKey, S.icon, E.payFrom, E.payeeKey, E.billKey, E.currency, E.currencyAmount, E.includesReceipt "
    "FROM Expense E JOIN SubCategory S ON E.subCatKey = S.key JOIN Category C ON E.catKey = C.key ";

const char* expenseYesNo(bool on) { return on ? "Y" : "N"; }

// What every row of one expense shares.
struct Shared {
    // The text as given: each insert converts its row's date with sqlDate, while the movement and
    // the budget history take this text.
    std::string date;
    std::string notes;
    bool receipt = false;
    int account = 0;
    int payee = 0;
    int billKey = 0;
    int deviceIdKey = 0;
    std::string timeStamp;
    std::optional<std::string> storedTimeStamp;  // as the rows store it
};

// No account or payee is 0.
Shared shared(const std::string& date, const std::string& notes, bool receipt, int account, int payee, int billKey,
              int deviceIdKey, const std::string& timeStamp) {
    // An account of -1 becomes 0 here, and the tests for account >= 1 then skip the movement. The
    // last field starts empty and is filled on the next line.
    Shared s{date, notes, receipt, std::max(account, 0), std::max(payee, 0), billKey, deviceIdKey, timeStamp, {}};
    s.storedTimeStamp = WriteRules::sqlDateTime(timeStamp);
    return s;
}

// A row of an expense: its own values.
struct Row {
    // Months differ between the parts of a divided expense, so the date is here as well as in
    // Shared.
    std::string date;
    int catKey = 0;
    int subCatKey = 0;
    // In the home currency. The same value in the row's own currency is currencyAmount, which
    // stays text because it is stored as text.
    double amount = 0;
    std::string currency;
    std::string currencyAmount;
};

// The origin key of the i-th row written: from the received list, or the row's own key.
int deviceOriginAt(const std::vector<int>* deviceKeys, std::size_t i) { return deviceKeys ? (*deviceKeys)[i] : -1; }

// Guards the unchecked index in deviceOriginAt. The list needs one key for each row, master first:
// an expense over 3 months needs 4 keys, a split of 2 lines needs 3. A local entry has no list and
// passes.
bool originKeysFit(const std::vector<int>* deviceKeys, std::size_t rows, const std::string& message) {
    if (!deviceKeys || deviceKeys->size() == rows) return true;
    fnd::logf("%@: %d origin keys for %d rows [refused].\n", message, static_cast<int>(deviceKeys->size()),
              static_cast<int>(rows));
    return false;
}

// A part takes its date, categories and amounts from its Row and the rest from Shared. It gets no
// movement of its own; the master's covers it.
int insertPart(WriteTransaction& tx, const Shared& s, const Row& part, int masterKey, int deviceKey) {
    return tx.insertRowWith(ReplicatedTable::Expense, kInsertPart, "Couldn't add expense", deviceKey,
                            WriteRules::sqlDate(part.date), part.catKey, part.subCatKey, part.amount, s.notes,
                            masterKey, expenseYesNo(s.receipt), s.account, s.payee, s.billKey, s.deviceIdKey,
                            s.storedTimeStamp, part.currency, part.currencyAmount);
}

// periods is the number of months for a divided expense, and 1 for a category split, which is
// marked by categorySplit instead.
int insertMaster(WriteTransaction& tx, const Shared& s, const Row& master, int periods, bool categorySplit,
                 int deviceKey) {
    return tx.insertRowWith(ReplicatedTable::Expense, kInsertMaster, "Couldn't add expense", deviceKey,
                            WriteRules::sqlDate(master.date), master.catKey, master.subCatKey, master.amount, periods,
                            s.notes, expenseYesNo(s.receipt), s.account, s.payee, s.billKey, s.deviceIdKey,
                            s.storedTimeStamp, master.currency, master.currencyAmount, expenseYesNo(categorySplit));
}

// The type-1 movement of a single row or master, and the account remembered for a local change.
void addExpenseMovement(WriteTransaction& tx, const Shared& s, int key, const std::string& currency,
                        double currencyAmount, double homeAmount, int lastUpdateSeq) {
    // Without an account there is nothing to move. Otherwise the amount is first put in terms of
    // the account by entryAmountOnAccount, which gets both the entry's currency amount and its
    // home amount.
    if (s.account >= 1)
        WriteRules::addMovement(tx, TransType::Expense, s.account, key,
                                WriteRules::entryAmountOnAccount(tx, s.account, currency, currencyAmount, homeAmount),
                                s.date, "Couldn't insert AccountTrans record");
    // A received expense must not change which account this device's user used last. For a local
    // one the value is stored even when it is 0, no account.
    if (lastUpdateSeq == -1)
        tx.execWith("UPDATE Settings SET lastUsedAccount = ?;", "Couldn't set lastUsedAccount", s.account);
}

// IS NOT also matches a NULL deleteOK, which <> would pass over, and a row already at 'N' is not
// written again. deleteExpenseInternal sets 'Y' once no detail row uses the subcategory.
void markSubCategoryUsed(WriteTransaction& tx, int subCatKey) {
    tx.execWith("UPDATE SubCategory SET deleteOK = 'N' WHERE key = ? AND deleteOK IS NOT 'N';",
                "Couldn't update Category record", subCatKey);
}

// Movements are stored under the key of a single row or master, so a call with a part's key
// deletes nothing. deleteExpenseInternal relies on that.
void removeMovement(WriteTransaction& tx, int key) {
    tx.execWith("DELETE FROM AccountTrans WHERE transType = ? and transKey = ?;",
                "Could delete AccountTrans expense record", TransType::Expense, key);
}

// The account of an expense's movement, 0 when it has none.
int movementAccount(WriteTransaction& tx, int key) {
    return static_cast<int>(tx.queryIntWith("SELECT accountKey FROM AccountTrans WHERE transType = ? and transKey = ?;",
                                            "Couldn't get the account of the expense", TransType::Expense, key));
}

// After a part changed or went: the master's movement, which stays on the account it is on (a part
// may name another account), is what its remaining parts add up to, in the account's currency when
// every part is in it, else in the home currency. Answers that account, 0 when there is no movement.
int updateMasterMovement(WriteTransaction& tx, int masterKey) {
    // The account comes from the stored movement and not from the part, because the part's own
    // payFrom may name a different one.
    const int account = movementAccount(tx, masterKey);
    if (account < 1) return 0;
    // The query counts a blank or NULL currency as the home currency, and a NULL currencyAmount as
    // the home amount, so that rows without them still add up.
    const std::string home = BVAppSettings::getNativeCurrency();
    const auto sums = tx.rowsWith(
        "SELECT total(amount), total(ifnull(currencyAmount, amount)), min(ifnull(nullif(currency, ''), ?)), "
        "max(ifnull(nullif(currency, ''), ?)) FROM Expense WHERE isDetailEntry = 'Y' and masterKey = ?;",
        "Couldn't get total amount", home, home, masterKey);
    // A query of aggregates without GROUP BY gives one row even when nothing matches, so no row
    // here means that it failed. The movement then stays as it is.
    if (sums.empty()) return account;
    const double homeTotal = fnd::numberFromText(sums[0][0]);
    const double currencyTotal = fnd::numberFromText(sums[0][1]);
    const std::string& currency = sums[0][2];
    // The smallest and the largest currency text are equal exactly when the parts share one
    // currency. Parts of 10 EUR (home 11) and 20 EUR (home 22) pass 30 EUR with a home total of
    // 33; if one of them were in another currency, adding 10 and 20 would mean nothing, and the
    // home total of 33 is used.
    const double moved = sums[0][2] == sums[0][3]
                             ? WriteRules::entryAmountOnAccount(tx, account, currency, currencyTotal, homeTotal)
                             : homeTotal;
    tx.execWith("UPDATE AccountTrans SET transAmount = ? WHERE transType = ? and transKey = ?;",
                "Couldn't update newTransAmount", moved, TransType::Expense, masterKey);
    return account;
}

// Called after a successful commit, so that what is read afresh already shows the new rows. The
// lists may hold 0 and repeated keys, since callers pass old and new values without comparing
// them.
void clearWhatChanged(std::vector<int> accounts, std::vector<int> subCategories, bool bill) {
    StaleData stale;
    stale.accounts = std::move(accounts);
    stale.subCategories = std::move(subCategories);
    stale.expenseTotals = true;
    stale.billReminders = bill;
    WriteRules::clearStale(stale);
}

// ---- Operations ----

SyncOperation withExpenseFields(SyncOperation op, const std::string& expenseDateString, int catKey, int subCatKey,
                                double amount, int periods, const std::string& notesString, int payFromAccountKey,
                                int payeeKey, const std::string& currency, const std::string& currencyAmount,
                                const std::string& timeStamp) {
    op.setFlag("receiptImageNeedsSaving", false);  // the photo stays on this device
    op.setText("expenseDateString", expenseDateString);
    // Keys differ from device to device, so a reference does not travel as the plain local key;
    // the receiver finds its own key for it with localKey. The field names here must stay the same
    // as those ReceivedExpense reads.
    WriteRules::addReference(op, "category", ReplicatedTable::Category, catKey);
    WriteRules::addReference(op, "subcategory", ReplicatedTable::SubCategory, subCatKey);
    op.setReal("amount", amount).setInt("periods", periods).setText("notesString", notesString);
    WriteRules::addReference(op, "account", ReplicatedTable::Account, payFromAccountKey);
    WriteRules::addReference(op, "payee", ReplicatedTable::Payee, payeeKey);
    op.setText("currency", currency).setText("currencyAmount", currencyAmount).setText("timeStamp", timeStamp);
    return op;
}

// An operation on an existing expense names it by its origin pair.
SyncOperation operationOnExpense(const char* name, int key) {
    SyncOperation op(name);
    // Both look-ups read the expense's row, so this has to run while the row still exists.
    op.setIdentifier("deviceId", WriteRules::deviceIdForKey(ReplicatedTable::Expense, key));
    op.setInt("expenseDeviceKey", WriteRules::deviceKeyForKey(ReplicatedTable::Expense, key));
    return op;
}

// The order is part of the message: the receiver gives the first key to the single row or master
// and the following ones to the parts in turn.
fnd::Value keyList(const std::vector<int>& keys) {
    fnd::ValueList list;
    for (int key : keys) list.emplace_back(key);
    return fnd::Value(std::move(list));
}

// Called for local entries; the apply entries below do not refresh the home sections themselves.
void refreshSections(bool bill, bool account) {
    WriteRules::refreshHome({HomeSectionExpenses});
    if (bill) WriteRules::refreshHome({HomeSectionBills});
    if (account) WriteRules::refreshHome({HomeSectionAccounts});
}

// The fields an addition and a change of a received expense share, with the references still by
// their origin pairs.
struct ReceivedExpense {
    // Members are initialised in the order they are declared, not in the order of the
    // constructor's list. currencyAmount falls back on amount, so amount has to stay declared
    // above it.
    std::string date;
    SyncPayload::Reference category;
    SyncPayload::Reference subcategory;
    SyncPayload::Amount amount;
    int periods;
    std::string notes;
    SyncPayload::Reference account;
    SyncPayload::Reference payee;
    std::string currency;
    SyncPayload::Amount currencyAmount;
    std::string timeStamp;
    bool receipt;

    // Reads all the fields without stopping at a bad one; the caller asks p.accept() afterwards
    // and must do so before it uses the values. An operation without a currency is taken to be in
    // this device's home currency.
    explicit ReceivedExpense(SyncPayload& p)
        : date(p.date("expenseDateString")),
          category(p.reference("category")),
          subcategory(p.reference("subcategory")),
          amount(p.amount("amount")),
          periods(p.integer("periods")),
          notes(p.optionalText("notesString")),
          account(p.reference("account")),
          payee(p.reference("payee")),
          currency(p.optionalText("currency", BVAppSettings::getNativeCurrency())),
          currencyAmount(p.optionalAmount("currencyAmount", amount)),
          timeStamp(p.optionalText("timeStamp")),
          receipt(p.flag("receiptImageNeedsSaving")) {}

    // These look-ups wait until they are called, so that they run after the payload has been
    // accepted. A result of 0 means that this device has no such record.
    int catKey() const { return WriteRules::localKey(ReplicatedTable::Category, category); }
    int subCatKey() const { return WriteRules::localKey(ReplicatedTable::SubCategory, subcategory); }
    int accountKey() const { return WriteRules::localKey(ReplicatedTable::Account, account); }
    int payeeKey() const { return WriteRules::localKey(ReplicatedTable::Payee, payee); }
};

// A category line of a received split, checked.
std::optional<CategorySplit> receivedSplitItem(const fnd::Value& item, int lastUpdateSeq, SyncPayload& operation) {
    // A line is a dictionary of its own with its own field names, which have to match what
    // CategorySplit::proxyForJson writes on the sending side.
    SyncPayload p(item, lastUpdateSeq);
    CategorySplit split;
    const std::string categoryId = p.identifier("CategoryDeviceId");
    const int categoryKey = p.optionalInteger("CategoryDeviceKey", 0);
    const std::string subCategoryId = p.identifier("SubCategoryDeviceId");
    const int subCategoryKey = p.optionalInteger("SubCategoryDeviceKey", 0);
    split.currency = p.identifier("Currency");
    const SyncPayload::Amount native = p.amount("NativeAmount");
    split.nativeAmount = native.text;
    // A line without CurrencyAmount uses its native amount for both.
    split.currencyAmount = p.optionalAmount("CurrencyAmount", native).text;
    // Comes before the check, so that a bad line counts against the whole operation and not just
    // against this line; processAddSplitExpense asks accept() again for that reason.
    operation.adopt(p, "splitItems");
    if (!p.ok()) return std::nullopt;
    split.catKey = WriteRules::localKeyWithDeviceId(ReplicatedTable::Category, categoryId, categoryKey);
    split.subCatKey = WriteRules::localKeyWithDeviceId(ReplicatedTable::SubCategory, subCategoryId, subCategoryKey);
    return split;
}

}  // namespace

// ---- Origin-pair look-ups ----

std::optional<Expense> ExpenseSync::getExpenseWithDeviceIdKey(int deviceIdKey, int deviceKey) {
    // A deviceKey is a number given by the device that created the row, so two devices may use the
    // same one. Together with deviceIdKey it names one device's expense.
    const std::string byOrigin = std::string(kSelectExpense) + "WHERE E.deviceIdKey = ? and E.deviceKey = ?;";
    const std::string byKeyAlone = std::string(kSelectExpense) + "WHERE E.deviceKey = ?;";
    std::optional<WriteStatement> row;
    // A deviceIdKey of 0 names no device, so the search goes by deviceKey alone and takes the
    // first row found.
    if (deviceIdKey != 0)
        row.emplace(byOrigin, deviceIdKey, deviceKey);
    else
        row.emplace(byKeyAlone, deviceKey);
    if (!row->step()) return std::nullopt;
    auto& r = *row;
    Expense expense;
    expense.key = r->columnInt(0);
    expense.date = r->columnText(1);
    expense.catKey = r->columnInt(2);
    expense.subCatKey = r->columnInt(3);
    expense.catName = r->columnText(4);
    expense.subCatName = r->columnText(5);
    expense.amount = r->columnDouble(6);
    expense.periods = r->columnInt(7);
    expense.notes = r->columnText(8);
    expense.isDetailEntry = r->columnText(9) == "Y";
    // -1 for a single row or a master, else the master's key. The update and delete methods choose
    // their path by this value.
    expense.masterKey = r->columnInt(10);
    expense.icon = r->columnText(11);
    expense.payFrom = r->columnInt(12);
    expense.payeeKey = r->columnInt(13);
    expense.billKey = r->columnInt(14);
    expense.currency = RecordRows::currency(*r, 15);
    expense.currencyAmount = RecordRows::currencyAmount(*r, 16, 6);
    expense.includesReceipt = r->columnText(17) == "Y";
    return expense;
}

std::string ExpenseSync::getDeviceNameForExpenseWithKey(int key) {
    return WriteRules::deviceNameForKey(ReplicatedTable::Expense, key);
}

// ---- Local entries ----

int ExpenseSync::addUpdateExpense(const Expense* expense, const Bill* bill, bool receiptImageNeedsSaving,
                                  const std::string& expenseDateString, int catKey, int subCatKey, double amount,
                                  int periods, const std::string& notesString, int payFromAccountKey, int payeeKey,
                                  const std::string& currency, const std::string& currencyAmount, int recurringKey,
                                  bool needTrans) {
    // Taken once, so that the stored row and the operation sent to the other devices carry the
    // same time.
    const std::string timeStamp = WriteRules::timeStamp();
    if (expense) {
        // The first function makes the change and the second builds the operation that tells the
        // others. An update answers true or false; the key to return is worked out below.
        const bool changed = WriteRules::localChange(
            [&] {
                return updateExpenseInternal(*expense, receiptImageNeedsSaving, expenseDateString, catKey, subCatKey,
                                             amount, periods, notesString, payFromAccountKey, payeeKey, currency,
                                             currencyAmount, timeStamp, -1);
            },
            [&](bool) {
                SyncOperation op = withExpenseFields(operationOnExpense("UpdateExpense", expense->key),
                                                     expenseDateString, catKey, subCatKey, amount, periods, notesString,
                                                     payFromAccountKey, payeeKey, currency, currencyAmount, timeStamp);
                // A part's change leaves its master's mark as it is.
                if (expense->masterKey == -1) ReconciledMarks::addTo(op, expense->key, {TransType::Expense});
                return op;
            });
        if (!changed) return 0;
        if (needTrans) refreshSections(bill != nullptr, payFromAccountKey >= 1 || expense->payFrom >= 1);
        // A change to a part answers with its master's key, so the caller gets the key of the
        // whole expense in either case.
        return expense->masterKey == -1 ? expense->key : expense->masterKey;
    }

    // From here on the entry is new. A billKey of 0 stands for no bill.
    const int billKey = bill ? bill->key : 0;
    std::vector<int> keys;
    const int key = WriteRules::localChange(
        [&] {
            // Fills keys, which the second function then reads for the operation. With nullptr for
            // the origin keys each row uses its own key as its origin, which is why these same
            // keys can be sent as expenseDeviceKeys.
            keys = addExpenseInternal(billKey, receiptImageNeedsSaving, expenseDateString, catKey, subCatKey, amount,
                                      periods, notesString, payFromAccountKey, payeeKey, currency, currencyAmount,
                                      recurringKey, WriteRules::thisDeviceIdKey(), nullptr, timeStamp, -1, needTrans);
            return keys.empty() ? 0 : keys.front();
        },
        [&](int) {
            SyncOperation op("AddExpense");
            op.setIdentifier("deviceId", DeviceIdentity::getDeviceID()).setValue("expenseDeviceKeys", keyList(keys));
            WriteRules::addReference(op, "bill", ReplicatedTable::Bill, billKey);
            WriteRules::addSchedule(op, ReplicatedTable::RecurringExpense, recurringKey);
            return withExpenseFields(std::move(op), expenseDateString, catKey, subCatKey, amount, periods, notesString,
                                     payFromAccountKey, payeeKey, currency, currencyAmount, timeStamp);
        });
    if (key && needTrans) refreshSections(bill != nullptr, payFromAccountKey >= 1);
    return key;
}

int ExpenseSync::deleteExpense(const Expense& expense) {
    int removed = 0;
    // The operation is an argument, so it is built before the deletion runs. Built afterwards, it
    // could no longer look up the origin pair of the deleted row.
    const bool done = WriteRules::localDelete(operationOnExpense("DeleteExpense", expense.key), [&] {
        removed = deleteExpenseInternal(expense, -1);
        return removed != 0;
    });
    if (done) refreshSections(expense.billKey >= 1, expense.payFrom >= 1);
    // The key of the expense that went: the master's when its last part was deleted, 0 when the
    // deletion failed.
    return removed;
}

int ExpenseSync::addSplitExpense(const std::vector<CategorySplit>& splitItems, const Bill* bill,
                                 bool receiptImageNeedsSaving, const std::string& expenseDateString,
                                 const std::string& notesString, int payFromAccountKey, int payeeKey) {
    const std::string timeStamp = WriteRules::timeStamp();
    const int billKey = bill ? bill->key : 0;
    std::vector<int> keys;
    const int key = WriteRules::localChange(
        [&] {
            // keys starts with the master, followed by one key for each line in the order of
            // splitItems. The receiver matches the lines to the keys by that order.
            keys = addSplitExpenseInternal(splitItems, billKey, receiptImageNeedsSaving, expenseDateString, notesString,
                                           payFromAccountKey, payeeKey, WriteRules::thisDeviceIdKey(), nullptr,
                                           timeStamp, -1);
            return keys.empty() ? 0 : keys.front();
        },
        [&](int) {
            SyncOperation op("AddSplitExpense");
            op.setIdentifier("deviceId", DeviceIdentity::getDeviceID()).setValue("expenseDeviceKeys", keyList(keys));
            fnd::ValueList items;
            for (const CategorySplit& item : splitItems) items.push_back(item.proxyForJson());
            op.setValue("splitItems", fnd::Value(std::move(items)));
            WriteRules::addReference(op, "bill", ReplicatedTable::Bill, billKey);
            op.setFlag("receiptImageNeedsSaving", receiptImageNeedsSaving);
            op.setText("expenseDateString", expenseDateString).setText("notesString", notesString);
            WriteRules::addReference(op, "account", ReplicatedTable::Account, payFromAccountKey);
            WriteRules::addReference(op, "payee", ReplicatedTable::Payee, payeeKey);
            op.setText("timeStamp", timeStamp);
            return op;
        });
    if (key) refreshSections(bill != nullptr, payFromAccountKey >= 1);
    return key;
}

// ---- Apply entries ----

void ExpenseSync::processAddExpense(const ReceivedOperation& operation, int lastUpdateSeq) {
    SyncPayload p(operation, lastUpdateSeq);
    const std::string deviceId = p.identifier("deviceId");
    const std::vector<int> deviceKeys = p.integers("expenseDeviceKeys");
    const auto bill = p.reference("bill");
    ReceivedExpense in(p);
    const WriteRules::ReceivedSchedule schedule = WriteRules::readSchedule(p, ReplicatedTable::RecurringExpense);
    // All the fields are read before this test and nothing is written before it, so a refused
    // operation leaves the ledger as it was.
    if (!p.accept()) return;
    const int billKey = WriteRules::localKey(ReplicatedTable::Bill, bill);
    const int catKey = in.catKey();
    const int subCatKey = in.subCatKey();
    // An addition whose category or subcategory is unknown here is left out as a whole and noted.
    // This comes before scheduleKey and the insert.
    if (catKey == 0 || subCatKey == 0) {
        fnd::Log::write("Not syncing an expense with missing category/subCategory\n");
        RemovedRecords::noteMissing();
        return;
    }
    const int recurringKey = WriteRules::scheduleKey(ReplicatedTable::RecurringExpense, schedule, deviceId);
    // The sender's DeviceInfo key and its row keys are stored as the origin pair. A later
    // UpdateExpense or DeleteExpense finds the row by that pair, through
    // getExpenseWithDeviceIdKey.
    addExpenseInternal(billKey, in.receipt, in.date, catKey, subCatKey, in.amount.value, in.periods, in.notes,
                       in.accountKey(), in.payeeKey(), in.currency, in.currencyAmount.text, recurringKey,
                       WriteRules::deviceInfoKey(deviceId), &deviceKeys, in.timeStamp, lastUpdateSeq, true);
}

void ExpenseSync::processUpdateExpense(const ReceivedOperation& operation, int lastUpdateSeq) {
    SyncPayload p(operation, lastUpdateSeq);
    const auto expense = p.record(&getExpenseWithDeviceIdKey, "expenseDeviceKey");
    ReceivedExpense in(p);
    // The other fields are read even when the expense is not found, so that accept() judges the
    // whole operation. Without the expense there is nothing to change.
    if (!p.accept() || !expense) return;
    updateExpenseInternal(*expense, in.receipt, in.date, in.catKey(), in.subCatKey(), in.amount.value, in.periods,
                          in.notes, in.accountKey(), in.payeeKey(), in.currency, in.currencyAmount.text, in.timeStamp,
                          lastUpdateSeq);
}

void ExpenseSync::processDeleteExpense(const ReceivedOperation& operation, int lastUpdateSeq) {
    SyncPayload p(operation, lastUpdateSeq);
    const auto expense = p.record(&getExpenseWithDeviceIdKey, "expenseDeviceKey");
    if (!p.accept() || !expense) return;
    deleteExpenseInternal(*expense, lastUpdateSeq);
}

void ExpenseSync::processAddSplitExpense(const ReceivedOperation& operation, int lastUpdateSeq) {
    SyncPayload p(operation, lastUpdateSeq);
    const std::string deviceId = p.identifier("deviceId");
    const std::vector<int> deviceKeys = p.integers("expenseDeviceKeys");
    const auto items = p.dictionaries("splitItems");
    const auto bill = p.reference("bill");
    const bool receipt = p.flag("receiptImageNeedsSaving");
    const std::string date = p.date("expenseDateString");
    const std::string notes = p.optionalText("notesString");
    const auto account = p.reference("account");
    const auto payee = p.reference("payee");
    const std::string timeStamp = p.optionalText("timeStamp");
    if (!p.accept()) return;
    // A line whose category or subcategory this device does not have is written with key 0.
    std::vector<CategorySplit> splitItems;
    for (const fnd::Value* item : items)
        if (auto split = receivedSplitItem(*item, lastUpdateSeq, p)) splitItems.push_back(std::move(*split));
    // Asked a second time because the lines are read in the loop above, after the first test. One
    // bad line refuses the whole split, so that no part of it is written.
    if (!p.accept()) return;
    addSplitExpenseInternal(splitItems, WriteRules::localKey(ReplicatedTable::Bill, bill), receipt, date, notes,
                            WriteRules::localKey(ReplicatedTable::Account, account),
                            WriteRules::localKey(ReplicatedTable::Payee, payee), WriteRules::deviceInfoKey(deviceId),
                            &deviceKeys, timeStamp, lastUpdateSeq);
}

// ---- Internal ----

std::vector<int> ExpenseSync::addExpenseInternal(int billKey, bool receiptImageNeedsSaving,
                                                 const std::string& expenseDateString, int catKey, int subCatKey,
                                                 double amount, int periods, const std::string& notesString,
                                                 int payFromAccountKey, int payeeKey, const std::string& currency,
                                                 const std::string& currencyAmount, int recurringKey, int deviceIdKey,
                                                 const std::vector<int>* deviceKeys, const std::string& timeStamp,
                                                 int lastUpdateSeq, bool needTrans) {
    const std::string message = "Couldn't add expense";
    const double inCurrency = WriteRules::amountFromText(currencyAmount);
    // Dereferenced further down for a divided expense, once datesAreDays has accepted the same
    // text.
    const auto day = LedgerDate::fromText(expenseDateString);
    // With 0 or 1 periods one row holds the expense; from 2 on there is a master and a part for
    // each month.
    const bool divided = periods >= 2;
    // These checks come before the transaction opens, and a refusal answers an empty list, which
    // addUpdateExpense turns into 0. A divided expense needs one origin key more than it has
    // periods, for the master.
    if (!WriteRules::amountsWithinReach(message, {amount, inCurrency}) ||
        !WriteRules::datesAreDays(message, {expenseDateString}) ||
        !originKeysFit(deviceKeys, divided ? periods + 1 : 1, message))
        return {};
    const Shared s = shared(expenseDateString, notesString, receiptImageNeedsSaving, payFromAccountKey, payeeKey,
                            billKey, deviceIdKey, timeStamp);

    WriteTransaction tx(needTrans);
    std::vector<int> keys;
    if (!divided) {
        keys.push_back(tx.insertRowWith(ReplicatedTable::Expense, kInsertSingle, message, deviceOriginAt(deviceKeys, 0),
                                        WriteRules::sqlDate(s.date), catKey, subCatKey, amount, periods, s.notes,
                                        expenseYesNo(s.receipt), s.account, s.payee, s.billKey, s.deviceIdKey,
                                        s.storedTimeStamp, currency, currencyAmount, recurringKey));
    } else {
        const Row master{s.date, catKey, subCatKey, amount, currency, currencyAmount};
        keys.push_back(insertMaster(tx, s, master, periods, false, deviceOriginAt(deviceKeys, 0)));
        // One part a month, each the day of the first or its month's last day; each an equal share in
        // its currency's decimals, the last what is left, so that the parts add up to the whole.
        const std::vector<Money> homeParts = Money::fromStored(amount, "").parts(periods);
        // The entry's currency amount is divided apart from the home amount, so that each adds up
        // by itself. For example 100.00 over 3 months, with two decimals, becomes 33.33, 33.33 and
        // 33.34.
        const std::vector<Money> currencyParts = Money::fromStored(inCurrency, currency).parts(periods);
        Row part{"", catKey, subCatKey, 0, currency, ""};
        for (int i = 0; i < periods && !tx.failed(); ++i) {
            // Counted from the first day each time and not from the previous part. From 31 January
            // the parts fall on the last day of February and on 31 March; going on from the
            // February date would lose the 31st.
            part.date = day->plusMonths(i).text();
            part.amount = homeParts[static_cast<std::size_t>(i)].value();
            part.currencyAmount = currencyParts[static_cast<std::size_t>(i)].plain();
            // Shifted by one because the first origin key belongs to the master.
            keys.push_back(
                insertPart(tx, s, part, keys.front(), deviceOriginAt(deviceKeys, static_cast<std::size_t>(i) + 1)));
        }
    }
    // One movement for the whole amount on the first day, also for a divided expense: the parts
    // spread the cost over the months, while the account pays once.
    addExpenseMovement(tx, s, keys.front(), currency, inCurrency, amount, lastUpdateSeq);
    markSubCategoryUsed(tx, subCatKey);
    BillSync::markPaid(tx, billKey, keys.front());
    SubCategorySync::adjustBudgetHistory(tx, subCatKey, s.date);
    // Stored in the transaction that holds the change, so that the ledger cannot have one without
    // the other.
    tx.storeSequence(lastUpdateSeq);
    if (!tx.commit()) return {};
    clearWhatChanged({s.account}, {subCatKey}, billKey >= 1);
    return keys;
}

bool ExpenseSync::updateExpenseInternal(const Expense& expense, bool receiptImageNeedsSaving,
                                        const std::string& expenseDateString, int catKey, int subCatKey, double amount,
                                        int /*periods: not written*/, const std::string& notesString,
                                        int payFromAccountKey, int payeeKey, const std::string& currency,
                                        const std::string& currencyAmount, const std::string& timeStamp,
                                        int lastUpdateSeq) {
    const std::string message = "Can't update expense record";
    const double inCurrency = WriteRules::amountFromText(currencyAmount);
    if (!WriteRules::amountsWithinReach(message, {amount, inCurrency}) ||
        !WriteRules::datesAreDays(message, {expenseDateString}))
        return false;
    // A part has no movement of its own, so its change goes by way of the master's.
    const bool isPart = expense.masterKey != -1;
    const int account = std::max(payFromAccountKey, 0);
    int moved = account;  // the account whose movement changes

    WriteTransaction tx;
    // A part's change only updates the amount of its master's movement, which keeps its mark.
    std::optional<ReconciledMarks> marks;
    // Built before the old movement is removed and applied again once the new one exists, because
    // replacing the movement would otherwise lose its reconciled mark.
    if (!isPart) marks.emplace(tx, std::initializer_list<TransType>{TransType::Expense}, expense.key);
    tx.execWith(kUpdate, message, catKey, subCatKey, amount, expenseDateString, notesString,
                expenseYesNo(receiptImageNeedsSaving), account, std::max(payeeKey, 0), timeStamp, currency,
                currencyAmount, expense.key);
    if (!isPart) {
        // Removed and added anew, which also covers a change of account: from account 2 to 5 the
        // movement leaves 2 and appears on 5, and from 2 to none it just goes.
        if (expense.payFrom >= 1) removeMovement(tx, expense.key);
        if (account >= 1)
            WriteRules::addMovement(tx, TransType::Expense, account, expense.key,
                                    WriteRules::entryAmountOnAccount(tx, account, currency, inCurrency, amount),
                                    expenseDateString, "Couldn't insert AccountTrans record");
    } else {
        // Runs after the part's row is updated, so that the sum includes the new amount.
        moved = updateMasterMovement(tx, expense.masterKey);
    }
    if (marks) marks->reapply(tx);
    // When the expense moves to another day or subcategory, the history it leaves has to be
    // recomputed as well as the one it enters. If neither changed, the call below covers both.
    if (expense.date != expenseDateString || expense.subCatKey != subCatKey)
        SubCategorySync::adjustBudgetHistory(tx, expense.subCatKey, expense.date);
    SubCategorySync::adjustBudgetHistory(tx, subCatKey, expenseDateString);
    tx.storeSequence(lastUpdateSeq);
    if (!tx.commit()) return false;
    // Includes the account the expense was on before, the one it names now and, for a part, the
    // account of the master's movement, as the balance of each may be out of date.
    clearWhatChanged({expense.payFrom, account, moved}, {expense.subCatKey, subCatKey}, false);
    return true;
}

int ExpenseSync::deleteExpenseInternal(const Expense& expense, int lastUpdateSeq) {
    const std::string message = "Can't delete expense record";
    int removed = expense.key;  // the key whose movement goes
    // Starts with the subcategory of the row itself; those of a master's parts are added below.
    // Repeats do no harm, as the loop over them just checks again.
    std::vector<int> subCategories = {expense.subCatKey};

    WriteTransaction tx;
    // A part's movement is its master's, on the master's account.
    const int moved = expense.masterKey == -1 ? expense.payFrom : movementAccount(tx, expense.masterKey);
    // Done while the row is still there, ahead of the DELETE; the same order is kept for a master
    // further down.
    RecordLinks::release(tx, ReplicatedTable::Expense, expense.key);
    tx.execWith("DELETE FROM Expense where key = ?", message, expense.key);
    if (expense.masterKey == -1) {
        const auto parts =
            tx.rowsWith("SELECT catKey, subCatKey FROM Expense where masterKey = ?", message, expense.key);
        // The parts' subcategories were read just before this, since they cannot be looked up once
        // the rows are gone. For a single row both statements find nothing.
        tx.execWith("DELETE FROM Expense where masterKey = ?", message, expense.key);
        // The parts are gone: their amounts leave the recomputed history.
        for (const auto& part : parts) {
            const int partSubCategory = fnd::intFromText(part[1]);
            SubCategorySync::adjustBudgetHistory(tx, partSubCategory, expense.date);
            subCategories.push_back(partSubCategory);
        }
        BillSync::markUnpaid(tx, expense.billKey);  // a single row's or a master's bill
    } else if (tx.queryIntWith("Select COUNT(*) from Expense WHERE isDetailEntry = 'Y' and masterKey = ?;",
                               "Couldn't get count of split items for expense", expense.masterKey) > 0) {
        // Other parts remain, so the expense lives on with a smaller movement. removed stays the
        // part's key.
        updateMasterMovement(tx, expense.masterKey);
    } else {
        // The last part has gone, and a master without parts would stand for nothing, so it is
        // deleted too, and its bill becomes unpaid again.
        RecordLinks::release(tx, ReplicatedTable::Expense, expense.masterKey);
        tx.execWith("DELETE FROM Expense where key = ?", "Can't delete master expense record", expense.masterKey);
        BillSync::markUnpaid(tx, expense.billKey);
        removed = expense.masterKey;
    }
    // A subcategory may be deleted again once no detail row uses it. Masters are not counted, as
    // they merely repeat a category of their parts.
    for (int subCatKey : subCategories)
        if (tx.queryIntWith("Select COUNT(*) from Expense WHERE isDetailEntry = 'Y' and subCatKey = ?;",
                            "Couldn't get count of expense items for subcat", subCatKey) == 0)
            tx.execWith("UPDATE SubCategory SET deleteOK = 'Y' WHERE key = ?;", "Couldn't update SubCategory record",
                        subCatKey);
    // What goes depends on removed. With master 10 and parts 11 and 12, deleting 11 leaves removed
    // at 11, under which no movement is stored, so the master's reduced one stays; deleting 12
    // next sets removed to 10, and the master's movement is deleted.
    if (moved >= 1) removeMovement(tx, removed);
    // Follows the deletions, so that the recomputed history no longer contains this row.
    SubCategorySync::adjustBudgetHistory(tx, expense.subCatKey, expense.date);
    tx.storeSequence(lastUpdateSeq);
    if (!tx.commit("Couldn't commit transaction")) return 0;
    clearWhatChanged({expense.payFrom, moved}, subCategories, expense.billKey != 0);
    return removed;
}

std::vector<int> ExpenseSync::addSplitExpenseInternal(const std::vector<CategorySplit>& splitItems, int billKey,
                                                      bool receiptImageNeedsSaving,
                                                      const std::string& expenseDateString,
                                                      const std::string& notesString, int payFromAccountKey,
                                                      int payeeKey, int deviceIdKey, const std::vector<int>* deviceKeys,
                                                      const std::string& timeStamp, int lastUpdateSeq) {
    const std::string message = "Couldn't add expense";
    const std::string home = BVAppSettings::getNativeCurrency();
    // Besides being no expense, an empty list would break the front() calls below. The origin keys
    // must cover the lines and the master.
    if (splitItems.empty() || !WriteRules::datesAreDays(message, {expenseDateString}) ||
        !originKeysFit(deviceKeys, splitItems.size() + 1, message))
        return {};
    std::vector<Row> parts;
    for (const CategorySplit& item : splitItems) {
        Row part{expenseDateString,
                 item.catKey,
                 item.subCatKey,
                 WriteRules::amountFromText(item.nativeAmount),
                 item.currency.empty() ? home : item.currency,
                 item.currencyAmount};
        const double inCurrency = WriteRules::amountFromText(item.currencyAmount);
        // One line out of range refuses the whole split, still before anything is written.
        if (!WriteRules::amountsWithinReach(message, {part.amount, inCurrency})) return {};
        parts.push_back(std::move(part));
    }
    // The master is the lines' sum, in their currency's decimals (in the home currency when they mix).
    const CategorySplit::Total total = CategorySplit::totalOf(splitItems);
    const std::string& currency = total.amount.currency();
    const double homeTotal = total.nativeAmount.value();
    const double masterCurrencyAmount = total.amount.value();
    // The master takes the categories of the first line, for display and for the joins in
    // kSelectExpense; being no detail entry, it adds nothing to the detail counts of that
    // subcategory.
    const Row master{expenseDateString, parts.front().catKey, parts.front().subCatKey, homeTotal,
                     currency,          total.amount.plain()};
    const Shared s = shared(expenseDateString, notesString, receiptImageNeedsSaving, payFromAccountKey, payeeKey,
                            billKey, deviceIdKey, timeStamp);

    WriteTransaction tx;
    // The master goes first because each part stores its key. Its periods is 1: the lines divide
    // the expense by category and not by month.
    std::vector<int> keys = {insertMaster(tx, s, master, 1, true, deviceOriginAt(deviceKeys, 0))};
    std::vector<int> subCategories;
    for (std::size_t i = 0; i < parts.size() && !tx.failed(); ++i) {
        keys.push_back(insertPart(tx, s, parts[i], keys.front(), deviceOriginAt(deviceKeys, i + 1)));
        markSubCategoryUsed(tx, parts[i].subCatKey);
        // Each line has its own subcategory, so the budget history is adjusted line by line. The
        // master needs no adjustment of its own.
        SubCategorySync::adjustBudgetHistory(tx, parts[i].subCatKey, s.date);
        subCategories.push_back(parts[i].subCatKey);
    }
    // As for a divided expense, one movement under the master's key carries the total; the lines
    // add none.
    addExpenseMovement(tx, s, keys.front(), currency, masterCurrencyAmount, homeTotal, lastUpdateSeq);
    BillSync::markPaid(tx, billKey, keys.front());
    tx.storeSequence(lastUpdateSeq);
    if (!tx.commit()) return {};
    clearWhatChanged({s.account}, subCategories, billKey >= 1);
    return keys;
}
