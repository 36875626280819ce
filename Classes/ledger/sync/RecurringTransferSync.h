#pragma once
// Every write of the RecurringTransfer table, local and received: the definitions of recurring
// transfers between two accounts. Text arguments are plain text as typed; amounts are decimal text;
// dates "yyyy-MM-dd"; an end date "" means no end.
//
// An update that keeps the next date and the frequency leaves the schedule and the stored modulus
// alone; otherwise it writes the new next date, frequency and the modulus passed, keeping the
// schedule's start when the new next date is a later date of the same schedule (so the day of the
// month holds) and starting it again otherwise.
//
// The generation's update (`passedDate`, the day of the occurrence it made) reaches the other devices
// as a move of the schedule only; a received edit keeps the occurrences made that its writer had not
// seen (RecurringWrites' schedule progress).
//
// Local entries report a failed write: the add answers 0 instead of a key, update and delete false.
#include <optional>
#include <string>

#include "Classes/ledger/core/RecurringTransfer.h"
#include "Classes/ledger/sync/ReceivedOperation.h"
#include "Classes/ledger/sync/RecurringWrites.h"
#include "Platform/foundation/Value.h"

class RecurringTransferSync {
public:
    // ---- Origin-pair look-ups ----
    // Key, name, both accounts, amount, frequency and next date of the definition with that origin
    // pair, or nullopt.
    static std::optional<RecurringTransfer> getRecurringTransferWithDeviceIdKey(int deviceIdKey, int deviceKey);
    static std::string getDeviceIdForRecurringTransferWithKey(int key);
    static int getDeviceKeyForRecurringTransferWithKey(int key);
    static int getRecurringTransferKeyWithDeviceId(const std::string& deviceId, int deviceKey);

    // ---- Local entries ----
    static int addRecurringTransfer(const std::string& name, int fromAccountKey, int toAccountKey,
                                    const std::string& amount, const std::string& currency,
                                    const std::string& currencyAmount, int timesAYear, const std::string& nextGenDate,
                                    const std::string& endDate, bool generateNow);
    // The record's key, next date and frequency are used.
    static bool updateRecurringTransfer(const RecurringTransfer& recurringTransfer, const std::string& name,
                                        int fromAccountKey, int toAccountKey, const std::string& amount,
                                        const std::string& currency, const std::string& currencyAmount, int timesAYear,
                                        const std::string& nextGenDate, const std::string& endDate, bool generateNow,
                                        int modulus, bool needTrans, const std::string& passedDate = "");
    static bool deleteRecurringTransfer(const RecurringTransfer& recurringTransfer);

    // ---- Apply entries ----
    static void processAddRecurringTransfer(const ReceivedOperation& operation, int lastUpdateSeq);
    static void processUpdateRecurringTransfer(const ReceivedOperation& operation, int lastUpdateSeq);
    static void processDeleteRecurringTransfer(const ReceivedOperation& operation, int lastUpdateSeq);

    // ---- The SQL of each change ----
    static int addRecurringTransferInternal(const std::string& name, int fromAccountKey, int toAccountKey,
                                            const std::string& amount, const std::string& currency,
                                            const std::string& currencyAmount, int timesAYear,
                                            const std::string& nextGenDate, const std::string& endDate,
                                            bool generateNow, int deviceIdKey, int deviceKey, int lastUpdateSeq);
    static bool updateRecurringTransferInternal(const RecurringTransfer& recurringTransfer, const std::string& name,
                                                int fromAccountKey, int toAccountKey, const std::string& amount,
                                                const std::string& currency, const std::string& currencyAmount,
                                                int timesAYear, const std::string& nextGenDate,
                                                const std::string& endDate, bool generateNow, int modulus,
                                                int lastUpdateSeq, bool needTrans,
                                                const ScheduleProgress& received = {});
    static bool deleteRecurringTransferInternal(int key, int lastUpdateSeq);
};
