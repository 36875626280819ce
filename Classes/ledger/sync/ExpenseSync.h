#pragma once
// Every write of the Expense table, local and received, in its three shapes: a single row; an
// expense divided across months, a master row with the whole amount and one part a month (the day
// kept, or the month's last day when it has fewer); and an expense split over categories, a master
// with one part per category line. Budgets count the single rows and the parts; the single row or
// the master carries the movement on the paying account (AccountTrans type 1) and the bill it paid.
//
// Each write keeps in step: the account's movement (in the account's currency when the expense's
// currency is the account's, else in the home currency; a master's parts in mixed currencies count
// in the home currency), the bill's paid mark, the subcategory's in-use flag, the rollover chain of
// the subcategory's closed budget periods, and the cached figures. A part keeps its movement on the
// master's account: changing a part changes the master's movement, never the account.
//
// Text arguments are plain text as typed. `amount` is in the home currency; `currencyAmount`, in
// `currency`, is decimal text; either one not a finite number, or a date that is not a day, refuses
// the write. Local entries report a failed write with 0; a failed write leaves no change behind and
// queues nothing.
#include <optional>
#include <string>
#include <vector>

#include "Classes/ledger/core/Bill.h"
#include "Classes/ledger/core/CategorySplit.h"
#include "Classes/ledger/core/Expense.h"
#include "Classes/ledger/sync/ReceivedOperation.h"
#include "Platform/foundation/Value.h"

class ExpenseSync {
public:
    // ---- Origin-pair look-ups ----
    // The row with that origin pair (DeviceInfo key 0: the first with that origin key), with its
    // category's and subcategory's names; nullopt when there is none, or its category or
    // subcategory is missing.
    static std::optional<Expense> getExpenseWithDeviceIdKey(int deviceIdKey, int deviceKey);
    static std::string getDeviceNameForExpenseWithKey(int key);

    // ---- Local entries ----
    // A new expense (`expense` nullptr), with `periods` of 2 or more divided across that many months
    // from `expenseDateString`, paying `bill` (or nullptr): answers the key of its single row or
    // master. A change of `expense` as stored (the bill, periods and recurring key stay as they
    // are): answers its master's key, or its own for a single row or master. payFromAccountKey and
    // payeeKey 0: none. needTrans false: a new expense joins the caller's transaction (the daily
    // generation) and the caller refreshes the home screen.
    static int addUpdateExpense(const Expense* expense, const Bill* bill, bool receiptImageNeedsSaving,
                                const std::string& expenseDateString, int catKey, int subCatKey, double amount,
                                int periods, const std::string& notesString, int payFromAccountKey, int payeeKey,
                                const std::string& currency, const std::string& currencyAmount, int recurringKey,
                                bool needTrans);
    // `expense` as stored; a master goes with its parts, the last part with its master. Answers the
    // key whose account movement was removed (the master's when the master went too).
    static int deleteExpense(const Expense& expense);
    // An expense split over the category lines of `splitItems` (at least one), each with its own
    // home-currency and currency amount: answers the master's key.
    static int addSplitExpense(const std::vector<CategorySplit>& splitItems, const Bill* bill,
                               bool receiptImageNeedsSaving, const std::string& expenseDateString,
                               const std::string& notesString, int payFromAccountKey, int payeeKey);

    // ---- Apply entries ----
    static void processAddExpense(const ReceivedOperation& operation, int lastUpdateSeq);
    static void processUpdateExpense(const ReceivedOperation& operation, int lastUpdateSeq);
    static void processDeleteExpense(const ReceivedOperation& operation, int lastUpdateSeq);
    static void processAddSplitExpense(const ReceivedOperation& operation, int lastUpdateSeq);

    // ---- The SQL of each change ----
    // deviceKeys: the origin keys of the rows, single row or master first, then the parts (nullptr:
    // each row its own key). lastUpdateSeq -1: a local change. timeStamp: SQLite datetime text.
    // Additions answer the keys written in that order, none when the write failed.
    static std::vector<int> addExpenseInternal(int billKey, bool receiptImageNeedsSaving,
                                               const std::string& expenseDateString, int catKey, int subCatKey,
                                               double amount, int periods, const std::string& notesString,
                                               int payFromAccountKey, int payeeKey, const std::string& currency,
                                               const std::string& currencyAmount, int recurringKey, int deviceIdKey,
                                               const std::vector<int>* deviceKeys, const std::string& timeStamp,
                                               int lastUpdateSeq, bool needTrans);
    // `periods` travels with a change but is not written.
    static bool updateExpenseInternal(const Expense& expense, bool receiptImageNeedsSaving,
                                      const std::string& expenseDateString, int catKey, int subCatKey, double amount,
                                      int periods, const std::string& notesString, int payFromAccountKey, int payeeKey,
                                      const std::string& currency, const std::string& currencyAmount,
                                      const std::string& timeStamp, int lastUpdateSeq);
    // Answers the key whose movement was removed, 0 when the write failed.
    static int deleteExpenseInternal(const Expense& expense, int lastUpdateSeq);
    static std::vector<int> addSplitExpenseInternal(const std::vector<CategorySplit>& splitItems, int billKey,
                                                    bool receiptImageNeedsSaving, const std::string& expenseDateString,
                                                    const std::string& notesString, int payFromAccountKey, int payeeKey,
                                                    int deviceIdKey, const std::vector<int>* deviceKeys,
                                                    const std::string& timeStamp, int lastUpdateSeq);
};
