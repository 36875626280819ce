#pragma once
// What the two account registers share below the screen: the balance at the end of a month, reading
// register rows while walking the balance backwards from the newest row, the start balance of a page,
// the captions of a row and whether the entry behind a row still exists. Main thread only.
#include <string>
#include <vector>

#include "Classes/ledger/core/AccountTrans.h"
#include "Classes/ledger/core/BVAccount.h"

class WriteStatement;

class AccountRegister {
public:
    // Codes of the two rows that exist only on screen.
    static constexpr int kClosingBalance = 100;
    static constexpr int kOpeningBalance = 101;

    // The balance after the last row dated on or before `monthEnd`, as the balance cache counts it: the
    // opening balance holds at the start of the balance date, so rows dated on it come after it. An
    // account without a balance date sums all its rows up to the month's end.
    static double closingBalance(const BVAccount& account, const std::string& monthEnd);

    // Runs a row query (key, accountKey, transType, transKey, transAmount, transDate, checked; newest
    // first) and appends each row with the balance after it, walking `running` backwards: a set-balance
    // row shows its own amount and restarts the walk from it. False when the query failed (logged); the
    // rows read before stay.
    static bool readRows(const std::string& sql, double& running, std::vector<AccountTrans>& out);

    // The register's order: newest date first, then newest time stamp, then the later row first, so
    // that rows alike in both keep one order from page to page. The account's register index
    // (AccountTransRegisterIndex) holds the rows in this order with every column a page reads.
    static constexpr const char* kNewestFirst = "transDate DESC, timeStamp DESC, key DESC";

    // The balance after the newest row of the page that starts `rowsBefore` rows into the account's
    // register, newest first, walked from `firstPageBalance` over the rows before it as they stand now.
    // `listFuture` false leaves out rows dated after today.
    static double pageStartBalance(int accountKey, bool listFuture, double firstPageBalance, int rowsBefore);
    // How many rows the ledger's writes have changed since it was opened: while it stays the same, a
    // balance walked over the register's rows still holds.
    static long long ledgerChanges();

    // What a row shows: its caption and the detail beside its date.
    struct Caption {
        std::string title, detail;
    };
    // What a row shows of its entry: its captions and whether it is reconciled.
    struct Labels {
        Caption caption;
        bool checked = false;
    };
    static Caption captionFor(const AccountTrans& row);
    // Looked up afresh, a statement each.
    static Labels labelsFor(const AccountTrans& row);

    // The register's rows of one page, newest first, each with the balance after it, walked from
    // `running`, the balance after the page's newest row; `running` ends as the next page's. The
    // page's captions and check marks come from the same query, one Labels for each row appended.
    static bool readPage(int accountKey, bool listFuture, int pageSize, int pageIndex, double& running,
                         std::vector<AccountTrans>& out, std::vector<Labels>& labels);
    // The same for the page that follows the row `lastRowKey`, the last row of the page before: found
    // from that row without walking the rows before it, so the row must stand as it was read (the
    // ledger's change count unchanged since).
    static bool readPageAfter(int accountKey, bool listFuture, int pageSize, int lastRowKey, double& running,
                              std::vector<AccountTrans>& out, std::vector<Labels>& labels);

    // Whether the expense, income or transfer behind a row is there. Only a row whose entry is missing
    // by its key is an orphan; a look-up that fails says so and is never taken for a missing entry.
    enum class Entry { Found, Missing, Failed, None };
    static Entry entryBehind(const AccountTrans& row);
    // Deletes an orphan row on this device only and clears the account's balances.
    static bool deleteOrphan(const AccountTrans& row);

    static bool isFundsIn(int transType) { return transType == 2 || transType == 4 || transType == 8; }
    static bool isFundsOut(int transType) { return transType == 1 || transType == 3 || transType == 7; }

private:
    static bool readPageRows(WriteStatement& page, double& running, std::vector<AccountTrans>& out,
                             std::vector<Labels>& labels);
};
