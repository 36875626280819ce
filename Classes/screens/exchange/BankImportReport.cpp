/*
 * Turns what a parsed statement left out into one text, its lines separated by newlines, which
 * stays empty when there is nothing to tell. BankImportReport::message sorts the skipped lines
 * into a fixed table of reason groups, then adds repeats, earlier imports and the statements not
 * imported. The helpers append to the same string, so the order of the calls is the order of the
 * text.
 */
#include "Classes/screens/exchange/BankImportReport.h"

#include <algorithm>
#include <vector>

#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/NumberFormatter.h"

namespace {

// What the person is told of the lines passed over for one kind of reason.
struct SkipGroup {
    // A reason found in no group adds nothing to the message, and one found in two would be
    // counted twice, so a new FISkipReason needs a place in exactly one group.
    std::vector<FISkipReason> reasons;
    // Kept untranslated; message passes it through L() and fills in the count first, then the line
    // numbers.
    const char* sentence;  // "%@ ... (lines %@)."
};

const SkipGroup kSkipGroups[] = {
    {{FISkipReason::TooFewCells, FISkipReason::TooManyCells, FISkipReason::MissingType, FISkipReason::UnreadableDate,
      FISkipReason::UnreadableAmount},
     "%@ transactions could not be read and were skipped (lines %@)."},
    {{FISkipReason::AmbiguousAmount},
     "%@ amounts read with a decimal point or with a decimal comma would be a thousand times apart, and no amount "
     "of the file shows which it writes; they were skipped (lines %@)."},
    {{FISkipReason::OtherDecimalSign},
     "%@ amounts do not write decimals as the rest of the file does and were skipped (lines %@)."},
    {{FISkipReason::ExcessDecimals},
     "%@ amounts have more decimals than the account's currency keeps and were skipped (lines %@)."},
};

std::vector<FISkippedLine> linesOf(const std::vector<FISkippedLine>& skipped, const SkipGroup& group) {
    std::vector<FISkippedLine> lines;
    for (const FISkippedLine& line : skipped)
        if (std::find(group.reasons.begin(), group.reasons.end(), line.reason) != group.reasons.end())
            lines.push_back(line);
    return lines;
}

// Twelve skipped lines give the first ten numbers followed by ", …"; exactly ten give the numbers
// alone.
std::string lineNumbers(const std::vector<FISkippedLine>& skipped) {
    std::string text;
    for (std::size_t i = 0; i < skipped.size() && i < BankImportReport::kLinesNamed; ++i)
        text += (i ? ", " : "") + std::to_string(skipped[i].line);
    if (skipped.size() > BankImportReport::kLinesNamed) text += ", …";
    return text;
}

// The newline goes in front of a later line, so the text neither starts nor ends with an empty
// one.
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

// The heading appears only when a statement follows it. With 12 others, ten are described and the
// last line reads "and 2 more".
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
    for (const SkipGroup& group : kSkipGroups) {
        const std::vector<FISkippedLine> lines = linesOf(statement.skipped, group);
        if (lines.empty()) continue;
        // The count covers the whole group, even where lineNumbers cuts its list short.
        addLine(message,
                fnd::format(L(group.sentence), fnd::NumberFormatter::count(static_cast<long long>(lines.size())),
                            lineNumbers(lines)));
    }
    if (statement.duplicates > 0)
        addLine(message,
                fnd::format(L("%@ repeated transactions (the same identifier as an earlier one) were passed over."),
                            fnd::NumberFormatter::count(statement.duplicates)));
    // A bank download with transactions already stored says nothing of them, so it can still end
    // in an empty message.
    if (fromFile && stored.alreadyImported > 0)
        addLine(message, fnd::format(L("%@ transactions were imported before and were passed over."),
                                     fnd::NumberFormatter::count(stored.alreadyImported)));
    addOtherStatements(message, statement.otherStatements);
    return message;
}
