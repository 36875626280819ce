#include "Classes/screens/exchange/BankImportReport.h"

#include <vector>

#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/NumberFormatter.h"

namespace {

std::string lineNumbers(const std::vector<FISkippedLine>& skipped) {
    std::string text;
    for (std::size_t i = 0; i < skipped.size() && i < BankImportReport::kLinesNamed; ++i)
        text += (i ? ", " : "") + std::to_string(skipped[i].line);
    if (skipped.size() > BankImportReport::kLinesNamed) text += ", …";
    return text;
}

void addLine(std::string& message, const std::string& line) {
    if (!message.empty()) message += "\n";
    message += line;
}

std::string describe(const FIOtherStatement& other) {
    const bool card = other.kind == FIOtherStatement::Kind::Card;
    const std::string account = other.accountId.empty() ? L("without an account number") : other.accountId;
    return fnd::format(card ? L("credit card %@: %@ transactions") : L("bank account %@: %@ transactions"), account,
                       fnd::NumberFormatter::count(other.transactions));
}

void addOtherStatements(std::string& message, const std::vector<FIOtherStatement>& others) {
    if (others.empty()) return;
    addLine(message, L("The file also holds these statements, which were not imported:"));
    for (std::size_t i = 0; i < others.size() && i < BankImportReport::kLinesNamed; ++i)
        addLine(message, describe(others[i]));
    if (others.size() > BankImportReport::kLinesNamed)
        addLine(message, fnd::format(L("and %@ more"), fnd::NumberFormatter::count(static_cast<long long>(
                                                           others.size() - BankImportReport::kLinesNamed))));
}

}  // namespace

std::string BankImportReport::message(const FIStatement& statement, const FIStoreResult& stored, bool fromFile) {
    std::string message;
    if (!statement.skipped.empty())
        addLine(message, fnd::format(L("%@ transactions could not be read and were skipped (lines %@)."),
                                     fnd::NumberFormatter::count(static_cast<long long>(statement.skipped.size())),
                                     lineNumbers(statement.skipped)));
    if (statement.duplicates > 0)
        addLine(message,
                fnd::format(L("%@ repeated transactions (the same identifier as an earlier one) were passed over."),
                            fnd::NumberFormatter::count(statement.duplicates)));
    if (fromFile && stored.alreadyImported > 0)
        addLine(message, fnd::format(L("%@ transactions were imported before and were passed over."),
                                     fnd::NumberFormatter::count(stored.alreadyImported)));
    addOtherStatements(message, statement.otherStatements);
    return message;
}
