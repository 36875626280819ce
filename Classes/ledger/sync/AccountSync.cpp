/*
 * Adds, updates, deletes and reconciles accounts, for changes made on this device and for the same
 * changes received through sync. A local entry point hands WriteRules the code that writes the
 * rows and the operation that describes the change. A process method reads those fields back from
 * the payload and writes nothing unless accept() agrees. Both ways meet in an Internal method,
 * which does its writes in one WriteTransaction, passes on the sequence number (-1 for local
 * changes) and, once committed, marks cached figures as stale.
 */
#include "Classes/ledger/sync/AccountSync.h"

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/CurrencyTable.h"
#include "Classes/ledger/core/DeviceKeys.h"
#include "Classes/ledger/core/HomeCurrency.h"
#include "Classes/ledger/core/HomeSection.h"
#include "Classes/ledger/core/RecordRows.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/ReconciledMarks.h"
#include "Classes/ledger/sync/RecordLinks.h"
#include "Classes/ledger/sync/RemovedRecords.h"
#include "Classes/ledger/sync/SyncOperation.h"
#include "Classes/ledger/sync/SyncPayload.h"
#include "Classes/ledger/sync/TransferSync.h"
#include "Classes/ledger/sync/WriteRules.h"
#include "Classes/ledger/sync/WriteTransaction.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"

using fnd::sql;

namespace {

const char* yesNo(bool on) { return on ? "Y" : "N"; }

// Shared by AddAccount and UpdateAccount, so both payloads use the same field names;
// processAddAccount and processUpdateAccount read exactly these, and a name changed here must
// change there too. The currency is left out because an update does not touch it.
SyncOperation withAccountFields(SyncOperation op, const std::string& name, const std::string& accountType,
                                const std::string& icon, double amount, const std::string& balanceDate,
                                bool includeAccount) {
    op.setText("accountName", name).setText("accountType", accountType).setText("icon", icon);
    op.setReal("amount", amount).setText("balanceDateString", balanceDate);
    op.setValue("includeAccount", yesNo(includeAccount));
    return op;
}

// The set-balance movement: the opening balance at the balance date, stamped at its midnight.
void addOpeningBalance(WriteTransaction& tx, int accountKey, double amount, const std::string& balanceDate) {
    // The row's transKey is the account's own key, since a set-balance movement has no entry of
    // its own to point to. A balance date of 2024-03-05 gives the stamp 2024-03-05 00:00:00.
    tx.exec(sql("INSERT INTO AccountTrans(key, accountKey, timeStamp, transType, transKey, transAmount, transDate) "
                "VALUES(%d, %d, datetime(%@), %d, %d, %f, date(%@));",
                tx.newKey("AccountTrans"), accountKey, balanceDate + " 00:00:00", TransType::SetBalance, accountKey,
                amount, balanceDate),
            "Couldn't insert AccountTran record");
}

// Checks a received number before it becomes a TransType, so that no value outside the handled
// kinds reaches the switches below. Code 4 is converted; 5 gives nullopt, and processReconcileTran
// then drops the operation.
std::optional<TransType> movementType(int code) {
    switch (code) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4:
        case 7:
        case 8:
            return static_cast<TransType>(code);
        default:
            return std::nullopt;
    }
}

bool isOldTransfer(TransType type) { return type == TransType::OldTransferOut || type == TransType::OldTransferIn; }

// The origin pair of the entry a movement belongs to, under the payload keys of its kind.
void addMovementPair(SyncOperation& op, TransType type, int tranKey) {
    // tranKey is a key of this device's database and means nothing elsewhere, so the payload
    // carries the device id and device key of the row instead.
    auto pair = [&](const char* idKey, const char* keyKey, ReplicatedTable table) {
        op.setIdentifier(idKey, WriteRules::deviceIdForKey(table, tranKey));
        op.setInt(keyKey, WriteRules::deviceKeyForKey(table, tranKey));
    };
    switch (type) {
        case TransType::Expense:
            pair("expenseDeviceId", "expenseDeviceKey", ReplicatedTable::Expense);
            break;
        case TransType::Income:
            pair("incomeDeviceId", "incomeDeviceKey", ReplicatedTable::Income);
            break;
        case TransType::TransferOut:
        case TransType::TransferIn:
            pair("transferDeviceId", "transferDeviceKey", ReplicatedTable::Transfer);
            break;
        case TransType::OldTransferOut:
        case TransType::OldTransferIn:
            // For a carried-over transfer tranKey names the other account, hence the look-up in
            // the Account table and not in Transfer.
            pair("oldTransferDeviceId", "oldTransferDeviceKey", ReplicatedTable::Account);
            break;
        // Nothing is added: the operation already names the account, and localMovementKey on the
        // receiving side answers with that account's key.
        case TransType::SetBalance:
            break;
    }
}

// The local key of the entry a received movement names by its origin pair; 0 when this device
// does not have it.
int localMovementKey(SyncPayload& p, TransType type, int accountKey) {
    // Expense and Income rows are looked up with a query given here, while pairKey below serves
    // the kinds that already have a look-up function. Both skip the look-up and give 0 when the
    // payload's fields could not be read; the caller's later accept() then decides.
    auto entryKey = [&](const char* select, const char* idKey, const char* keyKey) {
        std::string deviceId = p.identifier(idKey);
        int deviceKey = p.integer(keyKey);
        if (!p.ok()) return 0;
        const auto row = WriteRules::rowWithOrigin(select, DeviceKeys::getDeviceIdKey(deviceId), deviceKey);
        return row ? row->columnInt(0) : 0;
    };
    auto pairKey = [&](const char* idKey, const char* keyKey, int (*lookup)(const std::string&, int)) {
        std::string deviceId = p.identifier(idKey);
        int deviceKey = p.integer(keyKey);
        return p.ok() ? lookup(deviceId, deviceKey) : 0;
    };
    switch (type) {
        case TransType::Expense:
            return entryKey("SELECT key FROM Expense", "expenseDeviceId", "expenseDeviceKey");
        case TransType::Income:
            return entryKey("SELECT key FROM Income", "incomeDeviceId", "incomeDeviceKey");
        case TransType::TransferOut:
        case TransType::TransferIn:
            return pairKey("transferDeviceId", "transferDeviceKey", &TransferSync::getTransferKeyWithDeviceId);
        case TransType::OldTransferOut:
        case TransType::OldTransferIn:
            return pairKey("oldTransferDeviceId", "oldTransferDeviceKey", &AccountSync::getAccountKeyWithDeviceId);
        case TransType::SetBalance:
            // The opening balance's movement names the account itself.
            return accountKey;
    }
    return 0;
}

}  // namespace

// ---- Origin-pair look-ups ----

std::optional<BVAccount> AccountSync::getAccountWithDeviceIdKey(int deviceIdKey, int deviceKey) {
    // The column numbers below follow the order of this list, so a column put in the middle shifts
    // all those after it.
    const auto row = WriteRules::rowWithOrigin("SELECT key, name, accountType, balance, currency, icon FROM Account",
                                               deviceIdKey, deviceKey);
    if (!row) return std::nullopt;
    BVAccount account;
    account.key = row->columnInt(0);
    account.name = row->columnText(1);
    account.accountType = row->columnText(2);
    account.balance = row->columnDouble(3);
    account.currency = RecordRows::accountCurrencyOf(row->columnText(4));
    account.icon = row->columnText(5);
    return account;
}

std::string AccountSync::getDeviceIdForAccountWithKey(int key) {
    return WriteRules::deviceIdForKey(ReplicatedTable::Account, key);
}

int AccountSync::getDeviceKeyForAccountWithKey(int key) {
    return WriteRules::deviceKeyForKey(ReplicatedTable::Account, key);
}

// localMovementKey also takes this method's address for carried-over transfers, so its parameters
// and result must keep their types.
int AccountSync::getAccountKeyWithDeviceId(const std::string& deviceId, int deviceKey) {
    return WriteRules::localKeyWithDeviceId(ReplicatedTable::Account, deviceId, deviceKey);
}

// ---- Local entries ----

int AccountSync::addAccount(const std::string& name, const std::string& accountType, const std::string& icon,
                            const std::string& currency, double amount, const std::string& balanceDate,
                            bool includeAccount) {
    // The second callback receives the result of the first, here the new account's key, because
    // the operation can name the row only once it exists.
    return WriteRules::localChange(
        [&] {
            // The first -1 is the device key: the account starts on this device, so the row takes
            // the one that newRow hands back. The second is the sequence number.
            return addAccountInternal(name, accountType, icon, currency, amount, balanceDate, includeAccount,
                                      WriteRules::thisDeviceIdKey(), -1, -1);
        },
        [&](int key) {
            SyncOperation op = withAccountFields(WriteRules::operationOnNewRow("AddAccount", key), name, accountType,
                                                 icon, amount, balanceDate, includeAccount);
            // Added here and not in the shared helper, because only a new account sends its
            // currency.
            op.setText("currency", currency);
            return op;
        },
        // The rate fetched for its currency counts in the bills' total too.
        {HomeSectionAccounts, HomeSectionBills});
}

bool AccountSync::updateAccount(const BVAccount& account, const std::string& accountName,
                                const std::string& accountType, const std::string& icon, double amount,
                                const std::string& balanceDate, bool includeAccount) {
    return WriteRules::localChange(
        [&] {
            return updateAccountInternal(account, accountName, accountType, icon, amount, balanceDate, includeAccount,
                                         -1);
        },
        [&](bool) {
            SyncOperation op =
                withAccountFields(WriteRules::operationOnRow("UpdateAccount", ReplicatedTable::Account, account.key),
                                  accountName, accountType, icon, amount, balanceDate, includeAccount);
            // The update deletes and rewrites the set-balance movement, so the operation also
            // takes along what ReconciledMarks records for that type.
            ReconciledMarks::addTo(op, account.key, {TransType::SetBalance});
            return op;
        },
        {HomeSectionAccounts});
}

bool AccountSync::deleteAccount(const BVAccount& account) {
    // The operation is built as an argument, thus before the delete runs; afterwards the row that
    // supplies its device id and device key would be gone.
    return WriteRules::localDelete(WriteRules::operationOnRow("DeleteAccount", ReplicatedTable::Account, account.key),
                                   [&] { return deleteAccountInternal(account, -1); }, {HomeSectionAccounts});
}

bool AccountSync::reconcileTran(int accountKey, TransType tranType, int tranKey, bool reconciled, int rowKey) {
    std::optional<OldTransferRow> row;
    // Only carried-over transfers need the row named, because several rows of one account can
    // share their type and transKey. For other types rowKey is ignored.
    if (isOldTransfer(tranType) && rowKey > 0) {
        // rowKey is local to this database, so the row's date and amount are read for the
        // operation, where they serve to find the matching row on another device. A row that no
        // longer exists ends the call with false before anything is written.
        fnd::SqlStatement stored(Utilities::theDateBase(),
                                 sql("SELECT transDate, transAmount FROM AccountTrans WHERE key = %d;", rowKey));
        if (!stored.step()) return false;
        row = OldTransferRow{rowKey, stored.columnText(0), fnd::numberFromText(stored.columnText(1))};
    }
    return WriteRules::localChange(
        [&] { return reconcileTranInternal(accountKey, tranType, tranKey, reconciled, -1, row); },
        [&](bool) {
            SyncOperation op = WriteRules::operationOnRow("ReconcileTran", ReplicatedTable::Account, accountKey);
            // Sent as a plain number and checked by movementType on arrival, so the numeric values
            // of TransType are part of the sync format.
            op.setInt("tranType", static_cast<int>(tranType));
            addMovementPair(op, tranType, tranKey);
            op.setFlag("reconciled", reconciled);
            if (row) op.setText("tranDate", row->date).setReal("tranAmount", row->amount);
            return op;
        });
}

// ---- Apply entries ----

void AccountSync::processAddAccount(const ReceivedOperation& operation, int lastUpdateSeq) {
    SyncPayload p(operation, lastUpdateSeq);
    std::string deviceId = p.identifier("deviceId");
    int deviceKey = p.integer("deviceKey");
    std::string name = p.text("accountName");
    std::string accountType = p.text("accountType");
    std::string icon = p.optionalText("icon");
    // A payload without a currency gives the account this device's native currency.
    std::string currency = p.optionalText("currency", BVAppSettings::getNativeCurrency());
    double amount = p.real("amount");
    std::string balanceDate = p.date("balanceDateString");
    // Only "Y" includes the account; any other text, or none, leaves it out.
    bool includeAccount = p.optionalText("includeAccount") == "Y";
    // All fields are read first and judged together here, so a payload that is refused leaves no
    // row behind.
    if (!p.accept()) return;
    // The sender's device key is stored with the local key of its device id. Later operations name
    // the account by this pair, which is how getAccountWithDeviceIdKey finds it again.
    addAccountInternal(name, accountType, icon, currency, amount, balanceDate, includeAccount,
                       DeviceKeys::getDeviceIdKey(deviceId), deviceKey, lastUpdateSeq);
}

void AccountSync::processUpdateAccount(const ReceivedOperation& operation, int lastUpdateSeq) {
    SyncPayload p(operation, lastUpdateSeq);
    std::optional<BVAccount> account = p.record(&getAccountWithDeviceIdKey);
    std::string name = p.text("accountName");
    std::string accountType = p.text("accountType");
    std::string icon = p.optionalText("icon");
    double amount = p.real("amount");
    std::string balanceDate = p.date("balanceDateString");
    bool includeAccount = p.optionalText("includeAccount") == "Y";
    // The account is tested separately because it is dereferenced below, and it is empty when no
    // account here has the named origin.
    if (!p.accept() || !account) return;
    updateAccountInternal(*account, name, accountType, icon, amount, balanceDate, includeAccount, lastUpdateSeq);
}

void AccountSync::processDeleteAccount(const ReceivedOperation& operation, int lastUpdateSeq) {
    SyncPayload p(operation, lastUpdateSeq);
    std::optional<BVAccount> account = p.record(&getAccountWithDeviceIdKey);
    if (!p.accept() || !account) return;
    deleteAccountInternal(*account, lastUpdateSeq);
}

void AccountSync::processReconcileTran(const ReceivedOperation& operation, int lastUpdateSeq) {
    SyncPayload p(operation, lastUpdateSeq);
    std::string deviceId = p.identifier("deviceId");
    int deviceKey = p.integer("deviceKey");
    int typeCode = p.integer("tranType");
    // This flag is compared with "True", unlike includeAccount, which travels as "Y" or "N".
    bool reconciled = p.optionalText("reconciled") == "True";
    // The payload is asked twice. The fields read so far are common to all types; those read
    // further down depend on the type, which must be known first, and the second accept() covers
    // them.
    if (!p.accept()) return;
    const std::optional<TransType> type = movementType(typeCode);
    const int accountKey = getAccountKeyWithDeviceId(deviceId, deviceKey);
    // An operation of an unknown type, or for an account this device does not have, ends here
    // without a write.
    if (!type || accountKey == 0) return;
    const int tranKey = localMovementKey(p, *type, accountKey);
    std::optional<OldTransferRow> row;
    // The key 0 tells reconcileTranInternal to search by date and amount. Without a date no row is
    // named, and the mark goes to all of this account's rows for that transfer type and other
    // account.
    if (isOldTransfer(*type) && !p.optionalText("tranDate").empty())
        row = OldTransferRow{0, p.date("tranDate"), p.real("tranAmount")};
    if (!p.accept()) return;
    reconcileTranInternal(accountKey, *type, tranKey, reconciled, lastUpdateSeq, row);
}

// ---- Internal ----

int AccountSync::addAccountInternal(const std::string& name, const std::string& accountType, const std::string& icon,
                                    const std::string& currency, double amount, const std::string& balanceDate,
                                    bool includeAccount, int deviceIdKey, int deviceKey, int lastUpdateSeq) {
    // Tested before the transaction begins, so a refused amount leaves nothing to roll back. The
    // result 0 means that no account was created.
    if (!WriteRules::amountsWithinReach("Couldn't create account", {amount})) return 0;
    WriteTransaction tx;
    const WriteTransaction::NewRow row = tx.newRow(ReplicatedTable::Account, deviceKey);
    // insert returns the key the row really got; the opening balance, the stale data and the
    // caller all depend on it, so this statement has to come first.
    const int key =
        tx.insert(sql("INSERT INTO Account(key, deviceKey, name, accountType, balance, balanceDate, deviceIdKey, "
                      "includeAccount, currency, icon) VALUES(%@, %d, %@, %@, %f, date(%@), %d, %@, %@, %@);",
                      row.keySql(), row.deviceKey, name, accountType, amount, balanceDate, deviceIdKey,
                      yesNo(includeAccount), currency, icon),
                  "Couldn't create account");
    addOpeningBalance(tx, key, amount, balanceDate);
    // Stored in the same transaction as the rows, so a received change and its sequence number are
    // committed together or not at all.
    tx.storeSequence(lastUpdateSeq);
    if (!tx.commit()) return 0;
    StaleData stale;
    stale.accounts = {key};
    WriteRules::clearStale(stale);
    // Runs after the commit, so the transaction is not held open during the fetch, and a rate that
    // cannot be had does not undo the new account.
    fetchAccountExchangeRate(currency);
    return key;
}

bool AccountSync::updateAccountInternal(const BVAccount& account, const std::string& accountName,
                                        const std::string& accountType, const std::string& icon, double amount,
                                        const std::string& balanceDate, bool includeAccount, int lastUpdateSeq) {
    if (!WriteRules::amountsWithinReach("Couldn't update account", {amount})) return false;
    WriteTransaction tx;
    // Created before the set-balance movement is deleted and applied again after its replacement
    // is in. The new row is inserted without a mark, so in any other order a reconciled opening
    // balance would lose its state.
    const ReconciledMarks marks(tx, {TransType::SetBalance}, account.key);
    tx.exec(sql("UPDATE Account SET name=%@, accountType = %@, balance = %f, balanceDate = date(%@), "
                "includeAccount = %@, icon = %@ WHERE key = %d;",
                accountName, accountType, amount, balanceDate, yesNo(includeAccount), icon, account.key),
            "Couldn't update account");
    // The movement is replaced rather than changed, so the account ends with one set-balance row
    // whose amount and date match the Account row.
    tx.exec(
        sql("DELETE FROM AccountTrans WHERE transType = %d and accountKey = %d;", TransType::SetBalance, account.key),
        "Could delete AccountTrans setBalance record");
    addOpeningBalance(tx, account.key, amount, balanceDate);
    marks.reapply(tx);
    tx.storeSequence(lastUpdateSeq);
    if (!tx.commit()) return false;
    StaleData stale;
    stale.accounts = {account.key};
    WriteRules::clearStale(stale);
    return true;
}

bool AccountSync::deleteAccountInternal(const BVAccount& account, int lastUpdateSeq) {
    const int k = account.key;
    WriteTransaction tx;
    // These calls come ahead of the deletes, while the account and the rows that hang on it can
    // still be read.
    RemovedRecords::keep(tx, ReplicatedTable::Account, k);
    RemovedRecords::keepWhatGoesWith(tx, ReplicatedTable::Account, k);
    RecordLinks::release(tx, ReplicatedTable::Account, k);
    tx.exec(sql("DELETE FROM AccountTrans where accountKey = %d", k), "Can't delete AccountTrans records");
    // The other side of its transfers, and other accounts' carried-over transfers with it.
    tx.exec(sql("DELETE FROM AccountTrans WHERE transType in (%d, %d) and transKey in (SELECT key FROM Transfer WHERE "
                "(fromAccount = %d or toAccount = %d));",
                TransType::TransferOut, TransType::TransferIn, k, k),
            "Could delete AccountTrans transfer records");
    // In these rows transKey is the key of the other account, so this removes the rows that other
    // accounts hold for transfers with the deleted one. Its own rows went with the first delete.
    tx.exec(sql("DELETE FROM AccountTrans where transType in (%d, %d) and transKey = %d", TransType::OldTransferOut,
                TransType::OldTransferIn, k),
            "Can't delete AccountLog records");
    tx.exec(sql("DELETE FROM AccountLog where accountKey = %d", k), "Can't delete AccountLog records");
    tx.exec(sql("DELETE FROM AccountLog where transType in (%d, %d) and transKey = %d", TransType::OldTransferOut,
                TransType::OldTransferIn, k),
            "Can't delete AccountLog records");
    tx.exec(sql("DELETE FROM Account where key = %d", k), "Can't delete the Account record");
    // Bills and recurring bills paid into it by transfer.
    tx.exec(sql("DELETE FROM Bill WHERE billType = 1 and payeeKey = %d", k), "Can't delete the Bill record");
    tx.exec(sql("DELETE FROM RecurringBill WHERE billType = 1 and payeeOrAccountKey = %d", k),
            "Can't delete the RecurringBill record");
    // Transfer rows may go only now: the delete of the transfers' movements above selects its keys
    // from this table and would find none if they were already gone.
    tx.exec(sql("DELETE FROM Transfer WHERE fromAccount = %d", k), "Can't delete the Transfer record");
    tx.exec(sql("DELETE FROM Transfer WHERE toAccount = %d", k), "Can't delete the Transfer record");
    tx.exec(sql("DELETE FROM RecurringTransfer WHERE fromAccount = %d", k),
            "Can't delete the RecurringTransfer record");
    tx.exec(sql("DELETE FROM RecurringTransfer WHERE toAccount = %d", k), "Can't delete the RecurringTransfer record");
    tx.exec(sql("DELETE FROM FITrans WHERE accountKey = %d", k), "Can't delete the FITrans record");
    tx.exec(sql("DELETE FROM FIHints WHERE accountKey = %d", k), "Can't delete the FIHints record");
    // Keeps the settings from naming an account that is gone; the condition leaves another
    // remembered account alone.
    tx.exec(sql("UPDATE Settings SET lastUsedAccount = 0 WHERE lastUsedAccount = %d;", k),
            "Couldn't set lastUsedAccount");
    tx.storeSequence(lastUpdateSeq);
    if (!tx.commit("Couldn't commit transaction")) return false;
    StaleData stale;
    // All accounts, not just this one, because removing its transfers also changes the accounts at
    // their other ends. The deleted bills make the reminders stale as well.
    stale.allAccounts = true;
    stale.billReminders = true;
    WriteRules::clearStale(stale);
    return true;
}

bool AccountSync::reconcileTranInternal(int accountKey, TransType tranType, int tranKey, bool reconciled,
                                        int lastUpdateSeq, const std::optional<OldTransferRow>& row) {
    WriteTransaction tx;
    // A carried-over transfer's key names the other account, which other accounts' rows and other
    // rows of this account may name too: only this account's rows change, and of them the one row
    // when it is named. A received row is found by its date and amount, one not yet in the new
    // state first. Kept statements: a mark is set again whenever a received change meets it.
    const char* const message = "Couldn't update checked status for transaction entry";
    const char* const mark = yesNo(reconciled);
    // A local change knows the exact row. Type and transKey must still match, so a row key that
    // belongs to another movement changes nothing.
    if (row && row->key > 0) {
        tx.execWith("UPDATE AccountTrans SET checked = ? WHERE transType = ? and transKey = ? and key = ?;", message,
                    mark, tranType, tranKey, row->key);
    } else if (row) {
        // The amounts are compared with a tolerance because they are floating-point numbers.
        // "checked = ?1" is 0 for a row in the other state and sorts before 1. Take rows 7 and 9
        // with the same date and amount, both unmarked: the first "Y" marks row 7, and a second
        // one finds 7 already at 1 and marks row 9. If no row matches, the subquery is NULL and
        // nothing changes.
        tx.execWith(
            "UPDATE AccountTrans SET checked = ?1 WHERE transType = ?2 and transKey = ?3 and key = (SELECT key FROM "
            "AccountTrans WHERE accountKey = ?4 and transType = ?2 and transKey = ?3 and transDate = date(?5) and "
            "abs(transAmount - ?6) < 0.000001 ORDER BY checked = ?1, key LIMIT 1);",
            message, mark, tranType, tranKey, accountKey, row->date, row->amount);
    } else if (isOldTransfer(tranType)) {
        // No row is named, so every movement of this type between the two accounts gets the mark,
        // but on this account's side only.
        tx.execWith("UPDATE AccountTrans SET checked = ? WHERE transType = ? and transKey = ? and accountKey = ?;",
                    message, mark, tranType, tranKey, accountKey);
    } else {
        // For the remaining types, type and transKey are enough to find the movement; the two
        // sides of a transfer differ in type, so marking one leaves the other as it was.
        tx.execWith("UPDATE AccountTrans SET checked = ? WHERE transType = ? and transKey = ?;", message, mark,
                    tranType, tranKey);
    }
    tx.storeSequence(lastUpdateSeq);
    if (!tx.commit("Couldn't commit transaction")) return false;
    StaleData stale;
    // Just this account is named, because the mark belongs to its own movement.
    stale.accounts = {accountKey};
    WriteRules::clearStale(stale);
    return true;
}

void AccountSync::fetchAccountExchangeRate(const std::string& currency) {
    // An account in the native currency is counted without conversion, so there is nothing to
    // fetch.
    if (currency.empty() || currency == BVAppSettings::getNativeCurrency()) return;
    const std::string locale = Utilities::getSingleValueFromSql(
        sql("SELECT locale FROM Currency WHERE code = %@;", currency), "Couldn't get currency locale");
    // A currency with no locale stored gets one before its rate is fetched.
    if (locale.empty()) CurrencyTable::addLocaleForCurrency(currency);
    const auto rate = Utilities::fetchExchangeRateFrom(currency, BVAppSettings::getNativeCurrency());
    if (!rate) {
        // A failed fetch is logged and nothing more: an older rate remains in use, and no figures
        // are marked stale.
        fnd::logf("No exchange rate for %@: the stored rate stays", currency);
        return;
    }
    // When the rate could not be stored, the figures still agree with the old one, so they are not
    // cleared.
    if (!HomeCurrency::storeRate(currency, *rate)) return;
    // The account's figures were counted with the rate stored before.
    StaleData stale;
    stale.exchangeRates = true;
    WriteRules::clearStale(stale);
}
