/*
 * Checks the search over expenses and incomes. Entries are inserted directly, found() types into
 * the search bar, and the results are read from the screen as soon as the text has changed,
 * without a separate search command. Expenses come first and incomes after them, an order that the
 * expected lists, the row colours and the tapped rows all rely on. The last test follows a result
 * into its form and back, where the search has to run again.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Classes/screens/entry/AddOneTimeIncomeViewController.h"
#include "Classes/screens/entry/ExpenseViewCell.h"
#include "Classes/screens/entry/SearchExpenceViewController.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Classes/screens/look/UIColor_myadditions.h"
#include "EntryTestSupport.h"
#include "Platform/foundation/Sql.h"
#include "Platform/ui/NavigationController.h"
#include "support/ScreenFixture.h"
#include "support/ScreenName.h"

namespace {

using namespace entrytest;

// One category with two subcategories. Only the name "Coffee shop" contains a searched word, so
// entries under kMisc match by their notes or amount instead.
constexpr int kFood = 900, kCoffee = 901, kMisc = 902;

class SearchExpenceViewControllerTest : public testenv::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        addCategory(kFood, "Food", 0, kCoffee, "Coffee shop");
        addCategory(kFood, "Food", 0, kMisc, "Misc");
    }
    std::shared_ptr<SearchExpenceViewController> open() {
        screen = ScreenCatalogue::open<SearchExpenceViewController>("SearchExpenceViewController");
        nav = ui::NavigationController::withRoot(screen);
        show(nav);
        d.layout();
        return screen;
    }
    // The notes of the found entries, in order.
    std::vector<std::string> found(const std::string& text) {
        EXPECT_TRUE(d.type("searchBar", text)) << text;
        std::vector<std::string> notes;
        for (const auto& e : screen->searchResults()) notes.push_back(e.notes);
        return notes;
    }
    void addIncome(const std::string& name, const std::string& date, double amount, const std::string& notes) {
        exec(fnd::sql("INSERT INTO Income (name, date, amount, notes) VALUES (%@, %@, %f, %@);", name, date, amount,
                      notes));
    }
    std::shared_ptr<ui::NavigationController> nav;
    std::shared_ptr<SearchExpenceViewController> screen;
};

TEST_P(SearchExpenceViewControllerTest, WordsMatchLiterallyAndAllMustMatch) {
    // Several entries come in pairs that differ where a pattern character would be loose: "100%
    // juice" beside "1000 juice", and "a_b" beside "axb". If % or _ acted as a wildcard, the
    // second of each pair would be found too.
    addExpense("2026-12-01", kFood, kMisc, 3, "Bob's pie");
    addExpense("2026-12-02", kFood, kMisc, 3, "100% juice");
    addExpense("2026-12-03", kFood, kMisc, 3, "1000 juice");
    addExpense("2026-12-04", kFood, kMisc, 3, "a_b snack");
    addExpense("2026-12-05", kFood, kMisc, 3, "axb snack");
    addExpense("2026-12-06", kFood, kCoffee, 4.5, "beans");
    addExpense("2026-12-07", kFood, kMisc, 4.5, "tea");
    // Here 4.5 stands in the notes while the amount is 7, so a search for 4.5 must look at both.
    addExpense("2026-12-08", kFood, kMisc, 7, "coffee 4.5 grams");
    addExpense("2026-12-09", kFood, kMisc, 2, "back\\slash");
    addIncome("Refund", "2026-12-10", 4.5, "coffee returned");

    struct Case {
        const char* name;
        const char* text;
        std::vector<std::string> notes;  // expenses newest first, then income
    };
    // For "coffee 4.5", the grams entry has both words in its notes, "beans" has them in its
    // subcategory and amount, and the refund in its notes and amount. "tea" costs 4.5 but has no
    // coffee anywhere, so it drops out: one matching word is not enough.
    const Case cases[] = {
        {"a quote in a word", "Bob's", {"Bob's pie"}},
        {"a word that tries to end the literal", "x' or '1'='1", {}},
        {"a percent sign is itself", "100%", {"100% juice"}},
        {"a lone percent sign", "%", {"100% juice"}},
        {"an underscore is itself", "a_b", {"a_b snack"}},
        {"a backslash is itself", "k\\s", {"back\\slash"}},
        {"letters without regard to case", "SNACK", {"axb snack", "a_b snack"}},
        {"subcategory names and amounts", "coffee 4.5", {"coffee 4.5 grams", "beans", "coffee returned"}},
        {"an amount alone", "4.5", {"coffee 4.5 grams", "tea", "beans", "coffee returned"}},
        {"two spaces add no empty word", "coffee  4.5", {"coffee 4.5 grams", "beans", "coffee returned"}},
        {"an income name", "refund", {"coffee returned"}},
    };
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied first so that each case is searched by its own text and not by the previous one
        // as well.
        ASSERT_TRUE(d.clearText("searchBar"));
        EXPECT_EQ(found(c.text), c.notes);
    }
    EXPECT_EQ(value("SELECT count(*) FROM Expense;"), "9") << "the ledger is untouched";
}

TEST_P(SearchExpenceViewControllerTest, ASearchOfThousandsOfWordsShowsItsMatches) {
    // Past SQLite's 999 parameters and its expression depth of 1,000: a pasted text still searches.
    std::string words;
    // Each of the 2500 words is different, so none can be dropped as a repeat, and each ends in a
    // letter outside ASCII.
    for (int i = 0; i < 2500; ++i) words += "w" + std::to_string(i) + "\u00e9 ";
    addExpense("2026-12-01", kFood, kMisc, 3, words + "lunch");
    // Contains just one of the words, so it would turn up if matching any word were enough.
    addExpense("2026-12-02", kFood, kMisc, 3, "w1\u00e9 only");
    addIncome("Refund", "2026-12-03", 4, words);
    open();
    // Pasted whole, as the page sends a field's value.
    auto pasted = [&](const std::string& text) {
        // The whole text is set in one step; typing it letter by letter would run a search for
        // each letter.
        EXPECT_TRUE(d.editText(*screen->searchBar()->textField(), text));
        std::vector<std::string> notes;
        for (const auto& e : screen->searchResults()) notes.push_back(e.notes);
        return notes;
    };
    EXPECT_EQ(pasted(words), (std::vector<std::string>{words + "lunch", words}));
    // "lunch" is in the first expense alone, so one more word must remove the income from the
    // results.
    EXPECT_EQ(pasted(words + "lunch"), std::vector<std::string>{words + "lunch"});
    EXPECT_EQ(pasted(words + "absent"), std::vector<std::string>{}) << "every word must still match";
}

TEST_P(SearchExpenceViewControllerTest, TheTitleShowsTheNetAndRowsAreColouredByKind) {
    // Three expenses of 10 against two incomes of 25 give a net of 50 - 30 = 20.
    for (int day = 1; day <= 3; ++day) addExpense("2026-12-0" + std::to_string(day), kFood, kMisc, 10, "rent");
    addIncome("Rent in", "2026-12-04", 25, "rent");
    addIncome("Rent in", "2026-12-05", 25, "rent");
    // Does not contain the searched word; if it were counted, the net would fall to -79.
    addExpense("2026-12-06", kFood, kMisc, 99, "other");
    open();
    EXPECT_EQ(found("rent").size(), 5u);
    EXPECT_EQ(screen->expenseCount(), 3);
    EXPECT_DOUBLE_EQ(screen->netTotal(), 20);
    EXPECT_EQ(screen->titleView()->label()->text(), "Search");
    EXPECT_EQ(screen->titleView()->label2()->text(), "$20.00");
    auto& table = *screen->tableView();
    for (int row = 0; row < 5; ++row) {
        auto cell = std::dynamic_pointer_cast<ExpenseViewCell>(table.cellForRow({0, row}));
        ASSERT_TRUE(cell) << row;
        // Rows 0 to 2 are the expenses, in red, and rows 3 and 4 the incomes, in green.
        EXPECT_EQ(cell->label2()->textColor(),
                  row < 3 ? UIColor_myadditions::tangoScarletRedMedium() : UIColor_myadditions::textGreen2())
            << row;
    }

    ASSERT_TRUE(d.clearText("searchBar"));
    EXPECT_EQ(screen->searchResults().size(), 5u) << "an emptied search keeps the last results";
    EXPECT_EQ(screen->titleView()->label2()->text(), "$20.00");
}

TEST_P(SearchExpenceViewControllerTest, RowsOpenTheirFormsAndTheSearchRunsAgainOnReturn) {
    // In place before a row is tapped, so that last() can return the expense form which the tap
    // opened.
    ExpenseFormStandIn forms;
    const int key = addExpense("2026-12-01", kFood, kMisc, 10, "rent");
    addIncome("Rent in", "2026-12-04", 25, "rent");
    open();
    ASSERT_EQ(found("rent").size(), 2u);

    // The expense is in row 0 because expenses are listed before incomes, although the income is
    // newer.
    ASSERT_TRUE(d.selectRow(ui::IndexPath{0, 0}));
    auto form = forms.last();
    ASSERT_TRUE(form && form->request && form->request->expense);
    EXPECT_EQ(form->request->expense->key, key);
    EXPECT_EQ(form->request->delegate, screen.get());
    exec(fnd::sql("DELETE FROM Expense WHERE key = %d;", key));  // the form deleted it
    // Answers as the form would after a change: the screen must close the form and repeat the
    // search, which now finds just the income.
    screen->childControllerDone(*form, true, {}, {}, {});
    EXPECT_EQ(nav->topViewController(), screen);
    EXPECT_EQ(screen->searchResults().size(), 1u);

    // With the expense gone, the income has moved up to row 0.
    ASSERT_TRUE(d.selectRow(ui::IndexPath{0, 0}));
    auto income = std::dynamic_pointer_cast<AddOneTimeIncomeViewController>(nav->topViewController());
    ASSERT_TRUE(income && income->oneTimeIncome) << "the income form opens on the tapped income";
    EXPECT_EQ(income->oneTimeIncome->name, "Rent in");
    EXPECT_EQ(income->oneTimeIncome->date, "2026-12-04");
    // Added behind the open form. Cancel reports no change, so the new income can only be found
    // because the search is repeated when the screen shows again.
    addIncome("Rent in", "2026-12-05", 25, "rent");
    ASSERT_TRUE(d.tap("Cancel"));
    EXPECT_EQ(screen->searchResults().size(), 2u) << "showing the screen again repeats the search";
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, SearchExpenceViewControllerTest, testenv::everyDeviceKind(),
                         testenv::deviceKindName);

}  // namespace
