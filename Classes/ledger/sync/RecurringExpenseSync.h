#pragma once
// Every write of the RecurringExpense table, local and received: the definitions of recurring
// expenses. Amounts are decimal text; dates "yyyy-MM-dd"; an end date "" means no end. The
// category is always that of the subcategory and never travels.
//
// An update rewrites every column, the modulus as passed; the schedule's start stays when the new
// next date is a later date of the same schedule at the same frequency (so the day of the month
// holds), and starts again at the new next date otherwise.
//
// A received update of the generation moves the schedule on only; a received edit keeps the
// occurrences made that its writer had not seen (RecurringWrites' schedule progress).
//
// Local entries report a failed write: the add answers 0 instead of a key, update and delete false.
#include <optional>
#include <string>

#include "Classes/ledger/core/RecurringExpense.h"
#include "Classes/ledger/sync/ReceivedOperation.h"
#include "Classes/ledger/sync/RecurringWrites.h"
#include "Platform/foundation/Value.h"

class RecurringExpenseSync {
public:
    // ---- Origin-pair look-ups ----
    static std::string getDeviceIdForRecurringExpenseWithKey(int key);
    static int getDeviceKeyForRecurringExpenseWithKey(int key);
    static int getRecurringExpenseKeyWithDeviceId(const std::string& deviceId, int deviceKey);
    static std::string getDeviceNameForRecurringExpenseWithKey(int key);

    // ---- Local entries ----
    static int addRecurringExpense(int subCatKey, const std::string& amount, const std::string& currency,
                                   const std::string& currencyAmount, int timesAYear, const std::string& nextGenDate,
                                   const std::string& endDate, bool generateNow, int payFrom, int payee);
    // Only the record's key is used. `passedDate`: the generation moves the schedule on past the
    // occurrence of that day it made (RecurringWrites' schedule progress); "" for a person's edit.
    static bool updateRecurringExpense(const RecurringExpense& recurringExpense, int subCatKey,
                                       const std::string& amount, const std::string& currency,
                                       const std::string& currencyAmount, int timesAYear,
                                       const std::string& nextGenDate, const std::string& endDate, bool generateNow,
                                       int modulus, int payFrom, int payee, bool needTrans,
                                       const std::string& passedDate = "");
    static bool deleteRecurringExpense(const RecurringExpense& recurringExpense);

    // ---- Apply entries ----
    // A received add is not matched against rows already here: the same add twice makes two rows.
    static void processAddRecurringExpense(const ReceivedOperation& operation, int lastUpdateSeq);
    static void processUpdateRecurringExpense(const ReceivedOperation& operation, int lastUpdateSeq);
    static void processDeleteRecurringExpense(const ReceivedOperation& operation, int lastUpdateSeq);

    // ---- The SQL of each change ----
    static int addRecurringExpenseInternal(int subCatKey, const std::string& amount, const std::string& currency,
                                           const std::string& currencyAmount, int timesAYear,
                                           const std::string& nextGenDate, const std::string& endDate, bool generateNow,
                                           int payFrom, int payee, int deviceIdKey, int deviceKey, int lastUpdateSeq);
    static bool updateRecurringExpenseInternal(int key, int subCatKey, const std::string& amount,
                                               const std::string& currency, const std::string& currencyAmount,
                                               int timesAYear, const std::string& nextGenDate,
                                               const std::string& endDate, bool generateNow, int modulus, int payFrom,
                                               int payee, int lastUpdateSeq, bool needTrans,
                                               const ScheduleProgress& received = {});
    static bool deleteRecurringExpenseInternal(int key, int lastUpdateSeq);
};
