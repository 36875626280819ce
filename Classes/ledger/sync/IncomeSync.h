#pragma once
// Every write of the Income table, local and received, with the income's movement on the account
// it is credited to. Text arguments are plain text as typed. Amounts come as decimal text: `amount`
// in the home currency, `currencyAmount` in `currency`; either one not a finite number refuses the
// write.
//
// Local entries report a failed write: additions answer 0 instead of a key, the others false. A
// failed write leaves no change behind and queues nothing.
#include <optional>
#include <string>

#include "Classes/ledger/core/Income.h"
#include "Classes/ledger/sync/ReceivedOperation.h"
#include "Platform/foundation/Value.h"

class IncomeSync {
public:
    // ---- Origin-pair look-ups ----
    // The entry with that origin pair (DeviceInfo key 0: the first with that origin key), or nullopt.
    static std::optional<Income> getIncomeWithDeviceIdKey(int deviceIdKey, int deviceKey);
    static std::string getDeviceNameForIncomeWithKey(int key);

    // ---- Local entries ----
    // account 0: credited to no account. needTrans false: the write joins the caller's transaction
    // and the caller refreshes the home screen.
    static int addIncome(const std::string& name, const std::string& incomeDate, const std::string& amount,
                         const std::string& currency, const std::string& currencyAmount, int recurringKey,
                         const std::string& notes, int account, bool needTrans);
    // `income` as stored.
    static bool updateIncome(const Income& income, const std::string& name, const std::string& incomeDate,
                             const std::string& amount, const std::string& currency, const std::string& currencyAmount,
                             const std::string& notes, int account);
    static bool deleteIncome(const Income& income);

    // ---- Apply entries ----
    static void processAddIncome(const ReceivedOperation& operation, int lastUpdateSeq);
    static void processUpdateIncome(const ReceivedOperation& operation, int lastUpdateSeq);
    static void processDeleteIncome(const ReceivedOperation& operation, int lastUpdateSeq);

    // ---- The SQL of each change ----
    // deviceKey -1: the new row's own key. lastUpdateSeq -1: a local change. timeStamp: SQLite
    // datetime text; an update keeps the stamp of the addition.
    static int addIncomeInternal(const std::string& name, const std::string& incomeDate, const std::string& amount,
                                 const std::string& currency, const std::string& currencyAmount, int recurringKey,
                                 const std::string& notes, int account, int deviceIdKey, int deviceKey,
                                 const std::string& timeStamp, int lastUpdateSeq, bool needTrans);
    static bool updateIncomeInternal(const Income& income, const std::string& name, const std::string& incomeDate,
                                     const std::string& amount, const std::string& currency,
                                     const std::string& currencyAmount, const std::string& notes, int account,
                                     const std::string& timeStamp, int lastUpdateSeq);
    static bool deleteIncomeInternal(const Income& income, int lastUpdateSeq);
};
