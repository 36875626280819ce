/*
 * Walks the lookback list from categories to subcategories to single expenses, over one date
 * range. Each level is a new screen on the same navigation controller, so rows are read from the
 * list on top while `list` keeps pointing at the first one. The ledger is filled by SQL with known
 * sums and a known display order before the first screen opens. The back taps between the steps
 * return to the level that the next tap needs.
 */
#include <gtest/gtest.h>

#include "Classes/screens/accounts/BudgetViewCell.h"
#include "Classes/screens/entry/ExpenseListViewController.h"
#include "Classes/screens/home/LookbackCategoryViewController.h"
#include "Classes/screens/home/LookbackChartsViewController.h"
#include "HomeLedger.h"
#include "Platform/foundation/Sql.h"
#include "Platform/ui/NavigationController.h"
#include "support/ScreenFixture.h"
#include "support/ScreenName.h"

namespace {

using namespace homeledger;

class LookbackCategoryViewControllerTest : public testenv::ScreenFixture {
protected:
    void open() {
        list = std::make_shared<LookbackCategoryViewController>();
        list->startDate = "Dec 1, 2026";
        list->endDate = "Dec 31, 2026";
        nav = ui::NavigationController::withRoot(list);
        show(nav);
        d.layout();
    }
    // The rows of the list on top: name, budget and expenses.
    std::vector<std::tuple<std::string, double, double>> rows() const {
        // A tapped category pushes another screen of this same class, so the top screen is read
        // here and not `list`. A screen of another class on top gives an empty vector.
        auto top = std::dynamic_pointer_cast<LookbackCategoryViewController>(nav->topViewController());
        std::vector<std::tuple<std::string, double, double>> out;
        if (top)
            for (const Category& c : *top->items()) out.emplace_back(c.name, c.budgetAmount, c.curMonthExp);
        return out;
    }
    std::string topScreen() const { return testenv::screenName(nav->topViewController().get()); }

    std::shared_ptr<LookbackCategoryViewController> list;
    std::shared_ptr<ui::NavigationController> nav;
};

TEST_P(LookbackCategoryViewControllerTest, CategoriesThenSubcategoriesThenTheirExpenses) {
    exec("DELETE FROM SubCategory; DELETE FROM Category;");  // not the new ledger's own
    const int food = addSubCategory("Food");
    // Finds Food's category through the key of the Food subcategory, so that one category ends up
    // with two subcategories.
    exec(
        fnd::sql("INSERT INTO SubCategory (catKey, name, icon, deleteOK, expenseType) VALUES ((SELECT catKey FROM "
                 "SubCategory WHERE key = %d), 'Dining out', '', 'Y', 2);",
                 food));
    // The row just inserted is taken to be the one with the highest key.
    const int dining = std::stoi(value("SELECT max(key) FROM SubCategory;"));
    addSubCategory("Rent");
    exec("INSERT INTO Category (name, icon, deleteOK, seqNum) VALUES ('Empty', '', 'Y', 9);");
    // Gives the two levels opposite orders. Categories follow their keys (Food, Rent, Empty),
    // while the negated keys put Dining out, added later, before Food. A list sorted by key alone
    // would fail the subcategory check.
    exec("UPDATE Category SET seqNum = key; UPDATE SubCategory SET seqNum = -key;");
    setBudget(food, 0, "2026-12-01", "2026-12-31", "310");
    addExpense(food, "2026-12-02", 40);
    addExpense(dining, "2026-12-31", 60);
    addExpense(dining, "2027-01-01", 500);  // after the range

    open();
    EXPECT_EQ(d.title(), "01-31 Dec 2026");
    using Row = std::tuple<std::string, double, double>;
    // Food sums its two subcategories, 40 + 60 = 100, without the 500 spent one day after the
    // range. Rent and Empty show that a category without expenses, or even without subcategories,
    // still gets a row.
    EXPECT_EQ(rows(), (std::vector<Row>{{"Food", 310, 100}, {"Rent", 0, 0}, {"Empty", 0, 0}}));
    auto first = std::dynamic_pointer_cast<BudgetViewCell>(list->tableView()->cellForRow({0, 0}));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->label1Str, "Food");
    // 310 budgeted less 100 spent.
    EXPECT_EQ(first->availableAmount, 210);
    EXPECT_EQ(first->budgetCycle, -1);

    // A category row opens its subcategories over the same range, in their display order.
    ASSERT_TRUE(d.selectRow("Food"));
    EXPECT_EQ(rows(), (std::vector<Row>{{"Dining out", 0, 60}, {"Food", 310, 40}}));

    // The chart shows this list's own rows under its title.
    ASSERT_TRUE(d.tap("Chart"));
    auto chart = std::dynamic_pointer_cast<LookbackChartsViewController>(nav->topViewController());
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->titleString, "01-31 Dec 2026");
    EXPECT_EQ(chart->items->size(), 2u);
    ASSERT_TRUE(d.back());

    // A subcategory row opens the expense list of that subcategory for the range, both days included.
    ASSERT_TRUE(d.selectRow("Dining out"));
    auto expenses = std::dynamic_pointer_cast<ExpenseListViewController>(nav->topViewController());
    ASSERT_NE(expenses, nullptr);
    EXPECT_EQ(expenses->subCatKey, dining);
    // The range was given to the first list as display dates such as Dec 1, 2026, and arrives here
    // in the year-month-day form that the ledger's rows use.
    EXPECT_EQ(expenses->startDate, "2026-12-01");
    EXPECT_EQ(expenses->endDate, "2026-12-31");
    // The first back leaves the expense list and the second the subcategories, so the categories
    // are on top again.
    ASSERT_TRUE(d.back());
    ASSERT_TRUE(d.back());

    // A category without subcategories opens an empty list.
    ASSERT_TRUE(d.selectRow("Empty"));
    EXPECT_TRUE(rows().empty());
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, LookbackCategoryViewControllerTest, testenv::everyDeviceKind(),
                         testenv::deviceKindName);

}  // namespace
