/*
 * Checks the recurring income list and its exchange with the form. Incomes are written with
 * RecurringIncomeSync, open() shows the list inside a navigation controller, and rows are compared
 * as laid out. The form's answer is given by calling the list's delegate method directly, which
 * must close the form and read the incomes again.
 */
#include <gtest/gtest.h>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/sync/RecurringIncomeSync.h"
#include "Classes/screens/entry/AddRecurringIncomeViewController.h"
#include "Classes/screens/entry/RecurringIncomeViewController.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "EntryTestSupport.h"
#include "Platform/ui/BarButtonItem.h"
#include "Platform/ui/NavigationController.h"

namespace {

using namespace entrytest;

class RecurringIncomeViewControllerTest : public testenv::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        useHome("USD", "en_US");
    }
    // Incomes added before this call are in the list at once; later ones appear when the list
    // reads them again.
    void open() {
        list = ScreenCatalogue::open<RecurringIncomeViewController>("RecurringIncomeViewController");
        nav = ui::NavigationController::withRoot(list);
        show(nav);
        d.layout();
    }
    // Null when the row has no cell in view.
    std::shared_ptr<IncomeCell> row(int i) {
        return std::dynamic_pointer_cast<IncomeCell>(list->tableView()->cellForRow({0, i}));
    }
    std::shared_ptr<RecurringIncomeViewController> list;
    std::shared_ptr<ui::NavigationController> nav;
};

TEST_P(RecurringIncomeViewControllerTest, RowsShowTheScheduleAndTheFormAnswerReadsThemAgain) {
    // Added first but due later than the next one, so it must be listed second. Code 7 is every 2
    // weeks.
    RecurringIncomeSync::addRecurringIncome("Pay", "500", "USD", "500", "2027-01-01", "", false, 7, "", 0);
    // The two amounts differ so that the row shows which is used: 270 in EUR, the entry's own
    // currency.
    RecurringIncomeSync::addRecurringIncome("Rent", "300", "EUR", "270", "2026-12-20", "2027-06-20", true, 0, "", 0);
    open();
    EXPECT_EQ(d.title(), "Recurring Income");
    ASSERT_EQ(list->items().size(), 2u);
    EXPECT_EQ(row(0)->label1()->text(), "Rent");
    EXPECT_EQ(row(0)->label2()->text(), BVAppSettings::getPrintStringForAmount(std::string("270"), "EUR"));
    EXPECT_EQ(row(0)->label3()->text(), "12/20/26-6/20/27. Every month.");
    EXPECT_EQ(row(1)->label2()->text(), "$500.00");
    EXPECT_EQ(row(1)->label3()->text(), "Every 2 weeks. Next income: 1/1/27");

    ASSERT_TRUE(d.selectRow(ui::IndexPath{0, 1}));
    auto form = std::dynamic_pointer_cast<AddRecurringIncomeViewController>(nav->topViewController());
    ASSERT_TRUE(form && form->recurringIncome);
    EXPECT_EQ(form->recurringIncome->name, "Pay");
    // The list has to be the form's delegate, or the answer given below would never reach it in
    // use.
    EXPECT_EQ(form->delegate, list.get());
    // Written while the form is open, so the list still holds two incomes until it is told to read
    // again.
    RecurringIncomeSync::addRecurringIncome("Gift", "5", "USD", "5", "2027-03-01", "", false, 5, "", 0);
    list->viewController(*form, true, {});
    EXPECT_EQ(nav->topViewController(), list);
    EXPECT_EQ(list->items().size(), 3u);

    // The add button opens the same form without an income, which makes it a new entry.
    ASSERT_TRUE(list->navigationItem().rightBarButtonItem()->press());
    form = std::dynamic_pointer_cast<AddRecurringIncomeViewController>(nav->topViewController());
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->recurringIncome);
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, RecurringIncomeViewControllerTest, testenv::everyDeviceKind(),
                         testenv::deviceKindName);

}  // namespace
