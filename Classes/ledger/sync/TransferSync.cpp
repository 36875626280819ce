/*
 * Carries out transfers between two accounts, whether entered on this device or received from
 * another. The local entries hand WriteRules a database write together with the SyncOperation that
 * describes it, while the process entries decode a received operation with SyncPayload and turn
 * its references into local keys. Both routes meet in the Internal methods, which do their work in
 * a WriteTransaction, store the sequence number in it and clear stale data only after a successful
 * commit. A transfer is either a Transfer row with one movement out and one in, or, in the older
 * form, a change to two stored balances with log rows and no Transfer row.
 */
#include "Classes/ledger/sync/TransferSync.h"

#include "Classes/ledger/core/AccountTrans.h"
#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/DeviceIdentity.h"
#include "Classes/ledger/core/DeviceKeys.h"
#include "Classes/ledger/core/HomeSection.h"
#include "Classes/ledger/core/RecordRows.h"
#include "Classes/ledger/sync/BillSync.h"
#include "Classes/ledger/sync/ReconciledMarks.h"
#include "Classes/ledger/sync/RecordLinks.h"
#include "Classes/ledger/sync/SyncOperation.h"
#include "Classes/ledger/sync/SyncPayload.h"
#include "Classes/ledger/sync/WriteRules.h"
#include "Classes/ledger/sync/WriteTransaction.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Sql.h"

using fnd::sql;

namespace {

// Shared by AddTransfer and UpdateTransfer, so both send the same fields. The names must match the
// ones ReceivedTransfer reads, or the receiving device would miss a value. The operation is taken
// by value and returned, so callers can wrap the call that creates it.
SyncOperation withTransferFields(SyncOperation op, const std::string& transferDate, int fromAccountKey,
                                 int toAccountKey, const std::string& amount, const std::string& currency,
                                 const std::string& currencyAmount, const std::string& notes) {
    op.setText("transferDate", transferDate);
    // Account keys are local to a device's own ledger, so the accounts travel as references, which
    // the receiver resolves with WriteRules::localKey.
    WriteRules::addReference(op, "fromAccount", ReplicatedTable::Account, fromAccountKey);
    WriteRules::addReference(op, "toAccount", ReplicatedTable::Account, toAccountKey);
    op.setText("amount", amount).setText("currency", currency).setText("currencyAmount", currencyAmount);
    op.setText("notes", notes);
    return op;
}

// The fields an addition and an update of a received transfer share.
struct ReceivedTransfer {
    std::string transferDate;
    SyncPayload::Reference fromAccount;
    SyncPayload::Reference toAccount;
    // Must stay declared above currencyAmount: members are initialised in declaration order, and
    // the initialiser of currencyAmount uses amount.
    SyncPayload::Amount amount;
    std::string currency;
    SyncPayload::Amount currencyAmount;
    std::string notes;

    // Reads every field in one go, before the caller asks accept(). Currency and currencyAmount
    // are read as optional, with the native currency and amount itself handed in as their
    // fallbacks: a transfer of 50 sent without a currencyAmount then takes 50 out of one account
    // and puts 50 into the other.
    explicit ReceivedTransfer(SyncPayload& p)
        : transferDate(p.date("transferDate")),
          fromAccount(p.reference("fromAccount")),
          toAccount(p.reference("toAccount")),
          amount(p.amount("amount")),
          currency(p.optionalText("currency", BVAppSettings::getNativeCurrency())),
          currencyAmount(p.optionalAmount("currencyAmount", amount)),
          notes(p.optionalText("notes")) {}

    // Looked up on each call, not in the constructor, so the process methods resolve accounts only
    // after the payload has been accepted.
    int fromAccountKey() const { return WriteRules::localKey(ReplicatedTable::Account, fromAccount); }
    int toAccountKey() const { return WriteRules::localKey(ReplicatedTable::Account, toAccount); }
};

// Out of the from-account goes what it holds in its currency; into the to-account what arrives.
void addTransferMovements(WriteTransaction& tx, int key, int fromAccountKey, int toAccountKey, double amount,
                          double currencyAmount, const std::string& transferDate) {
    // The two sides differ when the accounts hold different currencies. With amount 90 and
    // currencyAmount 100, the from-account gets a TransferOut of 100 and the to-account a
    // TransferIn of 90. Both rows carry the transfer's key, by which deleteTransferMovements finds
    // them again.
    WriteRules::addMovement(tx, TransType::TransferOut, fromAccountKey, key, currencyAmount, transferDate,
                            "Couldn't insert AccountLog record");
    WriteRules::addMovement(tx, TransType::TransferIn, toAccountKey, key, amount, transferDate,
                            "Couldn't insert AccountLog record");
}

// Removes both sides of one transfer. The types are matched along with transKey, so a movement of
// another type that happens to carry the same number is left alone.
void deleteTransferMovements(WriteTransaction& tx, int key, const std::string& message) {
    tx.exec(sql("DELETE FROM AccountTrans WHERE transType in (%d, %d) and transKey = %d;", TransType::TransferOut,
                TransType::TransferIn, key),
            message);
}

// Old transfers: the account's stored balance moves by `change`, logged in the old account log as
// `logType` with the other account and the new balance; the opening-balance movement follows the
// stored balance. Answers the log row's key.
int moveStoredBalance(WriteTransaction& tx, int accountKey, int otherAccountKey, double change, TransType logType,
                      double amount, const std::string& transferDate, const std::string& message) {
    // The new balance is worked out here and written back as a whole, so the read has to belong to
    // the same transaction as the updates. With 200 stored and a change of -50, 150 goes into
    // Account, into the SetBalance movement and into newBalance of the log row, while the log's
    // transAmount is the unsigned 50.
    const double balance =
        fnd::numberFromText(
            tx.queryText(sql("SELECT balance FROM Account WHERE key = %d;", accountKey), "Couldn't get account balance")
                .value_or("")) +
        change;
    tx.exec(sql("UPDATE Account SET balance = %f WHERE key = %d", balance, accountKey), message);
    // Only an existing SetBalance movement is changed; for an account without one this statement
    // matches no row and adds none.
    tx.exec(sql("UPDATE AccountTrans SET transAmount = %f WHERE transType = %d and accountKey = %d;", balance,
                TransType::SetBalance, accountKey),
            message);
    // Here transKey holds the other account's key, since this kind of transfer has no row of its
    // own to point to. The time stamp is the moment of writing, whereas transDate is the date
    // given for the transfer.
    return tx.insert(sql("INSERT INTO AccountLog(key, accountKey, timeStamp, transType, transKey, transAmount, "
                         "newBalance, transDate) VALUES(%d, %d, datetime('now', 'localtime'), %d, %d, %f, %f, "
                         "date(%@));",
                         tx.newKey("AccountLog"), accountKey, logType, otherAccountKey, amount, balance, transferDate),
                     "Couldn't insert AccountLog record");
}

}  // namespace

// ---- Origin-pair look-ups ----

std::optional<Transfer> TransferSync::getTransferWithDeviceIdKey(int deviceIdKey, int deviceKey) {
    // Finds a transfer by its origin, the pair of device and that device's own key, which is how a
    // received update or delete names its row. The column list and RecordRows::transfer belong
    // together: the row is read back in the form the list selects.
    const std::string select = std::string("SELECT ") + RecordRows::kTransferColumns + " FROM Transfer";
    const auto row = WriteRules::rowWithOrigin(select.c_str(), deviceIdKey, deviceKey);
    if (!row) return std::nullopt;
    return RecordRows::transfer(*row);
}

std::string TransferSync::getDeviceIdForTransferWithKey(int key) {
    return WriteRules::deviceIdForKey(ReplicatedTable::Transfer, key);
}

int TransferSync::getDeviceKeyForTransferWithKey(int key) {
    return WriteRules::deviceKeyForKey(ReplicatedTable::Transfer, key);
}

// The opposite direction to the two look-ups above: from the origin pair to the key this ledger
// uses.
int TransferSync::getTransferKeyWithDeviceId(const std::string& deviceId, int deviceKey) {
    return WriteRules::localKeyWithDeviceId(ReplicatedTable::Transfer, deviceId, deviceKey);
}

// ---- Local entries ----

int TransferSync::addTransfer(const std::string& transferDate, int fromAccountKey, int toAccountKey,
                              const std::string& amount, const std::string& currency, const std::string& currencyAmount,
                              int recurringKey, const std::string& notes, const Bill* bill, bool needTrans) {
    const int billKey = bill ? bill->key : 0;
    // The write gives back the new row's key, and the second function needs that key to build the
    // operation, so the operation can't be prepared beforehand.
    const int key = WriteRules::localChange(
        [&] {
            // The two -1 values mark a local entry: a received transfer passes its sender's
            // deviceKey and the operation's sequence number in these places.
            return addTransferInternal(transferDate, fromAccountKey, toAccountKey, amount, currency, currencyAmount,
                                       recurringKey, notes, billKey, needTrans, WriteRules::thisDeviceIdKey(), -1, -1);
        },
        [&](int newKey) {
            SyncOperation op =
                withTransferFields(WriteRules::operationOnNewRow("AddTransfer", newKey), transferDate, fromAccountKey,
                                   toAccountKey, amount, currency, currencyAmount, notes);
            WriteRules::addSchedule(op, ReplicatedTable::RecurringTransfer, recurringKey);
            WriteRules::addReference(op, "bill", ReplicatedTable::Bill, billKey);
            return op;
        });
    // A failed add gives 0 and refreshes nothing. With needTrans false the refresh is left out
    // even after a successful add.
    if (key && needTrans) WriteRules::refreshHome({HomeSectionAccounts});
    return key;
}

bool TransferSync::updateTransfer(const Transfer& transfer, const std::string& transferDate, int fromAccountKey,
                                  int toAccountKey, const std::string& amount, const std::string& currency,
                                  const std::string& currencyAmount, const std::string& notes) {
    // The transfer passed in is the state before the change: its key selects the row, and its old
    // accounts are needed to clear what was held about them.
    return WriteRules::localChange(
        [&] {
            return updateTransferInternal(transfer, transferDate, fromAccountKey, toAccountKey, amount, currency,
                                          currencyAmount, notes, -1);
        },
        [&](bool) {
            SyncOperation op = withTransferFields(
                WriteRules::operationOnRow("UpdateTransfer", ReplicatedTable::Transfer, transfer.key), transferDate,
                fromAccountKey, toAccountKey, amount, currency, currencyAmount, notes);
            // Taken after the write, which replaces both movements and puts their reconciled marks
            // back, so the marks are added for the rows as they now stand.
            ReconciledMarks::addTo(op, transfer.key, {TransType::TransferOut, TransType::TransferIn});
            return op;
        });
}

bool TransferSync::deleteTransfer(const Transfer& transfer) {
    // The operation is an argument, so it is built before the delete runs, while the row it
    // identifies still exists.
    return WriteRules::localDelete(
        WriteRules::operationOnRow("DeleteTransfer", ReplicatedTable::Transfer, transfer.key),
        [&] { return deleteTransferInternal(transfer, -1); });
}

// The older form of transfer: one amount for both sides, with no currency or notes. The operation
// carries no deviceKey, because no Transfer row is created that a later update or delete could
// name.
bool TransferSync::performTransfer(double amount, int fromAccountKey, int toAccountKey, const std::string& transferDate,
                                   const Bill* bill, bool needTrans) {
    const int billKey = bill ? bill->key : 0;
    return WriteRules::localChange(
        [&] {
            return performTransferInternal(amount, fromAccountKey, toAccountKey, transferDate, billKey, -1, needTrans);
        },
        [&](bool) {
            SyncOperation op("PerformTransfer");
            op.setIdentifier("deviceId", DeviceIdentity::getDeviceID());
            op.setReal("amount", amount);
            WriteRules::addReference(op, "fromAccount", ReplicatedTable::Account, fromAccountKey);
            WriteRules::addReference(op, "toAccount", ReplicatedTable::Account, toAccountKey);
            op.setText("transferDate", transferDate);
            WriteRules::addReference(op, "bill", ReplicatedTable::Bill, billKey);
            return op;
        });
}

// ---- Apply entries ----

void TransferSync::processAddTransfer(const ReceivedOperation& operation, int lastUpdateSeq) {
    SyncPayload p(operation, lastUpdateSeq);
    std::string deviceId = p.identifier("deviceId");
    int deviceKey = p.integer("deviceKey");
    ReceivedTransfer in(p);
    const WriteRules::ReceivedSchedule schedule = WriteRules::readSchedule(p, ReplicatedTable::RecurringTransfer);
    SyncPayload::Reference bill = p.reference("bill");
    // Nothing is written until every field has been read and the payload accepted; the key
    // look-ups come after this point too.
    if (!p.accept()) return;
    // The row keeps the sender's deviceId and deviceKey as its origin, so later operations on this
    // transfer find it through getTransferWithDeviceIdKey. The schedule is resolved with the same
    // deviceId.
    addTransferInternal(in.transferDate, in.fromAccountKey(), in.toAccountKey(), in.amount.text, in.currency,
                        in.currencyAmount.text,
                        WriteRules::scheduleKey(ReplicatedTable::RecurringTransfer, schedule, deviceId), in.notes,
                        WriteRules::localKey(ReplicatedTable::Bill, bill), true, DeviceKeys::getDeviceIdKey(deviceId),
                        deviceKey, lastUpdateSeq);
}

void TransferSync::processUpdateTransfer(const ReceivedOperation& operation, int lastUpdateSeq) {
    SyncPayload p(operation, lastUpdateSeq);
    std::optional<Transfer> transfer = p.record(&getTransferWithDeviceIdKey);
    ReceivedTransfer in(p);
    // accept() stands first so that it is called even when no transfer was found; the other order
    // would skip it through short-circuiting.
    if (!p.accept() || !transfer) return;
    updateTransferInternal(*transfer, in.transferDate, in.fromAccountKey(), in.toAccountKey(), in.amount.text,
                           in.currency, in.currencyAmount.text, in.notes, lastUpdateSeq);
}

void TransferSync::processDeleteTransfer(const ReceivedOperation& operation, int lastUpdateSeq) {
    SyncPayload p(operation, lastUpdateSeq);
    std::optional<Transfer> transfer = p.record(&getTransferWithDeviceIdKey);
    if (!p.accept() || !transfer) return;
    deleteTransferInternal(*transfer, lastUpdateSeq);
}

void TransferSync::processPerformTransfer(const ReceivedOperation& operation, int lastUpdateSeq) {
    SyncPayload p(operation, lastUpdateSeq);
    double amount = p.real("amount");
    SyncPayload::Reference fromAccount = p.reference("fromAccount");
    SyncPayload::Reference toAccount = p.reference("toAccount");
    std::string transferDate = p.date("transferDate");
    SyncPayload::Reference bill = p.reference("bill");
    // From here on the change goes the same way as a local one, except that it passes its real
    // sequence number and always asks for a transaction.
    if (!p.accept()) return;
    performTransferInternal(amount, WriteRules::localKey(ReplicatedTable::Account, fromAccount),
                            WriteRules::localKey(ReplicatedTable::Account, toAccount), transferDate,
                            WriteRules::localKey(ReplicatedTable::Bill, bill), lastUpdateSeq, true);
}

// ---- Internal ----

int TransferSync::addTransferInternal(const std::string& transferDate, int fromAccountKey, int toAccountKey,
                                      const std::string& amount, const std::string& currency,
                                      const std::string& currencyAmount, int recurringKey, const std::string& notes,
                                      int billKey, bool needTrans, int deviceIdKey, int deviceKey, int lastUpdateSeq) {
    const double arriving = WriteRules::amountFromText(amount);
    const double leaving = WriteRules::amountFromText(currencyAmount);
    // Checked before the transaction is opened, so amounts out of reach leave the ledger untouched
    // and the caller gets 0 instead of a key.
    if (!WriteRules::amountsWithinReach("Couldn't add  transfer", {arriving, leaving})) return 0;
    WriteTransaction tx(needTrans);
    // Twelve placeholders stand against eleven arguments: the first, key, is supplied by
    // insertRowWith, which returns it. Keep the arguments in column order after it. The arriving
    // amount is stored as a number, but currencyAmount as the text it came in.
    const int key = tx.insertRowWith(
        ReplicatedTable::Transfer,
        "INSERT INTO Transfer (key, deviceKey, transferDate, fromAccount, toAccount, amount, notes, deviceIdKey, "
        "billKey, currency, currencyAmount, recurringKey) VALUES (?, ?, date(?), ?, ?, ?, ?, ?, ?, ?, ?, ?);",
        "Couldn't add  transfer", deviceKey, transferDate, fromAccountKey, toAccountKey, arriving, notes, deviceIdKey,
        billKey, currency, currencyAmount, recurringKey);
    addTransferMovements(tx, key, fromAccountKey, toAccountKey, arriving, leaving, transferDate);
    // The bill is tied to the Transfer row's key, so this must follow the insert. It is called
    // with 0 when no bill is involved.
    BillSync::markPaid(tx, billKey, key);
    // Stored before the commit, so that a received change and its sequence number are kept
    // together or not at all.
    tx.storeSequence(lastUpdateSeq);
    if (!tx.commit()) return 0;
    StaleData stale;
    stale.accounts = {fromAccountKey, toAccountKey};
    stale.billReminders = billKey != 0;
    WriteRules::clearStale(stale);
    return key;
}

bool TransferSync::updateTransferInternal(const Transfer& transfer, const std::string& transferDate, int fromAccountKey,
                                          int toAccountKey, const std::string& amount, const std::string& currency,
                                          const std::string& currencyAmount, const std::string& notes,
                                          int lastUpdateSeq) {
    const double arriving = WriteRules::amountFromText(amount);
    const double leaving = WriteRules::amountFromText(currencyAmount);
    if (!WriteRules::amountsWithinReach("Can't update  transfer record", {arriving, leaving})) return false;
    WriteTransaction tx;
    // The marks have to be read before the movements are deleted below and reapplied once the new
    // ones exist; in any other order an edit would lose which sides were reconciled.
    const ReconciledMarks marks(tx, {TransType::TransferOut, TransType::TransferIn}, transfer.key);
    // billKey, recurringKey and the origin pair are not in this list, so an edited transfer keeps
    // its bill, its schedule and its identity across devices.
    tx.exec(sql("UPDATE Transfer SET transferDate = date(%@), amount = %f, fromAccount = %d, toAccount = %d, notes = "
                "%@, currency = %@, currencyAmount = %@ WHERE key = %d",
                transferDate, arriving, fromAccountKey, toAccountKey, notes, currency, currencyAmount, transfer.key),
            "Can't update  transfer record");
    deleteTransferMovements(tx, transfer.key, "Could delete AccountTrans transfer record");
    addTransferMovements(tx, transfer.key, fromAccountKey, toAccountKey, arriving, leaving, transferDate);
    marks.reapply(tx);
    tx.storeSequence(lastUpdateSeq);
    if (!tx.commit()) return false;
    StaleData stale;
    // Both the old and the new accounts are listed. If a transfer from 3 to 5 now goes to 7,
    // account 5 has lost a movement and must be refreshed as well as 3 and 7.
    stale.accounts = {transfer.fromAccount, transfer.toAccount, fromAccountKey, toAccountKey};
    WriteRules::clearStale(stale);
    return true;
}

bool TransferSync::deleteTransferInternal(const Transfer& transfer, int lastUpdateSeq) {
    WriteTransaction tx;
    // Links to the transfer are released first, while its row is still there, and in the same
    // transaction, so a failed delete keeps them.
    RecordLinks::release(tx, ReplicatedTable::Transfer, transfer.key);
    tx.exec(sql("DELETE FROM Transfer where key = %d", transfer.key), "Can't delete the transfer record");
    deleteTransferMovements(tx, transfer.key, "Could delete AccountTrans transfer records");
    // Uses the bill key from the record passed in, as the row itself has just been deleted.
    BillSync::markUnpaid(tx, transfer.billKey);
    tx.storeSequence(lastUpdateSeq);
    if (!tx.commit("Couldn't commit transaction")) return false;
    StaleData stale;
    stale.accounts = {transfer.fromAccount, transfer.toAccount};
    stale.billReminders = transfer.billKey != 0;
    WriteRules::clearStale(stale);
    return true;
}

bool TransferSync::performTransferInternal(double amount, int fromAccountKey, int toAccountKey,
                                           const std::string& transferDate, int billKey, int lastUpdateSeq,
                                           bool needTrans) {
    if (!WriteRules::amountsWithinReach("Couldn't update from Account record", {amount})) return false;
    WriteTransaction tx(needTrans);
    // Out first, then in. The second call reads the balance afresh, so even a transfer from an
    // account to itself comes out even: 200 goes to 150 and back to 200.
    moveStoredBalance(tx, fromAccountKey, toAccountKey, -amount, TransType::OldTransferOut, amount, transferDate,
                      "Couldn't update from Account record");
    const int logKey = moveStoredBalance(tx, toAccountKey, fromAccountKey, amount, TransType::OldTransferIn, amount,
                                         transferDate, "Couldn't update to Account record");
    // Without a Transfer row, the bill is tied to the log row of the receiving side, so the key
    // given here comes from AccountLog and not from Transfer as in addTransferInternal.
    BillSync::markPaid(tx, billKey, logKey);
    tx.storeSequence(lastUpdateSeq);
    // Both balances, both log rows, the bill and the sequence number are committed by this one
    // call; if it fails, false is returned and no stale data is cleared.
    if (!tx.commit()) return false;
    StaleData stale;
    stale.accounts = {fromAccountKey, toAccountKey};
    stale.billReminders = billKey != 0;
    WriteRules::clearStale(stale);
    return true;
}
