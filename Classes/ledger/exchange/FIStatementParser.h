#pragma once
// The bank statement parsers: an OFX/QFX statement (1.x SGML or 2.x XML, bank or card) or a CSV
// file becomes the FITrans rows of one account, classified by the account's hints. The parsers are
// pure: they read no database and write nothing; the caller writes the rows (see FIStatementStore.h).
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
    // The transactions of the first transaction list (BANKTRANLIST) of an OFX/QFX text. Those without
    // TRNTYPE or with an unreadable DTPOSTED or TRNAMT are passed over and listed in `skipped`; a FITID
    // the file repeats is kept once; a transaction without FITID gets an identifier made from its
    // fields, the same each time the file is read. Fails with "No transactions found" when the text
    // has no list or the list no readable transaction.
    static FIStatement processOFXData(std::string_view text, int accountKey, const FIHintMatcher& hints = {});

    // The transactions of a CSV text. Fails with "No end-of-lines in file", "Missing separator , or ;"
    // or "Missing required columns (Date, Description and Amount)" (the screen shows it under the
    // title "CSV import failed"); a header alone is accepted. Lines whose date or amount cannot be
    // read are passed over and listed in `skipped`.
    static FIStatement processCSVData(std::string_view text, int accountKey, const FIHintMatcher& hints = {});

    // An amount read the lenient way: leading white space skipped, an optional sign, digits with a
    // point as the decimal separator, anything after the number ignored; 0 when the text does not
    // begin with a number.
    static double readAmount(std::string_view text);
    // Whether the text begins with a number that reads whole: not cut at a second separator, as in
    // "1,234.56" or "12,50", which the lenient reader would take for 1 or 12.
    static bool isReadableAmount(std::string_view text);
    // Whether the text begins with a calendar date written yyyyMMdd.
    static bool isPostingDate(std::string_view text);
};
