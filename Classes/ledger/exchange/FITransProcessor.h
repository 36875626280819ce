#pragma once
// Turns the ready bank transactions of one account into expenses, income and transfers through the
// replicated writes, and marks each processed.
//
// Amounts: the pending row's amount is kept with the account currency's decimals (FIStatementParser);
// the entry carries it exactly, so what the account moves is what the entry shows.
// Signs: a bank amount is negative when money left the account. An expense takes the negated
// amount and an income the amount as it stands, so a refund processed as an expense is a negative
// expense and a reversed credit processed as an income a negative income: either way the account
// moves as the bank's did. A transfer out takes the negated amount, a transfer in the amount.
//
// All rows go in one WriteBatch: one transaction with a savepoint per row. A row whose write fails
// is undone alone, stays ready and is named in the outcome; the others are marked processed and
// commit together at the end, and what they made stale in the caches is cleared once, then the
// home screen is refreshed once.
// The work can be done in slices (processNext) so that the main thread answers between them; the
// batch stays open until finish().
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Classes/ledger/core/Rate.h"
#include "Classes/ledger/exchange/BankAmount.h"
#include "Classes/ledger/exchange/FITransaction.h"

class WriteBatch;

class FITransProcessor {
public:
    // What processing did: rows written (or, for "Delete this Transaction", dropped), and the names
    // of the ready rows whose write failed; those stay ready. Among them are the rows that needed an
    // exchange rate nobody knows: their currencies are named.
    struct Outcome {
        int processed = 0;
        std::vector<std::string> failed;
        std::set<std::string> missingRates;
    };

    // Opens the batch and takes the rows of `listed` (the review list's rows) that are ready now,
    // in list order, with their actions and keys as they are stored:
    //   SELECT key, processAs, catKey, subCatKey, payeeKey, account2Key FROM FITrans
    //     WHERE accountKey = ? AND processState = 'R';
    FITransProcessor(int accountKey, const std::vector<FITransaction>& listed);
    ~FITransProcessor();
    FITransProcessor(const FITransProcessor&) = delete;
    FITransProcessor& operator=(const FITransProcessor&) = delete;

    int total() const { return static_cast<int>(rows_.size()); }
    int done() const { return next_; }
    bool finished() const { return next_ >= total(); }

    // Writes the next `count` rows.
    void processNext(int count);
    // Writes what is left, marks the rows written processed, commits the batch and refreshes the
    // home screen's changed sections. When the marks or the commit fail nothing of the batch stays,
    // and every row is reported as not processed.
    Outcome finish();

    // Gives the work up: the batch is rolled back and every row reported as not processed.
    Outcome abandon();

    // All in one call.
    static Outcome processAll(int accountKey, const std::vector<FITransaction>& listed);

    // The day of a posting date: its first eight characters yyyyMMdd written yyyy-MM-dd, or today
    // when they are no calendar date (an empty date, "(null)", a CSV cell kept as it was).
    static std::string postingDay(const std::string& datePosted);

private:
    struct Row {
        FITransaction listed;
        int processAs = 0, catKey = 0, subCatKey = 0, payeeKey = 0, account2Key = 0;
    };

    bool processRow(const Row& row);
    bool markProcessed();
    bool writeEntry(const Row& row, const BankAmount::Figure& amount);
    bool writeTransfer(const std::string& day, int fromKey, int toKey, const std::string& arriving,
                       const std::string& leaving, const std::string& notes);
    static std::optional<std::string> exactIn(const BankAmount::Figure& figure, const std::string& currency);
    std::optional<std::string> convertedTo(const std::string& amount, const std::string& from, const std::string& to);
    const std::string& currencyOf(int accountKey);
    std::string dayOf(const std::string& datePosted);

    int accountKey_;
    std::unique_ptr<WriteBatch> batch_;
    std::vector<Row> rows_;
    int next_ = 0;
    Outcome outcome_;
    std::vector<int> written_;  // keys of the rows written, marked processed when the batch ends
    bool expenses_ = false, income_ = false, transfers_ = false;
    std::map<int, std::string> currencies_;
    std::map<std::pair<std::string, std::string>, std::optional<Rate>> rates_;
    std::optional<std::string> today_;
};
