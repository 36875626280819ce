/*
 * Checks the expense list in its two uses: the parts of one split expense, and a subcategory's
 * expenses between two days. Rows are inserted first, then the screen is opened and its items,
 * title and total are compared. Each row carries a telling note, so a list of notes shows which
 * rows were chosen and in what order.
 */
#include <gtest/gtest.h>

#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/entry/ExpenseListViewController.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "EntryTestSupport.h"
#include "Platform/foundation/Sql.h"
#include "Platform/ui/NavigationController.h"
#include "support/ScreenFixture.h"

namespace {

using namespace entrytest;

// The SQL in this file writes 900, 901, 910 and 911 out as numbers, so both places have to change
// together.
constexpr int kFoodKey = 900, kLunchKey = 901, kCarKey = 910, kFuelKey = 911;

class ExpenseListViewControllerTest : public testenv::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        addCategory(kFoodKey, "Food", 0, kLunchKey, "Lunch");
        addCategory(kCarKey, "Car", 1, kFuelKey, "Fuel");
    }
    // The fields are set before the screen is shown, because they decide what it reads. An expense
    // key of 0 selects by subcategory and days instead.
    std::shared_ptr<ExpenseListViewController> open(int expenseKey, int subCatKey = 0, std::string start = "",
                                                    std::string end = "") {
        auto screen = ScreenCatalogue::open<ExpenseListViewController>("ExpenseListViewController");
        screen->expenseKey = expenseKey;
        screen->subCatKey = subCatKey;
        screen->startDate = std::move(start);
        screen->endDate = std::move(end);
        nav = ui::NavigationController::withRoot(screen);
        show(nav);
        d.layout();
        return screen;
    }
    static std::vector<std::string> notes(const ExpenseListViewController& s) {
        std::vector<std::string> out;
        for (const auto& e : s.items()) out.push_back(e.notes);
        return out;
    }
    // A master row and its parts on `days`, each of `amount`.
    int split(const std::vector<std::string>& days, double amount) {
        // The master has amount 0 and is no detail row, so it adds nothing to a list or a total.
        exec(
            "INSERT INTO Expense (date, catKey, subCatKey, amount, isDetailEntry) VALUES ('2026-10-01', 900, 901, 0, "
            "'N');");
        const int master = std::stoi(value("SELECT max(key) FROM Expense;"));
        for (const auto& day : days) addExpense(day, kFoodKey, kLunchKey, amount, "part " + day, master);
        return master;
    }
    std::shared_ptr<ui::NavigationController> nav;
};

TEST_P(ExpenseListViewControllerTest, ThePartsOfASplitInDateOrderWithTheirTotal) {
    const int master = split({"2026-12-01", "2026-10-01", "2026-11-01"}, 10);
    split({"2026-10-05"}, 99);  // another expense's part
    // One part moves to another subcategory, yet it stays in the list: with a key given, only the
    // master counts.
    exec(fnd::sql("UPDATE Expense SET catKey = 910, subCatKey = 911 WHERE date = '2026-11-01';"));
    auto screen = open(master, kLunchKey, "2026-01-01", "2026-12-31");  // the key wins over the range
    EXPECT_EQ(notes(*screen), (std::vector<std::string>{"part 2026-10-01", "part 2026-11-01", "part 2026-12-01"}));
    EXPECT_EQ(screen->titleView()->label()->text(), "Split Expense");
    // Three parts of 10 each; the other expense's 99 is left out.
    EXPECT_EQ(screen->titleView()->label2()->text(), "$30.00");

    // The rows go behind the screen's back, so it still shows the old list and its first row can
    // be selected.
    exec(fnd::sql("DELETE FROM Expense WHERE masterKey = %d;", master));
    ASSERT_TRUE(d.selectRow(ui::IndexPath{0, 0}));  // a form, then back: the list reads again
    ASSERT_TRUE(d.tap("Cancel"));
    EXPECT_TRUE(screen->items().empty());
    EXPECT_EQ(screen->titleView()->label2()->text(), "$0.00");
}

TEST_P(ExpenseListViewControllerTest, ASubcategoryBetweenTwoDaysBothIncluded) {
    addExpense("2026-11-30", kFoodKey, kLunchKey, 1, "before");
    addExpense("2026-12-01", kFoodKey, kLunchKey, 2, "first");
    addExpense("2026-12-01", kCarKey, kFuelKey, 4, "other subcategory");
    // No category has the key 999, so this row must not appear.
    addExpense("2026-12-01", 999, kLunchKey, 8, "no category");
    addExpense("2026-12-02", kFoodKey, kLunchKey, 16, "after");
    split({"2026-12-01"}, 32);
    auto screen = open(0, kLunchKey, "2026-12-01", "2026-12-01");
    EXPECT_EQ(notes(*screen), (std::vector<std::string>{"first", "part 2026-12-01"}))
        << "detail rows only, whose category exists";
    // 2 + 32. Each amount is a different power of two, so a wrong total tells which rows were
    // counted.
    EXPECT_EQ(screen->titleView()->label2()->text(), "$34.00");
    EXPECT_EQ(screen->titleView()->label()->text(), Utilities::getStartEndStringForStart("Dec 1, 2026", "Dec 1, 2026"));
}

TEST_P(ExpenseListViewControllerTest, ARowOpensTheExpenseForm) {
    ExpenseFormStandIn forms;
    const int master = split({"2026-12-01"}, 10);
    auto screen = open(master);
    ASSERT_TRUE(d.selectRow(ui::IndexPath{0, 0}));
    auto form = forms.last();
    ASSERT_TRUE(form && form->request && form->request->expense);
    EXPECT_EQ(form->request->expense->masterKey, master);
    EXPECT_EQ(form->request->delegate, screen.get());
    // The form's answer goes to the list as its delegate, and the list then closes the form.
    screen->childControllerDone(*form, true, {}, {}, {});
    EXPECT_EQ(nav->topViewController(), screen);
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, ExpenseListViewControllerTest, testenv::everyDeviceKind(),
                         testenv::deviceKindName);

}  // namespace
