#pragma once
// Every replicated write of the Account table, local and received: an account with its opening
// balance (the one set-balance movement of the account), its changes, its delete with everything
// that belongs to it, and the reconciled flag of one account movement. Text arguments are plain
// text as typed; amounts are in the account's own currency.
//
// Local entries report a failed write: additions answer 0 instead of a key, the others false. A
// failed write leaves no change behind and queues nothing. An opening balance that is not a finite
// number is refused.
#include <optional>
#include <string>
#include <vector>

#include "Classes/ledger/core/AccountTrans.h"
#include "Classes/ledger/core/BVAccount.h"
#include "Classes/ledger/sync/ReceivedOperation.h"
#include "Platform/foundation/Value.h"

class AccountSync {
public:
    // ---- Origin-pair look-ups ----
    // Key, name, accountType, balance, currency (the home currency when none) and icon of the
    // account with that origin pair, or nullopt.
    static std::optional<BVAccount> getAccountWithDeviceIdKey(int deviceIdKey, int deviceKey);
    static std::string getDeviceIdForAccountWithKey(int key);
    static int getDeviceKeyForAccountWithKey(int key);
    static int getAccountKeyWithDeviceId(const std::string& deviceId, int deviceKey);

    // ---- Local entries ----
    static int addAccount(const std::string& name, const std::string& accountType, const std::string& icon,
                          const std::string& currency, double amount, const std::string& balanceDate,
                          bool includeAccount);
    // The currency of an account never changes.
    static bool updateAccount(const BVAccount& account, const std::string& accountName, const std::string& accountType,
                              const std::string& icon, double amount, const std::string& balanceDate,
                              bool includeAccount);
    // Also removes the account's movements and transfers, the other side of those transfers, the
    // bills and recurring entries paid into it by transfer, its bank-download rows, and takes it
    // off expenses and income (which stay).
    static bool deleteAccount(const BVAccount& account);
    // The reconciled flag of one movement on the account. A carried-over transfer's key names the
    // other account, which several rows may share: given the row's own key (`rowKey`), only that row
    // changes, and the operation carries the row's date and amount so that a receiver changes one
    // such row too.
    static bool reconcileTran(int accountKey, TransType tranType, int tranKey, bool reconciled, int rowKey = 0);

    // ---- Apply entries ----
    static void processAddAccount(const ReceivedOperation& operation, int lastUpdateSeq);
    static void processUpdateAccount(const ReceivedOperation& operation, int lastUpdateSeq);
    static void processDeleteAccount(const ReceivedOperation& operation, int lastUpdateSeq);
    static void processReconcileTran(const ReceivedOperation& operation, int lastUpdateSeq);

    // ---- The SQL of each change, in its own transaction ----
    // deviceKey -1: the new row's own key. lastUpdateSeq -1: a local change.
    static int addAccountInternal(const std::string& name, const std::string& accountType, const std::string& icon,
                                  const std::string& currency, double amount, const std::string& balanceDate,
                                  bool includeAccount, int deviceIdKey, int deviceKey, int lastUpdateSeq);
    static bool updateAccountInternal(const BVAccount& account, const std::string& accountName,
                                      const std::string& accountType, const std::string& icon, double amount,
                                      const std::string& balanceDate, bool includeAccount, int lastUpdateSeq);
    static bool deleteAccountInternal(const BVAccount& account, int lastUpdateSeq);
    // One carried-over transfer row by its own key (local) or by its date and amount (received).
    struct OldTransferRow {
        int key = 0;
        std::string date;
        double amount = 0;
    };
    static bool reconcileTranInternal(int accountKey, TransType tranType, int tranKey, bool reconciled,
                                      int lastUpdateSeq, const std::optional<OldTransferRow>& row = std::nullopt);

    // Stores the rate of a new account's currency from the exchange-rate service (synchronously;
    // not replicated), first adding the currency to the Currency table when it has no locale. The
    // home currency needs none; when the service gives no rate the stored one stays. A rate stored
    // anew drops the figures counted with the one before (the account total, the bill totals).
    static void fetchAccountExchangeRate(const std::string& currency);
};
