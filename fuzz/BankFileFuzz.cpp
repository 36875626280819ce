// libFuzzer target for the bank statement parsers: each input is decoded as a bank file and read
// by both the OFX and the CSV parser, with hints that match, so that every path of the parsers and
// of the hint matching runs. Besides crashes it stops on a broken promise of the parsers.
//
// Linked with FuzzReplay.cpp instead of libFuzzer it is a plain program, which the test suite
// runs over the sample statements.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "Classes/ledger/exchange/BankAmount.h"
#include "Classes/ledger/exchange/BankFileText.h"
#include "Classes/ledger/exchange/FIStatementParser.h"

namespace {

const FIHintMatcher& hints() {
    static const FIHintMatcher matcher({{1, 7, "DEBIT", "A", 0, 1, 2, 3, 0},
                                        {2, 7, "CREDIT", "", 3, 0, 0, 0, 9},
                                        {3, 7, "POS", "%_\\", 1, 0, 0, 0, 0}},
                                       4);
    return matcher;
}

void require(bool promise, const char* what) {
    if (promise) return;
    std::fprintf(stderr, "broken promise: %s\n", what);
    std::abort();
}

bool keepsNoControlCharacter(const FITrans& row) {
    for (const std::string* text : {&row.fiTID, &row.trnType, &row.datePosted, &row.trnAmount, &row.sic, &row.name})
        for (const char c : *text)
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n') return false;
    return true;
}

// The amount as plain decimal text with exactly the account's decimals.
bool keptWith(const std::string& amount, int decimals) {
    const auto figure = BankAmount::kept(amount);
    return figure && figure->text(decimals) == amount;
}

void check(const FIStatement& statement, int decimals) {
    require(statement.ok == statement.error.empty(), "an error exactly when the parse failed");
    require(statement.ok || statement.rows.empty(), "no rows from a failed parse");
    for (const FITrans& row : statement.rows) {
        require(FIStatementParser::isPostingDate(row.datePosted), "every row has a posting date");
        require(keptWith(row.trnAmount, decimals),
                "every row keeps its amount as plain text with the account's decimals");
        require(!row.fiTID.empty(), "every row has a transaction identifier");
        require(row.processState == 'U' || row.processState == 'R', "a new row needs review or is ready");
        require(keepsNoControlCharacter(row), "no row text keeps a control character but tab and line feed");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const BankFileText::Decoded file =
        BankFileText::decode(std::string_view(reinterpret_cast<const char*>(data), size));
    check(FIStatementParser::processOFXData(file.text, 7, 2, hints()), 2);
    check(FIStatementParser::processCSVData(file.text, 7, 3, hints()), 3);
    check(FIStatementParser::processOFXData(file.text, 7, 0, hints(), "1234"), 0);
    BankAmount::read(file.text);
    BankAmount::kept(file.text);
    return 0;
}
