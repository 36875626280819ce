#pragma once
// One category line of an expense split over several categories, and its form inside a
// replicated split-expense operation.
#include <string>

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

    // The dictionary that names the category and subcategory by their origin pairs. Names and
    // icon do not travel: the receiver finds them by key.
    fnd::Value proxyForJson() const;
    // The line a received dictionary describes, with the local keys of its origin pairs (0 when
    // no local row matches); names and icon stay empty.
    static CategorySplit ObjectFromDictionary(const fnd::Value& dictionary);
};
