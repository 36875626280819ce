/*
 * Finds the first hint that fits a transaction and copies its action and keys onto the row.
 * classify() asks match(), which cuts the name to a prefix once and tests the hints in their
 * stored order.
 */
#include "Classes/ledger/exchange/FIHintMatcher.h"

#include <algorithm>
#include <utility>

#include "Platform/foundation/SqlLike.h"
#include "Platform/foundation/Utf8.h"

namespace {

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

FIHintMatcher::FIHintMatcher(std::vector<FIHint> hints, int matchLength)
    : hints_(std::move(hints)), matchLength_(matchLength) {}

const FIHint* FIHintMatcher::match(int accountKey, std::string_view trnType, std::string_view name) const {
    // An empty name or a match length of 0 gives an empty prefix, which the first hint of the same
    // account and type then matches.
    const std::string prefix = namePrefix(name, matchLength_);
    for (const FIHint& hint : hints_) {
        if (hint.accountKey == accountKey && hint.trnType == trnType && beginsWith(hint.name, prefix)) return &hint;
    }
    return nullptr;
}

void FIHintMatcher::classify(FITrans& row, double amount) const {
    // The keys are zeroed first, so a row classified again keeps nothing from an earlier hint, and
    // a hint whose action is 1 leaves all four at 0.
    row.catKey = row.subCatKey = row.payeeKey = row.account2Key = 0;
    const FIHint* hint = match(row.accountKey, row.trnType, row.name);
    if (!hint) {
        row.processState = 'U';
        row.processAs = amount >= 0 ? 1 : 0;
        return;
    }
    row.processState = 'R';
    row.processAs = hint->processAs;
    if (hint->processAs == 0) {
        row.catKey = hint->catKey;
        row.subCatKey = hint->subCatKey;
        row.payeeKey = hint->payeeKey;
    } else if (hint->processAs == 2 || hint->processAs == 3) {
        row.account2Key = hint->account2Key;
    }
}

std::string FIHintMatcher::namePrefix(std::string_view name, int matchLength) {
    return fnd::firstCharacters(name, static_cast<std::size_t>(std::max(matchLength, 0)));
}

std::string FIHintMatcher::likePattern(std::string_view prefix) { return fnd::likeEscaped(prefix) + '%'; }

bool FIHintMatcher::beginsWith(std::string_view name, std::string_view prefix) {
    // The size test comes first because std::equal reads as many characters of name as prefix has.
    return name.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), name.begin(),
                                                      [](char a, char b) { return asciiLower(a) == asciiLower(b); });
}
