#pragma once
// Every write of the RecurringIncome table, local and received: the definitions of recurring income.
// Text arguments are plain text as typed; amounts are decimal text ("1250.00"); dates "yyyy-MM-dd";
// an end date "" means no end.
//
// The schedule: an add starts it at the next date. An update that keeps the next date and the
// frequency leaves it alone; one that moves the next date on to a later date of the same schedule
// (as the daily generation does) keeps its start, so the day of the month holds, and twice a month
// stores the half the new date lies in; any other change starts it again at the new next date.
//
// The generation's update (`passedDate`, the day of the occurrence it made) reaches the other devices
// as a move of the schedule only; a received edit keeps the occurrences made that its writer had not
// seen (RecurringWrites' schedule progress).
//
// Local entries report a failed write: the add answers 0 instead of a key, update and delete false.
// A failed write leaves no change behind and queues nothing.
#include <optional>
#include <string>

#include "Classes/ledger/core/RecurringIncome.h"
#include "Classes/ledger/sync/ReceivedOperation.h"
#include "Classes/ledger/sync/RecurringWrites.h"
#include "Platform/foundation/Value.h"

class RecurringIncomeSync {
public:
    // ---- Origin-pair look-ups ----
    // Key, name, amount, start and next date, frequency, notes, account, currency and currency
    // amount of the definition with that origin pair (a NULL currency reads as the home currency, a
    // NULL currency amount as the amount), or nullopt.
    static std::optional<RecurringIncome> getRecurringIncomeWithDeviceIdKey(int deviceIdKey, int deviceKey);
    static std::string getDeviceIdForRecurringIncomeWithKey(int key);
    static int getDeviceKeyForRecurringIncomeWithKey(int key);
    static int getRecurringIncomeKeyWithDeviceId(const std::string& deviceId, int deviceKey);
    static std::string getDeviceNameForRecurringIncomeWithKey(int key);

    // ---- Local entries ----
    static int addRecurringIncome(const std::string& name, const std::string& amount, const std::string& currency,
                                  const std::string& currencyAmount, const std::string& nextGenDate,
                                  const std::string& endDate, bool generateNow, int timesAYear,
                                  const std::string& notes, int addIncomeToAccountKey);
    // The record's key, next date and frequency are used.
    static bool updateRecurringIncome(const RecurringIncome& recurringIncome, const std::string& name,
                                      const std::string& amount, const std::string& currency,
                                      const std::string& currencyAmount, const std::string& nextGenDate,
                                      const std::string& endDate, bool generateNow, int timesAYear,
                                      const std::string& notes, int addIncomeToAccountKey, bool needTrans,
                                      const std::string& passedDate = "");
    static bool deleteRecurringIncome(const RecurringIncome& recurringIncome);

    // ---- Apply entries ----
    static void processAddRecurringIncome(const ReceivedOperation& operation, int lastUpdateSeq);
    static void processUpdateRecurringIncome(const ReceivedOperation& operation, int lastUpdateSeq);
    static void processDeleteRecurringIncome(const ReceivedOperation& operation, int lastUpdateSeq);

    // ---- The SQL of each change ----
    // deviceKey -1: the new row's own key. lastUpdateSeq -1: a local change.
    static int addRecurringIncomeInternal(const std::string& name, const std::string& amount,
                                          const std::string& currency, const std::string& currencyAmount,
                                          const std::string& nextGenDate, const std::string& endDate, bool generateNow,
                                          int timesAYear, const std::string& notes, int addIncomeToAccountKey,
                                          int deviceIdKey, int deviceKey, int lastUpdateSeq);
    static bool updateRecurringIncomeInternal(const RecurringIncome& recurringIncome, const std::string& name,
                                              const std::string& amount, const std::string& currency,
                                              const std::string& currencyAmount, const std::string& nextGenDate,
                                              const std::string& endDate, bool generateNow, int timesAYear,
                                              const std::string& notes, int addIncomeToAccountKey, int lastUpdateSeq,
                                              bool needTrans, const ScheduleProgress& received = {});
    static bool deleteRecurringIncomeInternal(int key, int lastUpdateSeq);
};
