/*
 * Opens seven entry forms in turn and tries to change the amount shown in each by tapping,
 * focusing, typing and editing. Each attempt has to fail and leave the text as it was. A table
 * pairs a name for the failure trace with a function that builds the form, so a further form needs
 * just one more row.
 */
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "Classes/screens/entry/AddOneTimeIncomeViewController.h"
#include "Classes/screens/entry/AddRecurringIncomeViewController.h"
#include "Classes/screens/entry/AddRecurringTransferViewController.h"
#include "Classes/screens/entry/BillAddViewController.h"
#include "Classes/screens/entry/EntryFormLook.h"
#include "Classes/screens/entry/ExpenseAddViewController.h"
#include "Classes/screens/entry/RecurringExpenseViewController.h"
#include "Classes/screens/entry/TransferViewController.h"
#include "EntryTestSupport.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/TextField.h"

namespace {

using namespace entrytest;

class EntryFormLookTest : public testenv::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        useHome("USD", "en_US");
    }
};

// Every form that takes an amount shows it in a field that takes neither typing nor the focus: the
// amount comes from the amount pad alone, so what is stored always has its home-currency value.
TEST_P(EntryFormLookTest, EveryFormsAmountFieldOnlyShowsTheAmount) {
    // The table holds functions instead of finished forms, so a form is built only when its turn
    // comes. The common return type lets forms of different classes share one table.
    const std::pair<const char*, std::function<std::shared_ptr<ui::ViewController>()>> forms[] = {
        {"expense", [] { return std::make_shared<ExpenseAddViewController>(); }},
        {"income", [] { return std::make_shared<AddOneTimeIncomeViewController>(); }},
        {"recurring income", [] { return std::make_shared<AddRecurringIncomeViewController>(); }},
        {"recurring expense", [] { return std::make_shared<RecurringExpenseViewController>(); }},
        {"transfer", [] { return std::make_shared<TransferViewController>(); }},
        {"recurring transfer", [] { return std::make_shared<AddRecurringTransferViewController>(); }},
        {"bill", [] { return std::make_shared<BillAddViewController>(); }},
    };
    for (const auto& [name, make] : forms) {
        SCOPED_TRACE(name);
        // A fresh stack per form keeps the field lookup by name from meeting the previous form's
        // field.
        auto nav = ui::NavigationController::withRoot(std::make_shared<ui::ViewController>());
        show(nav);
        // The push is not animated, so the form's field can be looked up right after it.
        nav->pushViewController(make(), false);
        auto amount = d.find<ui::TextField>("currencyAmount");
        ASSERT_TRUE(amount);
        // The starting text is remembered instead of spelled out, so the check does not depend on
        // what a form shows at first.
        const std::string shown = amount->text();
        EXPECT_FALSE(amount->isEnabled());
        // Tap, focus, typing and direct editing are separate ways in, and a field closed to one
        // could still be open to another.
        EXPECT_FALSE(d.tap(*amount));
        EXPECT_FALSE(amount->becomeFirstResponder());
        EXPECT_FALSE(d.type("currencyAmount", "100"));
        EXPECT_FALSE(d.editText(*amount, "100"));
        EXPECT_EQ(amount->text(), shown);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, EntryFormLookTest, testenv::everyDeviceKind(), testenv::deviceKindName);

}  // namespace
