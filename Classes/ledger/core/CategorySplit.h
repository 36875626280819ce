#pragma once
// One category line of an expense split over several categories, and its form inside a
// replicated split-expense operation.
#include <string>
#include <vector>

#include "Classes/ledger/core/Money.h"
#include "Platform/foundation/Value.h"

struct CategorySplit {
    std::string category;  // category name
    int catKey = 0;
    std::string subCategory;  // subcategory name
    int subCatKey = 0;
    std::string nativeAmount;  // home-currency amount
    std::string currency;
    std::string currencyAmount;  // amount in `currency`
    std::string icon;

    // The line's amount in its currency and in the home currency (0 for a text that is no number).
    Money inCurrency() const;
    Money inHome() const;
    // The sum of lines: in their one currency, or in the home currency when they mix (amounts in
    // different currencies do not add up); and in the home currency.
    struct Total {
        Money amount;
        Money nativeAmount;
    };
    static Total totalOf(const std::vector<CategorySplit>& lines);

    // The dictionary that names the category and subcategory by their origin pairs. Names and
    // icon do not travel: the receiver finds them by key.
    fnd::Value proxyForJson() const;
    // The line a received dictionary describes, with the local keys of its origin pairs (0 when
    // no local row matches); names and icon stay empty.
    static CategorySplit ObjectFromDictionary(const fnd::Value& dictionary);
};
