/*
 * Adds, updates and deletes income entries and keeps each one's account movement in step with it.
 * A change made on this device goes through WriteRules, which pairs the database write with an
 * operation for the group; a received operation is read through SyncPayload and ends in the same
 * internal methods. There lastUpdateSeq tells the two apart: -1 for a local change, otherwise the
 * received sequence, stored in the same transaction as the entry. Stale totals are cleared only
 * after the commit, and only the local entry points refresh the home sections.
 */
#include "Classes/ledger/sync/IncomeSync.h"

#include "Classes/ledger/core/AccountTrans.h"
#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/DeviceKeys.h"
#include "Classes/ledger/core/HomeSection.h"
#include "Classes/ledger/core/RecordRows.h"
#include "Classes/ledger/sync/ReconciledMarks.h"
#include "Classes/ledger/sync/SyncOperation.h"
#include "Classes/ledger/sync/SyncPayload.h"
#include "Classes/ledger/sync/WriteRules.h"
#include "Classes/ledger/sync/WriteTransaction.h"
#include "Platform/foundation/Sql.h"

using fnd::sql;

namespace {

// The field names must match those ReceivedIncome reads. Both amounts travel as text, and the
// receiver turns them into numbers with the same amountFromText as the sender.
SyncOperation withIncomeFields(SyncOperation op, const std::string& name, const std::string& incomeDate,
                               const std::string& amount, const std::string& currency,
                               const std::string& currencyAmount, const std::string& notes, int account,
                               const std::string& timeStamp) {
    op.setText("name", name).setText("incomeText", incomeDate).setText("amount", amount);
    op.setText("currency", currency).setText("currencyAmount", currencyAmount).setText("notes", notes);
    // Account keys differ between devices, so the account goes out as a reference, which the
    // receiver resolves to its own key in accountKey().
    WriteRules::addReference(op, "account", ReplicatedTable::Account, account);
    op.setText("timeStamp", timeStamp);
    return op;
}

void refreshIncomeSections(bool accountsToo) {
    WriteRules::refreshHome({HomeSectionIncome});
    if (accountsToo) WriteRules::refreshHome({HomeSectionAccounts});
}

// The income's movement on the account it is credited to.
void addIncomeMovement(WriteTransaction& tx, int key, int account, const std::string& incomeDate,
                       const std::string& currency, double currencyAmount, double amount) {
    // The movement is filed under TransType::Income and the income's key, the pair by which update
    // and delete find it again.
    WriteRules::addMovement(tx, TransType::Income, account, key,
                            WriteRules::entryAmountOnAccount(tx, account, currency, currencyAmount, amount), incomeDate,
                            "Couldn't insert AccountTrans record");
}

// The fields an addition and an update of a received entry share.
struct ReceivedIncome {
    std::string name;
    std::string incomeDate;
    SyncPayload::Amount amount;
    std::string currency;
    SyncPayload::Amount currencyAmount;
    std::string notes;
    SyncPayload::Reference account;
    std::string timeStamp;

    // Members are initialised in the order of their declaration, so amount must stay declared
    // above currencyAmount, which falls back to it. A payload with amount 50 and neither currency
    // field gives 50 for both, in the native currency.
    explicit ReceivedIncome(SyncPayload& p)
        : name(p.text("name")),
          incomeDate(p.date("incomeText")),
          amount(p.amount("amount")),
          currency(p.optionalText("currency", BVAppSettings::getNativeCurrency())),
          currencyAmount(p.optionalAmount("currencyAmount", amount)),
          notes(p.optionalText("notes")),
          account(p.reference("account")),
          timeStamp(p.optionalText("timeStamp")) {}

    // Looks the account up only when called, which both users do after accept() has passed.
    int accountKey() const { return WriteRules::localKey(ReplicatedTable::Account, account); }
};

}  // namespace

// ---- Origin-pair look-ups ----

std::optional<Income> IncomeSync::getIncomeWithDeviceIdKey(int deviceIdKey, int deviceKey) {
    // The column numbers below follow the order of this SELECT, so a column added in the middle
    // shifts those after it. currencyAmount is given its own column, 8, and that of amount, 3.
    const auto row = WriteRules::entryRowWithOrigin(
        "SELECT key, date, name, amount, notes, masterKey, addIncomeTo, currency, currencyAmount FROM Income",
        deviceIdKey, deviceKey);
    if (!row) return std::nullopt;
    Income income;
    income.key = row->columnInt(0);
    income.date = row->columnText(1);
    income.name = row->columnText(2);
    income.amount = row->columnDouble(3);
    income.notes = row->columnText(4);
    income.masterKey = row->columnInt(5);
    income.addIncomeTo = row->columnInt(6);
    income.currency = RecordRows::currency(*row, 7);
    income.currencyAmount = RecordRows::currencyAmount(*row, 8, 3);
    return income;
}

std::string IncomeSync::getDeviceNameForIncomeWithKey(int key) {
    return WriteRules::deviceNameForKey(ReplicatedTable::Income, key);
}

// ---- Local entries ----

int IncomeSync::addIncome(const std::string& name, const std::string& incomeDate, const std::string& amount,
                          const std::string& currency, const std::string& currencyAmount, int recurringKey,
                          const std::string& notes, int account, bool needTrans) {
    // Taken once, so that the stored row and the operation sent to the group carry the same stamp.
    const std::string timeStamp = WriteRules::timeStamp();
    // The first callback writes the row and returns its key, or 0 on failure; the second builds
    // the operation from that key.
    const int key = WriteRules::localChange(
        [&] {
            // The first -1 is the device key, as no other device has numbered this entry; the
            // second marks the change as local.
            return addIncomeInternal(name, incomeDate, amount, currency, currencyAmount, recurringKey, notes, account,
                                     WriteRules::thisDeviceIdKey(), -1, timeStamp, -1, needTrans);
        },
        [&](int newKey) {
            SyncOperation op = withIncomeFields(WriteRules::operationOnNewRow("AddIncome", newKey), name, incomeDate,
                                                amount, currency, currencyAmount, notes, account, timeStamp);
            // The schedule's key is local too; processAddIncome gets its own key back through
            // scheduleKey.
            WriteRules::addSchedule(op, ReplicatedTable::RecurringIncome, recurringKey);
            return op;
        });
    // With needTrans false nothing is refreshed here, so the home sections keep their old figures
    // until the caller refreshes them.
    if (key && needTrans) refreshIncomeSections(account >= 1);
    return key;
}

bool IncomeSync::updateIncome(const Income& income, const std::string& name, const std::string& incomeDate,
                              const std::string& amount, const std::string& currency, const std::string& currencyAmount,
                              const std::string& notes, int account) {
    // Goes out with the operation only; updateIncomeInternal does not write it to the row.
    const std::string timeStamp = WriteRules::timeStamp();
    const bool done = WriteRules::localChange(
        [&] {
            return updateIncomeInternal(income, name, incomeDate, amount, currency, currencyAmount, notes, account,
                                        timeStamp, -1);
        },
        [&](bool) {
            SyncOperation op =
                withIncomeFields(WriteRules::operationOnRow("UpdateIncome", ReplicatedTable::Income, income.key), name,
                                 incomeDate, amount, currency, currencyAmount, notes, account, timeStamp);
            // This callback takes the update's result and so runs after it, when the marks are
            // already back on the new movement.
            ReconciledMarks::addTo(op, income.key, {TransType::Income});
            return op;
        });
    // The former account counts as well: moving an income from account 4 to none gives account 0,
    // yet the balance of 4 has changed.
    if (done) refreshIncomeSections(account >= 1 || income.addIncomeTo >= 1);
    return done;
}

bool IncomeSync::deleteIncome(const Income& income) {
    // The operation is an argument, so it is built before localDelete can run the deletion, while
    // the row that identifies the income still exists.
    const bool done =
        WriteRules::localDelete(WriteRules::operationOnRow("DeleteIncome", ReplicatedTable::Income, income.key),
                                [&] { return deleteIncomeInternal(income, -1); });
    if (done) refreshIncomeSections(income.addIncomeTo >= 1);
    return done;
}

// ---- Apply entries ----

void IncomeSync::processAddIncome(const ReceivedOperation& operation, int lastUpdateSeq) {
    SyncPayload p(operation, lastUpdateSeq);
    std::string deviceId = p.identifier("deviceId");
    int deviceKey = p.integer("deviceKey");
    ReceivedIncome in(p);
    const WriteRules::ReceivedSchedule schedule = WriteRules::readSchedule(p, ReplicatedTable::RecurringIncome);
    // All fields are read before this one check, so a payload that is not accepted writes nothing.
    if (!p.accept()) return;
    const int recurringKey = WriteRules::scheduleKey(ReplicatedTable::RecurringIncome, schedule, deviceId);
    // The sender's device and its deviceKey are stored as the origin pair, by which later updates
    // and deletions from the group find this row.
    addIncomeInternal(in.name, in.incomeDate, in.amount.text, in.currency, in.currencyAmount.text, recurringKey,
                      in.notes, in.accountKey(), DeviceKeys::getDeviceIdKey(deviceId), deviceKey, in.timeStamp,
                      lastUpdateSeq, true);
}

void IncomeSync::processUpdateIncome(const ReceivedOperation& operation, int lastUpdateSeq) {
    SyncPayload p(operation, lastUpdateSeq);
    std::optional<Income> income = p.record(&getIncomeWithDeviceIdKey);
    ReceivedIncome in(p);
    // An update for an income this device does not have is dropped; it does not create the entry.
    if (!p.accept() || !income) return;
    updateIncomeInternal(*income, in.name, in.incomeDate, in.amount.text, in.currency, in.currencyAmount.text, in.notes,
                         in.accountKey(), in.timeStamp, lastUpdateSeq);
}

void IncomeSync::processDeleteIncome(const ReceivedOperation& operation, int lastUpdateSeq) {
    SyncPayload p(operation, lastUpdateSeq);
    std::optional<Income> income = p.record(&getIncomeWithDeviceIdKey);
    if (!p.accept() || !income) return;
    // Uses the record found by its origin pair, because the deletion itself works with this
    // device's own key and account.
    deleteIncomeInternal(*income, lastUpdateSeq);
}

// ---- Internal ----

int IncomeSync::addIncomeInternal(const std::string& name, const std::string& incomeDate, const std::string& amount,
                                  const std::string& currency, const std::string& currencyAmount, int recurringKey,
                                  const std::string& notes, int account, int deviceIdKey, int deviceKey,
                                  const std::string& timeStamp, int lastUpdateSeq, bool needTrans) {
    const double value = WriteRules::amountFromText(amount);
    const double inCurrency = WriteRules::amountFromText(currencyAmount);
    // Checked before the transaction opens, so an amount out of reach changes nothing and yields
    // 0, the same answer as a failed commit.
    if (!WriteRules::amountsWithinReach("Couldn't add one time income", {value, inCurrency})) return 0;
    // Any value below 1 means no account. An account of -1 is stored as addIncomeTo 0 and gets no
    // movement.
    if (account < 1) account = 0;
    WriteTransaction tx(needTrans);
    const WriteTransaction::NewRow row = tx.newRow(ReplicatedTable::Income, deviceKey);
    // amount is stored from the parsed number, currencyAmount from the text as given. masterKey is
    // fixed at -1; the link to a schedule is in recurringKey. SQLite's date() and datetime() give
    // NULL for text they can't read.
    const int key =
        tx.insert(sql("INSERT INTO Income (key, deviceKey, name, date, amount, notes, masterKey, addIncomeTo, "
                      "deviceIdKey, timeStamp, currency, currencyAmount, recurringKey) VALUES (%@, %d, %@, "
                      "date(%@), %f, %@, -1, %d, %d, datetime(%@), %@, %@, %d);",
                      row.keySql(), row.deviceKey, name, incomeDate, value, notes, account, deviceIdKey, timeStamp,
                      currency, currencyAmount, recurringKey),
                  "Couldn't add one time income");
    if (account != 0) addIncomeMovement(tx, key, account, incomeDate, currency, inCurrency, value);
    // The last used account is this device's own choice, so entries received from the group leave
    // it alone.
    if (lastUpdateSeq == -1)
        tx.exec(sql("UPDATE Settings SET lastUsedAccount = %d;", account), "Couldn't set lastUsedAccount");
    // Stored inside the transaction, so the entry and its sequence are committed together or not
    // at all.
    tx.storeSequence(lastUpdateSeq);
    if (!tx.commit()) return 0;
    // Waits for the commit, so that totals are not marked stale for a write that failed.
    StaleData stale;
    stale.accounts = {account};
    stale.incomeTotals = true;
    WriteRules::clearStale(stale);
    return key;
}

bool IncomeSync::updateIncomeInternal(const Income& income, const std::string& name, const std::string& incomeDate,
                                      const std::string& amount, const std::string& currency,
                                      const std::string& currencyAmount, const std::string& notes, int account,
                                      const std::string& /*timeStamp: the entry keeps the stamp of its addition*/,
                                      int lastUpdateSeq) {
    const double value = WriteRules::amountFromText(amount);
    const double inCurrency = WriteRules::amountFromText(currencyAmount);
    if (!WriteRules::amountsWithinReach("Can't update OneTime income record", {value, inCurrency})) return false;
    if (account < 1) account = 0;
    WriteTransaction tx;
    // Must be made before the DELETE below, which removes the movement whose reconciled marks it
    // keeps.
    const ReconciledMarks marks(tx, {TransType::Income}, income.key);
    // The origin pair, timeStamp and recurringKey stay untouched, so the group can still find the
    // entry after any number of updates.
    tx.exec(sql("UPDATE Income SET name = %@, amount = %f, date = date(%@), notes =%@, addIncomeTo = %d, currency = "
                "%@, currencyAmount = %@ WHERE key = %d",
                name, value, incomeDate, notes, account, currency, currencyAmount, income.key),
            "Can't update OneTime income record");
    // The movement is replaced rather than edited, which covers every change of account: from 3 to
    // 5 the row on 3 goes and one on 5 is added; from 3 to 0 it only goes; from 0 to 5 there is
    // nothing to delete.
    tx.exec(sql("DELETE FROM AccountTrans WHERE transType = %d and transKey = %d;", TransType::Income, income.key),
            "Could delete AccountTrans income record");
    if (account != 0) addIncomeMovement(tx, income.key, account, incomeDate, currency, inCurrency, value);
    // Has to follow the insertion, since the marks belong on the new movement.
    marks.reapply(tx);
    tx.storeSequence(lastUpdateSeq);
    if (!tx.commit()) return false;
    StaleData stale;
    // Both accounts are listed because moving an income changes the balance of the one it left and
    // the one it reached.
    stale.accounts = {income.addIncomeTo, account};
    stale.incomeTotals = true;
    WriteRules::clearStale(stale);
    return true;
}

bool IncomeSync::deleteIncomeInternal(const Income& income, int lastUpdateSeq) {
    WriteTransaction tx;
    tx.exec(sql("DELETE FROM Income where key = %d", income.key), "Can't delete recurring income record");
    // Removed in the same transaction as the income, so no movement is left pointing at a deleted
    // entry.
    tx.exec(sql("DELETE FROM AccountTrans WHERE transType = %d and transKey = %d;", TransType::Income, income.key),
            "Could delete AccountTrans income record");
    tx.storeSequence(lastUpdateSeq);
    if (!tx.commit("Couldn't commit transaction")) return false;
    StaleData stale;
    // The row is gone by now; the account comes from the Income the caller passed in, which must
    // therefore hold the account as it was stored.
    stale.accounts = {income.addIncomeTo};
    stale.incomeTotals = true;
    WriteRules::clearStale(stale);
    return true;
}
