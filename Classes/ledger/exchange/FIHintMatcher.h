#pragma once
// Classifies a new bank transaction by the hints the person taught for its account: a hint of the
// same account and transaction type whose name begins with the transaction's name prefix makes the
// transaction ready to process with the hint's action and keys.
//
// The prefix is cut from the plain name (N = Settings.importMatchLength characters, or the whole
// name when it is shorter) and compared like SQLite's LIKE of a literal prefix: ASCII letters
// without regard to case, "%" and "_" as themselves. The database form of the same test is
//   name LIKE ? ESCAPE '\'   bound to likePattern(namePrefix(name, N)),
// which the review form uses to mark the similar rows, so both agree on what is similar.
#include <string>
#include <string_view>
#include <vector>

#include "Classes/ledger/exchange/FIHint.h"
#include "Classes/ledger/exchange/FITrans.h"

class FIHintMatcher {
public:
    static constexpr int kDefaultMatchLength = 16;

    // No hints: every transaction needs review.
    FIHintMatcher() = default;
    // The account's hints in key order (the first match wins) and Settings.importMatchLength. The
    // database layer reads them with
    //   SELECT key, accountKey, trnType, name, processAs, catKey, subCatKey, payeeKey, account2Key
    //   FROM FIHints WHERE accountKey = ? ORDER BY key;
    FIHintMatcher(std::vector<FIHint> hints, int matchLength);

    // The first hint of the account and type whose name begins with the name's prefix, or null.
    const FIHint* match(int accountKey, std::string_view trnType, std::string_view name) const;

    // Sets processState, processAs and the keys of a new row. With a hint: 'R', the hint's action,
    // its category, subcategory and payee for an expense, its other account for a transfer. Without:
    // 'U', income when the amount is 0 or above, else expense, and no keys.
    void classify(FITrans& row, double amount) const;

    // The first matchLength characters of the name (all of it when shorter; below 0 counts as 0).
    static std::string namePrefix(std::string_view name, int matchLength);
    // The LIKE pattern of names that begin with the prefix: "\", "%" and "_" escaped with "\".
    static std::string likePattern(std::string_view prefix);
    // Whether the name begins with the prefix, as LIKE compares them.
    static bool beginsWith(std::string_view name, std::string_view prefix);

private:
    std::vector<FIHint> hints_;
    int matchLength_ = kDefaultMatchLength;
};
