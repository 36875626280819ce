/*
 * Adds up the category lines of a split expense and turns one line into the dictionary exchanged
 * between devices and back. Amounts are kept as stored text and become Money only when read. Local
 * keys are exchanged for origin pairs on the way out and looked up again on the way in, because a
 * local key has meaning only in its own database.
 */
#include "Classes/ledger/core/CategorySplit.h"

#include "Classes/ledger/sync/CategorySync.h"
#include "Classes/ledger/sync/SubCategorySync.h"

Money CategorySplit::inCurrency() const { return Money::fromStoredTextOrZero(currencyAmount, currency); }

Money CategorySplit::inHome() const {
    const std::string home = Money::resolved("");
    return Money::fromStoredTextOrZero(nativeAmount, home);
}

CategorySplit::Total CategorySplit::totalOf(const std::vector<CategorySplit>& lines) {
    const std::string home = Money::resolved("");
    // With no lines both sums are zero in the home currency; otherwise the first line's currency
    // is the one the others are compared with.
    Total total{Money::zero(lines.empty() ? home : lines.front().currency), Money::zero(home)};
    bool mixed = false;
    for (const CategorySplit& line : lines) {
        const Money amount = line.inCurrency();
        // Once set, mixed stays set. Lines of 10 EUR and 5 USD leave the amount at 10 EUR, a
        // partial sum that the home-currency sum replaces after the loop.
        mixed = mixed || amount.currency() != total.amount.currency();
        if (!mixed) total.amount += amount;
        total.nativeAmount += line.inHome();
    }
    if (mixed) total.amount = total.nativeAmount;
    return total;
}

fnd::Value CategorySplit::proxyForJson() const {
    fnd::ValueDict d;
    d["CategoryDeviceId"] = CategorySync::getDeviceIdForCategoryWithKey(catKey);
    d["CategoryDeviceKey"] = CategorySync::getDeviceKeyForCategoryWithKey(catKey);
    d["SubCategoryDeviceId"] = SubCategorySync::getDeviceIdForSubCategoryWithKey(subCatKey);
    d["SubCategoryDeviceKey"] = SubCategorySync::getDeviceKeyForSubCategoryWithKey(subCatKey);
    d["Currency"] = currency;
    d["CurrencyAmount"] = currencyAmount;
    d["NativeAmount"] = nativeAmount;
    return fnd::Value(std::move(d));
}

CategorySplit CategorySplit::ObjectFromDictionary(const fnd::Value& dictionary) {
    CategorySplit split;
    split.catKey = CategorySync::getCategoryKeyWithDeviceId(dictionary["CategoryDeviceId"].asString(),
                                                            static_cast<int>(dictionary["CategoryDeviceKey"].asInt()));
    split.subCatKey = SubCategorySync::getSubCategoryKeyWithDeviceId(
        dictionary["SubCategoryDeviceId"].asString(), static_cast<int>(dictionary["SubCategoryDeviceKey"].asInt()));
    split.currency = dictionary["Currency"].asString();
    split.currencyAmount = dictionary["CurrencyAmount"].asString();
    split.nativeAmount = dictionary["NativeAmount"].asString();
    return split;
}
