/*
 * Checks two pieces of the ledger's core: a split line that travels between devices, and the order
 * of forecast lines. The split test takes real local keys from the fixture's database, lets
 * proxyForJson turn them into device pairs, and reads them back through ObjectFromDictionary. The
 * forecast test needs no database and builds its objects in memory.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Classes/ledger/core/CategorySplit.h"
#include "Classes/ledger/core/Forecast.h"
#include "support/TestEnv.h"

namespace {

class CategorySplitTest : public testenv::DbTest {};

TEST_F(CategorySplitTest, ALineTravelsByOriginPairsAndComesBackWithItsKeys) {
    CategorySplit split;
    // The third category by key, so the ledger needs three categories and a subcategory under the
    // third; std::stoi throws on text without a number.
    split.catKey = std::stoi(value("SELECT key FROM Category ORDER BY key LIMIT 1 OFFSET 2;"));
    split.subCatKey = std::stoi(
        value("SELECT key FROM SubCategory WHERE catKey = " + std::to_string(split.catKey) + " ORDER BY key LIMIT 1;"));
    split.category = "Food";
    split.subCategory = "Groceries";
    split.icon = "cart.png";
    split.nativeAmount = "12.50";
    split.currency = "EUR";
    split.currencyAmount = "11.00";

    const fnd::Value dict = split.proxyForJson();
    ASSERT_TRUE(dict.dict());
    std::vector<std::string> keys;
    for (const auto& [k, v] : *dict.dict()) keys.push_back(k);
    // The names and the icon are not among the keys, which is why they come back empty below.
    EXPECT_EQ(keys, (std::vector<std::string>{"CategoryDeviceId", "CategoryDeviceKey", "Currency", "CurrencyAmount",
                                              "NativeAmount", "SubCategoryDeviceId", "SubCategoryDeviceKey"}));
    EXPECT_FALSE(dict["CategoryDeviceId"].asString().empty());
    EXPECT_TRUE(dict["CategoryDeviceKey"].isInt());

    // Goes through JSON text rather than the value itself, so number and text types must survive
    // writing and parsing.
    const auto received = fnd::Value::fromJson(dict.toJson());
    ASSERT_TRUE(received);
    const CategorySplit back = CategorySplit::ObjectFromDictionary(*received);
    EXPECT_EQ(back.catKey, split.catKey);
    EXPECT_EQ(back.subCatKey, split.subCatKey);
    EXPECT_EQ(back.currency, "EUR");
    EXPECT_EQ(back.currencyAmount, "11.00");
    EXPECT_EQ(back.nativeAmount, "12.50");
    EXPECT_TRUE(back.category.empty() && back.subCategory.empty() && back.icon.empty());
}

TEST_F(CategorySplitTest, AnUnknownPairGivesKeyZero) {
    // Neither pair matches a local row. Both keys become 0, while the currency is still taken
    // over.
    fnd::ValueDict dict{{"CategoryDeviceId", "ANOTHER-DEVICE"},
                        {"CategoryDeviceKey", 7},
                        {"SubCategoryDeviceId", "ANOTHER-DEVICE"},
                        {"SubCategoryDeviceKey", 9},
                        {"Currency", "USD"},
                        {"CurrencyAmount", "1.00"},
                        {"NativeAmount", "1.00"}};
    const CategorySplit split = CategorySplit::ObjectFromDictionary(fnd::Value(dict));
    EXPECT_EQ(split.catKey, 0);
    EXPECT_EQ(split.subCatKey, 0);
    EXPECT_EQ(split.currency, "USD");
}

TEST(Forecast, LinesSortByDateAndEqualDatesCompareTheSame) {
    Forecast a, b, c;
    a.datedate = {300};
    a.description = "a";
    b.datedate = {100};
    b.description = "b";
    c.datedate = {300};
    c.description = "c";
    EXPECT_EQ(a.compare(c), 0);
    EXPECT_EQ(b.compare(a), -1);
    EXPECT_EQ(a.compare(b), 1);
    std::vector<Forecast> lines{a, b, c};
    // Only a stable sort keeps a before c, both at 300; b at 100 moves to the front, which gives
    // "bac".
    std::stable_sort(lines.begin(), lines.end());
    EXPECT_EQ(lines[0].description + lines[1].description + lines[2].description, "bac");
}

}  // namespace
