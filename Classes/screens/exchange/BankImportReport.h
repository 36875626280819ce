#pragma once
// What a file import or a bank download passed over, in words for the person: transactions that
// could not be read, amounts the file leaves ambiguous, that do not follow its decimal sign or that
// have more decimals than the account keeps (each kind with its lines), transactions the statement
// repeats under one identifier,
// - for a file - transactions imported before, and the file's other statements that hold
// transactions (account, kind, count). Empty when nothing was passed over.
#include <string>

#include "Classes/ledger/exchange/FIStatement.h"
#include "Classes/ledger/exchange/FIStatementStore.h"

class BankImportReport {
public:
    // At most this many line numbers, and other statements, are named; the count says how many
    // there were.
    static constexpr std::size_t kLinesNamed = 10;

    static std::string message(const FIStatement& statement, const FIStoreResult& stored, bool fromFile);
};
