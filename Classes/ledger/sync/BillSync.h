#pragma once
// Every write of the Bill table, local and received; after each one the bill reminders are rebuilt.
// A bill of type 0 is paid to a payee by an expense, any other type (1) into an account by a
// transfer: `payee` holds the payee's or the account's key. Paying is not a bill write: the paying
// expense or transfer marks the bill paid. Text arguments are plain text as typed; `amount` is in
// the home currency and `currencyAmount` (decimal text) in `currency`, and either one not a finite
// number refuses the write.
//
// Local entries report a failed write: additions answer 0 instead of a key, the others false. A
// failed write leaves no change behind and queues nothing.
#include <optional>
#include <string>

#include "Classes/ledger/core/Bill.h"
#include "Classes/ledger/sync/ReceivedOperation.h"
#include "Platform/foundation/Value.h"

class WriteTransaction;

class BillSync {
public:
    // ---- Origin-pair look-ups ----
    // Key, payeeKey, amount, dueDate, paid, expenseKey, currency (the home currency when none) and
    // currencyAmount (the amount when none) of the bill with that origin pair, or nullopt.
    static std::optional<Bill> getBillWithDeviceIdKey(int deviceIdKey, int deviceKey);
    static std::string getDeviceIdForBillWithKey(int key);
    static int getDeviceKeyForBillWithKey(int key);
    static int getBillKeyWithDeviceId(const std::string& deviceId, int deviceKey);
    static std::string getDeviceNameForBillWithKey(int key);

    // ---- Local entries ----
    // needTrans false: the write joins the caller's transaction and the caller refreshes the home
    // screen.
    static int addBill(int payee, double amount, const std::string& currency, const std::string& currencyAmount,
                       int recurringKey, const std::string& dueDate, int billType, int catKey, int subCatKey,
                       int payFromAccountKey, const std::string& notesText, bool needTrans);
    // A paid bill stays paid, with its paying entry.
    static bool updateBill(const Bill& bill, int payee, double amount, const std::string& currency,
                           const std::string& currencyAmount, const std::string& dueDate, int billType, int catKey,
                           int subCatKey, int payFromAccountKey, const std::string& notesText);
    // The expense or transfer that paid it stays.
    static bool deleteBill(const Bill& bill);

    // ---- Apply entries ----
    static void processAddBill(const ReceivedOperation& operation, int lastUpdateSeq);
    static void processUpdateBill(const ReceivedOperation& operation, int lastUpdateSeq);
    static void processDeleteBill(const ReceivedOperation& operation, int lastUpdateSeq);

    // ---- The SQL of each change ----
    // deviceKey -1: the new row's own key. lastUpdateSeq -1: a local change. timeStamp: SQLite
    // datetime text.
    static int addBillInternal(int payee, double amount, const std::string& currency, const std::string& currencyAmount,
                               int recurringKey, const std::string& dueDate, int billType, int deviceIdKey,
                               int deviceKey, const std::string& timeStamp, int lastUpdateSeq, int catKey,
                               int subCatKey, int payFromAccountKey, const std::string& notesText, bool needTrans);
    static bool updateBillInternal(const Bill& bill, int payee, double amount, const std::string& currency,
                                   const std::string& currencyAmount, const std::string& dueDate, int billType,
                                   int catKey, int subCatKey, int payFromAccountKey, const std::string& notesText,
                                   const std::string& timeStamp, int lastUpdateSeq);
    static bool deleteBillInternal(const Bill& bill, int lastUpdateSeq);

    // ---- Paying, inside the paying expense's or transfer's write ----
    // The bill is paid by the entry `entryKey`; unpaid again (no entry) when that entry goes. A
    // billKey below 1 names no bill. The write then rebuilds the reminders (StaleData::billReminders).
    static void markPaid(WriteTransaction& tx, int billKey, int entryKey);
    static void markUnpaid(WriteTransaction& tx, int billKey);
};
