/*
 * Checks the list of recurring expenses on the device kinds of testenv::everyDeviceKind().
 * Definitions are written straight to the ledger with add(), then open() shows the list as the
 * root of a navigation controller, and the rows are read back from the laid-out table. Tapping a
 * row or the right bar button pushes the form onto the same controller, which is how the tests
 * reach it. Definitions have to be in place before open(), or before a return to the list, to be
 * seen.
 */
#include <gtest/gtest.h>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/RecurringEntryGeneration.h"
#include "Classes/ledger/sync/DbSync.h"
#include "Classes/ledger/sync/RecurringExpenseSync.h"
#include "Classes/screens/entry/RecurringExpenseListViewController.h"
#include "Classes/screens/entry/RecurringExpenseViewController.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "EntryTestSupport.h"
#include "Platform/foundation/Clock.h"
#include "Platform/ui/NavigationController.h"

namespace {

using namespace entrytest;

class RecurringExpenseListViewControllerTest : public testenv::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        useHome("USD", "en_US");
        addCategory(900, "Food", 0, 901, "Lunch");
    }
    // Call it after the definitions are added. The layout pass comes last because row() reads
    // cells of the table as laid out.
    std::shared_ptr<RecurringExpenseListViewController> open() {
        list = ScreenCatalogue::open<RecurringExpenseListViewController>("RecurringExpenseListViewController");
        nav = ui::NavigationController::withRoot(list);
        show(nav);
        d.layout();
        return list;
    }
    // Null for a row that is scrolled out of view, so callers check the result or scroll first.
    std::shared_ptr<IncomeCell> row(int i) {
        return std::dynamic_pointer_cast<IncomeCell>(list->tableView()->cellForRow({0, i}));
    }
    // An empty currencyAmount stands for the same figure as amount, which suits entries in the
    // home currency; a foreign entry passes both.
    static int add(int subCat, const std::string& amount, int code, const std::string& next, const std::string& end,
                   bool generateNow, const std::string& currency = "USD", const std::string& currencyAmount = "") {
        return RecurringExpenseSync::addRecurringExpense(subCat, amount, currency,
                                                         currencyAmount.empty() ? amount : currencyAmount, code, next,
                                                         end, generateNow, 0, 0);
    }
    std::shared_ptr<RecurringExpenseListViewController> list;
    std::shared_ptr<ui::NavigationController> nav;
};

// Every frequency's schedule text, the next date first; a row generated in advance shows its span.
TEST_P(RecurringExpenseListViewControllerTest, RowsShowAmountAndScheduleForEveryFrequency) {
    // The position in this array is the frequency code stored with a definition: 0 is monthly, 6
    // weekly, 9 daily.
    const char* names[] = {"Every month",    "Every 2 months", "Every 3 months", "Every 4 months",
                           "Every 6 months", "Every year",     "Every week",     "Every 2 weeks",
                           "Every 4 weeks",  "Every day",      "Twice a month"};
    // Codes 0 to 10 get the dates 2027-01-10 to 2027-01-20, so the order by date is also the order
    // by code and code n lands in row n + 1.
    for (int code = 0; code < 11; ++code) add(901, "12.5", code, "2027-01-" + std::to_string(10 + code), "", false);
    // Added twelfth but dated earliest, so it has to come out as row 0.
    add(901, "0", 0, "2026-12-20", "2027-03-20", true);
    // The latest date puts this one in row 12. Its two amounts differ so that the check can tell
    // which of them is shown.
    add(901, "9.00", 0, "2027-02-01", "", false, "EUR", "8.00");
    open();
    EXPECT_EQ(d.title(), "Recurring Expenses");
    ASSERT_EQ(list->items().size(), 13u);
    EXPECT_EQ(row(0)->label1()->text(), "Food - Lunch");
    EXPECT_EQ(row(0)->label2()->text(), "$0.00") << "no \"Varies\" here";
    EXPECT_EQ(row(0)->label3()->text(), "12/20/26-3/20/27. Every month.");
    for (int code = 0; code < 11; ++code) {
        auto cell = row(code + 1);
        if (!cell) continue;  // beyond the rows in view
        EXPECT_EQ(cell->label2()->text(), "$12.50");
        EXPECT_EQ(cell->label3()->text(),
                  std::string(names[code]) + ". Next expense: 1/" + std::to_string(10 + code) + "/27");
    }
    // The last row may lie below the visible part of the table, where no cell exists; scrolling
    // and a new layout bring it in.
    list->tableView()->scrollToRow({0, 12}, ui::ScrollPosition::Bottom);
    d.layout();
    EXPECT_EQ(row(12)->label2()->text(), BVAppSettings::getPrintStringForAmount(std::string("8.00"), "EUR"))
        << "a foreign entry in its own currency";
}

// A definition whose subcategory is gone stays listed, blank and marked, opens in its form, and
// the daily generation still runs it.
TEST_P(RecurringExpenseListViewControllerTest, ADefinitionWithoutItsSubcategoryStaysListedAndGenerated) {
    ASSERT_TRUE(DbSync::setDeviceID(DbSync::getDeviceID()));
    add(901, "4.00", 9, "2026-12-12", "", false);
    // Only the subcategory goes; category 900 stays, which is why the label still begins with
    // "Food - ".
    exec("DELETE FROM SubCategory WHERE key = 901;");
    open();
    ASSERT_EQ(list->items().size(), 1u);
    EXPECT_EQ(row(0)->label1()->text(), "Food - ");
    EXPECT_EQ(row(0)->mark()->text(), "!");
    ASSERT_TRUE(d.selectRow(ui::IndexPath{0, 0}));
    auto form = std::dynamic_pointer_cast<RecurringExpenseViewController>(nav->topViewController());
    ASSERT_TRUE(form && form->recurringExpense);
    EXPECT_EQ(list->navigationItem().title(), "");

    // The definition is daily from 2026-12-12 and the test's today is 2026-12-13, so two expenses
    // are due and the next date becomes 2026-12-14.
    EXPECT_TRUE(RecurringEntryGeneration::generateRecurringExpenses());
    EXPECT_EQ(value("SELECT group_concat(date, ' ') FROM Expense;"), "2026-12-12 2026-12-13");
    // Coming back puts the title back and reads the definitions again; without that, items() would
    // still hold the date from before the generation.
    nav->popViewController(false);
    EXPECT_EQ(list->navigationItem().title(), "Recurring Expenses");
    EXPECT_EQ(list->items().front().nextGenDate, "2026-12-14") << "read again on coming back";
}

TEST_P(RecurringExpenseListViewControllerTest, AddOpensAnEmptyForm) {
    open();
    EXPECT_TRUE(list->items().empty());
    // With no definition handed over, the form's recurringExpense stays null, which sets a new
    // entry apart from an edited one.
    ASSERT_TRUE(list->navigationItem().rightBarButtonItem()->press());
    auto form = std::dynamic_pointer_cast<RecurringExpenseViewController>(nav->topViewController());
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->recurringExpense);
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, RecurringExpenseListViewControllerTest, testenv::everyDeviceKind(),
                         testenv::deviceKindName);

}  // namespace
