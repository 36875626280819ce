#pragma once
// A ledger account as the bank-transaction screens know it: its key and name, and, once it is linked
// to an institution login, that login as the credentials store keeps it (one SecureAccount row) with
// the institution's access data from the site-data service. The password lives in the credentials
// store and in this record only while a screen needs it; it is never logged.
#include <optional>
#include <string>
#include <utility>

struct FIInfo {
    int accountKey = 0;
    std::string name;  // the ledger account's name

    int accountType = 0;  // 1 bank, 2 credit card (0 investment, never linked)
    std::string fiName;   // the institution's name
    std::string guid;     // its identifier in the institution directory
    std::string user;
    std::string password;
    std::string account;          // the account number at the institution
    std::string routingNumber;    // the bank identifier; empty for cards
    std::string bankAccountType;  // CHECKING, SAVINGS, MONEYMRKT, CREDITLINE or empty
    std::string brokerId;
    std::optional<std::string> lastFetchDate;  // "yyyy-MM-dd HH:mm:ss" local time

    // From the site-data service.
    std::string fid;
    std::string org;
    std::string url;  // the institution's OFX server
    bool omitFITag = false;

    // The statement text of the last successful download, until it is parsed.
    std::optional<std::string> ofx;

    // The record of an account not linked to any institution.
    static FIInfo unlinked(int key, std::string accountName) {
        FIInfo info;
        info.accountKey = key;
        info.name = std::move(accountName);
        return info;
    }
};
