#pragma once
// One line of an account register, and the kinds of account movement.
#include <array>
#include <string>

// AccountTrans.transType. Funds in are Income, TransferIn and OldTransferIn; funds out Expense,
// TransferOut and OldTransferOut; SetBalance is neither. (5 and 6 are codes of the old account
// log only and never stand in AccountTrans.)
enum class TransType : int {
    SetBalance = 0,      // the opening balance at the balance date; transKey is the account's own key
    Expense = 1,         // transKey: the expense (a single row, or the master of a multi-part expense)
    Income = 2,          // transKey: the income entry
    TransferOut = 3,     // on the from-account; transKey: the transfer
    TransferIn = 4,      // on the to-account; transKey: the transfer
    OldTransferOut = 7,  // carried over from the old account log; transKey: the other account
    OldTransferIn = 8,   // carried over from the old account log; transKey: the other account
};

inline constexpr std::array<TransType, 3> kFundsIn = {TransType::Income, TransType::TransferIn,
                                                      TransType::OldTransferIn};
inline constexpr std::array<TransType, 3> kFundsOut = {TransType::Expense, TransType::TransferOut,
                                                       TransType::OldTransferOut};

struct AccountTrans {
    int key = 0;
    int accountKey = 0;
    TransType transType = TransType::SetBalance;
    int transKey = 0;
    double transAmount = 0;  // in the account's currency
    std::string transDate;
    bool checked = false;   // reconciled
    double newBalance = 0;  // running balance after this line
};
