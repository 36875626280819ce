#pragma once
// Every write of the RecurringBill table, local and received: the definitions of bills that come
// back at a fixed frequency. A definition is owed to a payee (billType 0) or to an account (any
// other type), which travels as the origin pair of its own table. The amount is text, stored as
// given; dates "yyyy-MM-dd"; an end date "" means no end; notes are plain text as typed.
//
// An update rewrites every column, the modulus as passed; the schedule's start stays when the new
// next date is a later date of the same schedule at the same frequency (so the day of the month
// holds), and starts again at the new next date otherwise.
//
// The generation's update (`passedDate`, the day of the occurrence it made) reaches the other devices
// as a move of the schedule only; a received edit keeps the occurrences made that its writer had not
// seen (RecurringWrites' schedule progress).
//
// Local entries report a failed write: the add answers 0 instead of a key, update and delete false.
#include <optional>
#include <string>

#include "Classes/ledger/core/RecurringBill.h"
#include "Classes/ledger/sync/ReceivedOperation.h"
#include "Classes/ledger/sync/RecurringWrites.h"
#include "Platform/foundation/Value.h"

class RecurringBillSync {
public:
    // ---- Origin-pair look-ups ----
    // Key, bill type, payee or account, amount, next date, frequency, modulus, currency and currency
    // amount of the definition with that origin pair (a NULL currency reads as the home currency, a
    // NULL currency amount as the amount), or nullopt.
    static std::optional<RecurringBill> getRecurringBillWithDeviceIdKey(int deviceIdKey, int deviceKey);
    static std::string getDeviceNameForRecurringBillWithKey(int key);
    static std::string getDeviceIdForRecurringBillWithKey(int key);
    static int getDeviceKeyForRecurringBillWithKey(int key);
    static int getRecurringBillKeyWithDeviceId(const std::string& deviceId, int deviceKey);

    // ---- Local entries ----
    static int addRecurringBill(int payeeOrAccountKey, const std::string& amount, const std::string& currency,
                                const std::string& currencyAmount, const std::string& nextGenDate,
                                const std::string& endDate, bool generateNow, int billType, int recurringIndex,
                                int catKey, int subCatKey, int payFromAccountKey, const std::string& notesText);
    // Only the record's key is used.
    static bool updateRecurringBill(const RecurringBill& recurringBill, int payeeOrAccountKey,
                                    const std::string& amount, const std::string& currency,
                                    const std::string& currencyAmount, const std::string& nextGenDate,
                                    const std::string& endDate, bool generateNow, int billType, int recurringIndex,
                                    int modulus, int catKey, int subCatKey, int payFromAccountKey,
                                    const std::string& notesText, bool needTrans, const std::string& passedDate = "");
    static bool deleteRecurringBill(const RecurringBill& recurringBill);

    // ---- Apply entries ----
    static void processAddRecurringBill(const ReceivedOperation& operation, int lastUpdateSeq);
    static void processUpdateRecurringBill(const ReceivedOperation& operation, int lastUpdateSeq);
    static void processDeleteRecurringBill(const ReceivedOperation& operation, int lastUpdateSeq);

    // ---- The SQL of each change ----
    static int addRecurringBillInternal(int payeeOrAccountKey, const std::string& amount, const std::string& currency,
                                        const std::string& currencyAmount, const std::string& nextGenDate,
                                        const std::string& endDate, bool generateNow, int billType, int recurringIndex,
                                        int deviceIdKey, int deviceKey, int catKey, int subCatKey,
                                        int payFromAccountKey, const std::string& notesText, int lastUpdateSeq);
    static bool updateRecurringBillInternal(const RecurringBill& recurringBill, int payeeOrAccountKey,
                                            const std::string& amount, const std::string& currency,
                                            const std::string& currencyAmount, const std::string& nextGenDate,
                                            const std::string& endDate, bool generateNow, int billType,
                                            int recurringIndex, int modulus, int catKey, int subCatKey,
                                            int payFromAccountKey, const std::string& notesText, int lastUpdateSeq,
                                            bool needTrans, const ScheduleProgress& received = {});
    static bool deleteRecurringBillInternal(const RecurringBill& recurringBill, int lastUpdateSeq);
};
