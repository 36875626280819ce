#pragma once
// Every write of the Payee table, local and received. Text arguments are plain text as typed; the
// statements quote it and the queued operation carries it in the wire form.
//
// Local entries report a failed write: additions answer 0 instead of a key, updates and deletes
// false. A failed write leaves no change behind and queues nothing.
#include <optional>
#include <string>
#include <vector>

#include "Classes/ledger/core/Payee.h"
#include "Classes/ledger/sync/ReceivedOperation.h"
#include "Platform/foundation/Value.h"

class PayeeSync {
public:
    // ---- Origin-pair look-ups ----
    // Key, name, account number, phone number and web address (no notes) of the payee with that
    // origin pair, or nullopt.
    static std::optional<Payee> getPayeeWithDeviceIdKey(int deviceIdKey, int deviceKey);
    static std::string getDeviceIdForPayeeWithKey(int key);
    static int getDeviceKeyForPayeeWithKey(int key);
    static int getPayeeKeyWithDeviceId(const std::string& deviceId, int deviceKey);

    // ---- Local entries ----
    static int addPayee(const std::string& payeeName, const std::string& accountNumber, const std::string& phoneNumber,
                        const std::string& webURL, const std::string& notesString);
    static bool updatePayee(const Payee& payee, const std::string& payeeName, const std::string& accountNumber,
                            const std::string& phoneNumber, const std::string& webURL, const std::string& notesString);
    // Also removes the bills and recurring bills owed to the payee and clears it from expenses and
    // recurring expenses.
    static bool deletePayee(const Payee& payee);

    // ---- Apply entries ----
    static void processAddPayee(const ReceivedOperation& operation, int lastUpdateSeq);
    static void processUpdatePayee(const ReceivedOperation& operation, int lastUpdateSeq);
    static void processDeletePayee(const ReceivedOperation& operation, int lastUpdateSeq);

    // ---- The SQL of each change, in its own transaction ----
    // deviceKey -1: the new row's own key. lastUpdateSeq -1: a local change.
    static int addPayeeInternal(const std::string& payeeName, const std::string& accountNumber,
                                const std::string& phoneNumber, const std::string& webURL,
                                const std::string& notesString, int deviceIdKey, int deviceKey, int lastUpdateSeq);
    static bool updatePayeeInternal(const Payee& payee, const std::string& payeeName, const std::string& accountNumber,
                                    const std::string& phoneNumber, const std::string& webURL,
                                    const std::string& notesString, int lastUpdateSeq);
    static bool deletePayeeInternal(const Payee& payee, int lastUpdateSeq);
};
