/*
 * Checks the screen for the one total budget: an amount confirmed on the pad goes straight to the
 * settings, and an answer that is no number raises an alert and changes nothing. open builds a
 * fresh screen, and padAnswers stands in for the pad by handing the screen its answer.
 */
#include <gtest/gtest.h>

#include "BudgetTestSupport.h"
#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/screens/accounts/OneBudgetViewController.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Platform/foundation/Format.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/NavigationController.h"
#include "support/ScreenFixture.h"

namespace {

using namespace budgettest;

class OneBudgetViewControllerTest : public BudgetScreenTest {
protected:
    void open() {
        screen = ScreenCatalogue::open<OneBudgetViewController>("OneBudgetViewController");
        show(ui::NavigationController::withRoot(screen));
        d.layout();
    }
    // The qualified name is needed: unqualified, the call would find this method itself.
    void padAnswers(const std::string& amount) { budgettest::padAnswers(*screen, amount); }
    std::shared_ptr<OneBudgetViewController> screen;
};

TEST_P(OneBudgetViewControllerTest, EveryConfirmedAmountIsStoredAtOnce) {
    open();
    EXPECT_EQ(d.title(), "One Budget");
    padAnswers("1500");
    EXPECT_EQ(BVAppSettings::getInitialBudget(), 1500);
    EXPECT_EQ(d.text("budgetAmount"), "1500.00");
    // A new screen has to read the stored amount, whose text may differ from "1500.00"; hence the
    // comparison as numbers.
    open();
    EXPECT_EQ(fnd::numberFromText(d.text("budgetAmount")), 1500) << "as the database renders it";
}

TEST_P(OneBudgetViewControllerTest, AnAnswerThatIsNoNumberIsRefusedAndTheStoredAmountStays) {
    open();
    padAnswers("250");
    padAnswers("");
    ASSERT_TRUE(d.alert());
    EXPECT_EQ(d.alert()->message(), "The amount is not a number.");
    ASSERT_TRUE(d.pressAlertButton("OK"));
    EXPECT_EQ(BVAppSettings::getInitialBudget(), 250);
}

TEST_P(OneBudgetViewControllerTest, TheAmountButtonOpensThePad) {
    open();
    ASSERT_TRUE(d.tap("Enter total budget"));
    EXPECT_EQ(d.popoverVisible(), ui::Device::isTablet());
    EXPECT_TRUE(d.exists("displayField"));
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, OneBudgetViewControllerTest, testenv::everyDeviceKind(), testenv::deviceKindName);

}  // namespace
