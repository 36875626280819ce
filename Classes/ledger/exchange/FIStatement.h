#pragma once
// What a statement parser made of a bank file: the FITrans rows to write, the closing figures, the
// transactions it passed over, or why the file cannot be imported.
#include <optional>
#include <string>
#include <vector>

#include "Classes/ledger/exchange/FITrans.h"

// Closing figures of a statement, each present when the file names it (possibly empty).
struct FIClosingInfo {
    std::optional<std::string> dueDate;  // yyyy-MM-dd, or empty when the file's date is unreadable
    std::optional<std::string> minPayment;
    std::optional<std::string> creditLimit;
    std::optional<std::string> availCredit;

    bool any() const { return dueDate || minPayment || creditLimit || availCredit; }
};

enum class FISkipReason {
    TooFewCells,       // a CSV line without the date, amount and description columns
    TooManyCells,      // a CSV line with more cells than its header: a separator inside a cell
    MissingType,       // an OFX transaction without TRNTYPE
    UnreadableDate,    // no date, or one that does not read as a calendar date
    UnreadableAmount,  // no amount, or one that does not read whole as a number
    AmbiguousAmount,   // reads with a decimal point and with a decimal comma, and the file does not say which
    OtherDecimalSign,  // does not read with the decimal sign the rest of the file writes
    ExcessDecimals,    // more decimals than the account's currency keeps
};

struct FISkippedLine {
    int line = 0;  // 1-based line of the file (for OFX, the line where the transaction begins)
    FISkipReason reason = FISkipReason::TooFewCells;
};

// A statement of the file other than the one imported, which was passed over whole.
struct FIOtherStatement {
    enum class Kind { Bank, Card };
    Kind kind = Kind::Bank;
    std::string accountId;  // its ACCTID, empty when it names none
    int transactions = 0;   // the transactions it holds, readable or not
};

struct FIStatement {
    bool ok = false;
    // Why the file cannot be imported, in English (shown through L()); empty when ok.
    std::string error;
    int errorLine = 0;  // the 1-based line that failed, 0 when the failure has no line
    std::vector<FITrans> rows;
    std::vector<FISkippedLine> skipped;
    int duplicates = 0;  // transactions the statement holds more than once under one FITID, kept once
    // OFX: the file's other statements that hold transactions, in the file's order; also when the
    // parse fails.
    std::vector<FIOtherStatement> otherStatements;
    // OFX: read whenever the file holds a transaction list, also one without transactions, so that a
    // download keeps its closing figures up to date.
    FIClosingInfo closing;
};
