#pragma once
// The bank statement parsers: an OFX/QFX statement (1.x SGML or 2.x XML, bank or card) or a CSV
// file becomes the FITrans rows of one account, classified by the account's hints. The parsers are
// pure: they read no database and write nothing; the caller writes the rows (see FIStatementStore.h).
//
// Amounts are read whole or not at all (BankAmount), by the decimal sign the whole file writes
// (BankFileAmounts), and kept in FITrans.trnAmount as plain decimal text with the decimals of the
// account's currency (`accountDecimals`): "-1.500" of a file that writes "-12,50" elsewhere is kept
// as "-1500.00". An amount the file leaves ambiguous, one that does not follow the file's decimal
// sign and one with more decimals than the account keeps are passed over and named by their lines.
//
// A CSV file is a header line naming the Date column (optionally "Date(pattern)", such as
// Date(dd.mm.yyyy)), the Description and the Amount column in any order, separated by "," or ";",
// then one transaction a line; quoting is not supported.
#include <string>
#include <string_view>

#include "Classes/ledger/exchange/FIHintMatcher.h"
#include "Classes/ledger/exchange/FIStatement.h"

class FIStatementParser {
public:
    // What a statement file holds, as far as the parsers can tell: an OFX/QFX text (any name), a
    // CSV text (a name ending in ".csv", any case, whose first line is no QIF, SWIFT/MT940 or XML
    // line), or something the app cannot import.
    enum class FileKind { OFX, CSV, Unsupported };
    static FileKind kindOf(std::string_view text, std::string_view fileName);

    // The transactions of a statement file of any kind. A file of no supported kind fails with
    // "This file is not an OFX, QFX or CSV statement; its format is not supported."
    static FIStatement processFileData(std::string_view text, std::string_view fileName, int accountKey,
                                       int accountDecimals, const FIHintMatcher& hints = {},
                                       std::string_view accountId = {});

    // The transactions of one bank or card statement (STMTRS, CCSTMTRS) of an OFX/QFX text: the one
    // whose ACCTID is `accountId` when the text has it, else the first that holds transactions; a
    // text without statement aggregates gives its first transaction list (BANKTRANLIST). The other
    // statements that hold transactions are listed in `otherStatements`, also when the parse fails.
    // Transactions without TRNTYPE or with an unreadable DTPOSTED or TRNAMT are passed over and
    // listed in `skipped`; a FITID the statement repeats is kept once and counted in `duplicates`;
    // a transaction without FITID gets an identifier made from its fields, the same each time the
    // file is read. Fails with "No transactions found" when no statement holds a transaction, with
    // "The file's statement for this account holds no transactions." when the account's own
    // statement is empty while others are not, and with "None of the file's transactions could be
    // read." when every one was passed over.
    static FIStatement processOFXData(std::string_view text, int accountKey, int accountDecimals,
                                      const FIHintMatcher& hints = {}, std::string_view accountId = {});

    // The transactions of a CSV text. Fails with "No end-of-lines in file", "Missing separator , or ;"
    // or "Missing required columns (Date, Description and Amount)" (the screen shows it under the
    // title "CSV import failed"); a header alone is accepted. Lines whose date or amount cannot be
    // read, and lines with more cells than the header (a separator inside a cell moves the later
    // cells, so the amount cannot be told), are passed over and listed in `skipped`. When no line is
    // taken and an amount was passed over for the file's decimal sign, the file fails with "The file's
    // amounts do not show whether it writes decimals with a point or with a comma; read either way,
    // they would be a thousand times apart." at that amount's line.
    static FIStatement processCSVData(std::string_view text, int accountKey, int accountDecimals,
                                      const FIHintMatcher& hints = {});

    // Whether the text begins with a calendar date written yyyyMMdd.
    static bool isPostingDate(std::string_view text);
};
