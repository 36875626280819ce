/*
 * Drives the category split editor through its two callbacks, one for the chosen category and one
 * for the typed amount, and checks the lines they build, the total shown and the answer that Save
 * sends. The fixture seeds two categories whose subcategories share a name, shows the screen under
 * a navigation controller and records its answers. A line appears only once both halves are in, so
 * the order of the callback calls decides what each test sees.
 */
#include <gtest/gtest.h>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/screens/entry/MultiCategoriesVC.h"
#include "Classes/screens/entry/TypingBounds.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "EntryTestSupport.h"
#include "Platform/foundation/Sql.h"
#include "Platform/ui/AlertView.h"
#include "Platform/ui/NavigationController.h"

namespace {

class MultiCategoriesVCTest : public testenv::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        entrytest::useHome("GBP", "en_GB");
        for (const char* name : {"Pets", "Garden"}) {
            exec(fnd::sql("INSERT INTO Category (name, icon, deleteOK) VALUES (%@, 'Cart.png', 'Y');", name));
            // max(key) stands for the category inserted just before, so each 'Misc' hangs on its
            // own parent. This needs the newest category to have the highest key.
            exec(
                "INSERT INTO SubCategory (catKey, name, icon, deleteOK) VALUES ((SELECT max(key) FROM Category), "
                "'Misc', 'Cart.png', 'Y');");
        }
        split = ScreenCatalogue::open<MultiCategoriesVC>("MultiCategoriesVC");
        split->delegate = &answers;
        split->delegateContext = "SplitCategories";
        show(ui::NavigationController::withRoot(split));
    }
    // Plays the amount pad's answer without showing the pad. The typed amount is in the given
    // currency; native is the home currency amount, which totals of mixed currencies are built
    // from.
    void amount(const std::string& currency, const std::string& typed, const std::string& native) {
        split->aiControllerDone(*pad, currency, typed, native);
    }
    int keyOf(const std::string& category) {
        return std::stoi(value(fnd::sql("SELECT key FROM Category WHERE name = %@;", category)));
    }
    // Filtering on the category alone is enough, because the fixture gives Pets and Garden one
    // subcategory each.
    int subKeyOf(const std::string& category) {
        return std::stoi(value(fnd::sql("SELECT key FROM SubCategory WHERE catKey = %d;", keyOf(category))));
    }
    void deleteRow(int row) {
        split->tableViewCommitEditingStyle(*split->tableView(), ui::EditingStyle::Delete, {0, row});
    }
    // Decodes the lines carried by the latest answer, so a test taps Save before it calls this.
    std::vector<CategorySplit> answered() { return MultiCategoriesVC::itemsFromValue(answers.last().extraParam2); }

    std::shared_ptr<MultiCategoriesVC> split;
    std::shared_ptr<AmountInputController> pad = std::make_shared<AmountInputController>();
    entrytest::Answers answers;
};

TEST_P(MultiCategoriesVCTest, AnEntryJoinsOnceCategoryAndANonZeroAmountAreGivenInEitherOrder) {
    EXPECT_EQ(d.text("currencyAmountTextField"), "0.00");
    amount("USD", "0.00", "0.00");
    split->categorySelectControllerSelectedCategory("Pets", "Misc", 0, 0);
    EXPECT_TRUE(split->items.empty()) << "an amount of 0 completes nothing";
    EXPECT_EQ(d.text("catTextField"), "Pets");

    // The category picked above is still pending, so this amount alone completes the line.
    // Afterwards the category field is blank and only the currency carries over.
    amount("USD", "10.00", "8.00");
    ASSERT_EQ(split->items.size(), 1u);
    EXPECT_EQ(split->items[0].catKey, keyOf("Pets"));
    EXPECT_EQ(split->items[0].subCatKey, subKeyOf("Pets"));
    EXPECT_EQ(split->items[0].icon, "Cart.png");
    EXPECT_EQ(d.text("catTextField"), "");
    EXPECT_EQ(d.text("currencyLabel"), "USD") << "the next entry keeps the currency";
    EXPECT_EQ(split->newSplit().currency, "USD");

    // The category second: the second of the two namesakes' subcategories is found by its category.
    amount("USD", "5.00", "4.00");
    EXPECT_EQ(split->items.size(), 1u);
    split->categorySelectControllerSelectedCategory("Garden", "Misc", 0, 0);
    ASSERT_EQ(split->items.size(), 2u);
    EXPECT_EQ(split->items[1].subCatKey, subKeyOf("Garden"));
    // Both lines are in USD, so the total is the typed 10.00 + 5.00 and not the native 8.00 +
    // 4.00.
    EXPECT_EQ(split->totalText(), BVAppSettings::getPrintStringForAmount("15.00", "USD"));
    EXPECT_TRUE(d.exists("Pets"));
    EXPECT_TRUE(d.exists("Garden"));

    ASSERT_TRUE(d.tap("Save"));
    ASSERT_EQ(answers.all.size(), 1u);
    EXPECT_TRUE(answers.last().parentNeedsReload);
    EXPECT_EQ(answers.last().extraParam, fnd::Value("SplitCategories"));
    ASSERT_EQ(answered().size(), 2u);
    EXPECT_EQ(answered()[1].nativeAmount, "4.00");
}

// Lines in one currency add up in that currency's decimals, whatever the home currency's.
TEST_P(MultiCategoriesVCTest, TheTotalKeepsTheDecimalsOfTheLinesCurrency) {
    exec("INSERT INTO Currency (code, locale, name, exchangeRate) VALUES ('KWD', 'en_KW', 'Kuwaiti Dinar', '3.25');");
    const struct {
        const char* home;
        const char* locale;
        const char* currency;
        const char* first;
        const char* second;
        const char* total;
    } cases[] = {
        {"JPY", "ja_JP", "EUR", "10.50", "5.25", "15,75\u00a0\u20ac"},
        {"USD", "en_US", "KWD", "1.234", "2.345", "KWD\u00a03.579"},
    };
    // The screen is opened again for each case, after the home currency has changed. Both native
    // amounts are a plain 1, so a total built from them would be 2. Rounding to the home
    // currency's decimals would show too: yen would lose the .75 of 15.75, and dollars the third
    // decimal of 1.234 + 2.345 = 3.579.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.home);
        entrytest::useHome(c.home, c.locale);
        split = ScreenCatalogue::open<MultiCategoriesVC>("MultiCategoriesVC");
        split->delegate = &answers;
        show(ui::NavigationController::withRoot(split));
        split->categorySelectControllerSelectedCategory("Pets", "Misc", 0, 0);
        amount(c.currency, c.first, "1");
        split->categorySelectControllerSelectedCategory("Garden", "Misc", 0, 0);
        amount(c.currency, c.second, "1");
        EXPECT_EQ(split->totalText(), c.total);
    }
}

TEST_P(MultiCategoriesVCTest, MixedCurrenciesTotalInTheHomeCurrencyAndDeletingAllShowsZero) {
    split->categorySelectControllerSelectedCategory("Pets", "Misc", 0, 0);
    amount("USD", "10.00", "8.00");
    split->categorySelectControllerSelectedCategory("Garden", "Misc", 0, 0);
    amount("GBP", "3.00", "3.00");
    // With USD and GBP mixed, the native amounts are added: 8.00 + 3.00 = 11.00 in the home
    // currency.
    EXPECT_EQ(split->totalText(), BVAppSettings::getPrintStringForAmount("11.00", "GBP"));
    // Removing the GBP line leaves a single currency, so the total goes back to the typed 10.00 in
    // USD. Once the last line is gone there is no line currency left, and the zero is in GBP.
    deleteRow(1);
    EXPECT_EQ(split->totalText(), BVAppSettings::getPrintStringForAmount("10.00", "USD"));
    deleteRow(0);
    EXPECT_EQ(split->totalText(), BVAppSettings::getPrintStringForAmount("0.00", "GBP"));
    ASSERT_TRUE(d.tap("Save"));
    // Saving an empty split still sends an answer, one that holds no lines.
    EXPECT_TRUE(answered().empty());
}

// A split takes at most the lines its form offers: past them the screen says so and opens no
// picker.
TEST_P(MultiCategoriesVCTest, AFullSplitSaysSoAndTakesNoMoreLines) {
    for (std::size_t i = 0; i < TypingBounds::kSplitLines; ++i) {
        split->categorySelectControllerSelectedCategory("Pets", "Misc", 0, 0);
        amount("GBP", "1.00", "1.00");
    }
    ASSERT_EQ(split->items.size(), TypingBounds::kSplitLines);
    EXPECT_EQ(d.alert(), nullptr);
    ui::NavigationController* nav = split->navigationController();
    // The row for a new entry comes after the last line, at index items.size(). It has to be
    // scrolled into view and laid out before its text can be tapped.
    split->tableView()->scrollToRow({0, static_cast<int>(split->items.size())}, ui::ScrollPosition::Bottom);
    d.layout();
    ASSERT_TRUE(d.tap("Pick category"));
    ASSERT_NE(d.alert(), nullptr);
    // The text spells out the limit while the loop above uses kSplitLines, so a change of the
    // limit touches this line too.
    EXPECT_EQ(d.alert()->message(), "A split may have at most 100 lines.");
    EXPECT_EQ(nav->topViewController().get(), split.get()) << "no picker opened";
    d.alert()->dismissWithClickedButtonIndex(0, false);
    // Calling the callbacks directly goes past the picker that did not open: the limit has to hold
    // where lines are added as well.
    split->categorySelectControllerSelectedCategory("Garden", "Misc", 0, 0);
    amount("GBP", "2.00", "2.00");
    EXPECT_EQ(split->items.size(), TypingBounds::kSplitLines);
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, MultiCategoriesVCTest, testenv::everyDeviceKind(), testenv::deviceKindName);

}  // namespace
