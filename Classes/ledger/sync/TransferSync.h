#pragma once
// Every write of the Transfer table, local and received, with the transfer's two movements: out of
// the from-account and into the to-account. `currencyAmount`, in `currency`, is what leaves the
// from-account; `amount` is what arrives in the to-account, in that account's currency. Both come
// as decimal text, and either one not a finite number refuses the write. A transfer may pay a bill
// of the transfer kind: the bill is marked paid, and unpaid again when the transfer goes.
//
// Also the old form of a transfer, "PerformTransfer", which moves the stored balances of both
// accounts and logs the move in the old account log; no screen starts it, but peers may send it.
//
// Local entries report a failed write: additions answer 0 instead of a key, the others false. A
// failed write leaves no change behind and queues nothing.
#include <optional>
#include <string>

#include "Classes/ledger/core/Bill.h"
#include "Classes/ledger/core/Transfer.h"
#include "Classes/ledger/sync/ReceivedOperation.h"
#include "Platform/foundation/Value.h"

class TransferSync {
public:
    // ---- Origin-pair look-ups ----
    static std::optional<Transfer> getTransferWithDeviceIdKey(int deviceIdKey, int deviceKey);
    static std::string getDeviceIdForTransferWithKey(int key);
    static int getDeviceKeyForTransferWithKey(int key);
    static int getTransferKeyWithDeviceId(const std::string& deviceId, int deviceKey);

    // ---- Local entries ----
    // bill: the bill it pays, or nullptr. needTrans false: the write joins the caller's transaction
    // and the caller refreshes the home screen.
    static int addTransfer(const std::string& transferDate, int fromAccountKey, int toAccountKey,
                           const std::string& amount, const std::string& currency, const std::string& currencyAmount,
                           int recurringKey, const std::string& notes, const Bill* bill, bool needTrans);
    // `transfer` as stored. The bill it pays stays.
    static bool updateTransfer(const Transfer& transfer, const std::string& transferDate, int fromAccountKey,
                               int toAccountKey, const std::string& amount, const std::string& currency,
                               const std::string& currencyAmount, const std::string& notes);
    static bool deleteTransfer(const Transfer& transfer);
    static bool performTransfer(double amount, int fromAccountKey, int toAccountKey, const std::string& transferDate,
                                const Bill* bill, bool needTrans);

    // ---- Apply entries ----
    static void processAddTransfer(const ReceivedOperation& operation, int lastUpdateSeq);
    static void processUpdateTransfer(const ReceivedOperation& operation, int lastUpdateSeq);
    static void processDeleteTransfer(const ReceivedOperation& operation, int lastUpdateSeq);
    static void processPerformTransfer(const ReceivedOperation& operation, int lastUpdateSeq);

    // ---- The SQL of each change ----
    // deviceKey -1: the new row's own key. lastUpdateSeq -1: a local change. billKey 0: no bill.
    static int addTransferInternal(const std::string& transferDate, int fromAccountKey, int toAccountKey,
                                   const std::string& amount, const std::string& currency,
                                   const std::string& currencyAmount, int recurringKey, const std::string& notes,
                                   int billKey, bool needTrans, int deviceIdKey, int deviceKey, int lastUpdateSeq);
    static bool updateTransferInternal(const Transfer& transfer, const std::string& transferDate, int fromAccountKey,
                                       int toAccountKey, const std::string& amount, const std::string& currency,
                                       const std::string& currencyAmount, const std::string& notes, int lastUpdateSeq);
    static bool deleteTransferInternal(const Transfer& transfer, int lastUpdateSeq);
    static bool performTransferInternal(double amount, int fromAccountKey, int toAccountKey,
                                        const std::string& transferDate, int billKey, int lastUpdateSeq,
                                        bool needTrans);
};
