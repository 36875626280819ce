/*
 * Checks an account's info screen: the figures it shows, the screens its buttons lead to, and that
 * it closes once its account is deleted. The tests push it above a blank root screen and then
 * follow the navigation stack, going back after each button before tapping the next. The figures
 * come from rows put in the database before the screen opens.
 */
#include <gtest/gtest.h>

#include "AccountsTestSupport.h"
#include "Classes/screens/accounts/AccountAddViewController.h"
#include "Classes/screens/accounts/AccountInfoCell.h"
#include "Classes/screens/accounts/AccountInfoViewController.h"
#include "Classes/screens/accounts/TransactionViewController.h"
#include "Classes/screens/accounts/TransactionViewController2.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Platform/ui/NavigationController.h"
#include "support/ScreenFixture.h"

namespace {

using namespace accountstest;

class AccountInfoViewControllerTest : public testenv::ScreenFixture {
protected:
    // The transactions must be stored before this call, since the screen is laid out here and the
    // figures are read from it afterwards.
    std::shared_ptr<AccountInfoViewController> open(std::shared_ptr<BVAccount> a) {
        root = std::make_shared<ui::ViewController>();
        nav = ui::NavigationController::withRoot(root);
        show(nav);
        auto info = ScreenCatalogue::open<AccountInfoViewController>("AccountInfoViewController");
        info->account = std::move(a);
        nav->pushViewController(info, false);
        d.layout();
        return info;
    }
    // Reads the eight labels of a section's first cell in order, which gives four pairs of caption
    // and amount. Section 0 covers all transactions and section 1 only the reconciled ones.
    std::vector<std::string> figures(AccountInfoViewController& info, int section) {
        auto c = std::dynamic_pointer_cast<AccountInfoCell>(info.myTableView()->cellForRow({section, 0}));
        std::vector<std::string> out;
        for (int n = 1; n <= 8; ++n) out.push_back(c->label(n)->text());
        return out;
    }
    // Kept as a member so that a test can tell a return to the very bottom of the stack from a
    // return to the info screen.
    std::shared_ptr<ui::ViewController> root;
    std::shared_ptr<ui::NavigationController> nav;
};

// Only the 30.00 coming in is marked reconciled. All transactions give 100 + 30 - 12.50 = 117.50,
// while the reconciled section leaves out the 12.50 and ends at 130.00. The opening balance counts
// in both.
TEST_P(AccountInfoViewControllerTest, AllAndReconciledFiguresFromTheBalanceCache) {
    auto a = account("Main", 100, "2026-12-01");
    row(a->key, 2, 1, 30, "2026-12-02", "2026-01-01", true);
    row(a->key, 1, 2, 12.5, "2026-12-03");
    auto info = open(a);
    EXPECT_EQ(info->titleView()->label()->text(), "Main");
    EXPECT_EQ(figures(*info, 0), (std::vector<std::string>{"As of Dec 1, 2026", "$100.00", "+ Funds In", "$30.00",
                                                           "- Funds Out", "$12.50", "Current Balance", "$117.50"}));
    EXPECT_EQ(figures(*info, 1), (std::vector<std::string>{"As of Dec 1, 2026", "$100.00", "+ Funds In", "$30.00",
                                                           "- Funds Out", "$0.00", "Current Balance", "$130.00"}));
}

TEST_P(AccountInfoViewControllerTest, ButtonsOpenTheFormAndBothRegistersForTheSameAccount) {
    auto a = account("Main", 100, "2026-12-01");
    auto info = open(a);
    ASSERT_TRUE(d.tap("Edit"));
    auto form = std::dynamic_pointer_cast<AccountAddViewController>(nav->topViewController());
    ASSERT_TRUE(form);
    // Compares pointers, so the form must receive the same account object and not an equal copy.
    // The two registers are held to the same rule.
    EXPECT_EQ(form->account, a);
    ASSERT_TRUE(d.back());
    ASSERT_TRUE(d.tap("viewTransactionsButton"));
    auto monthly = std::dynamic_pointer_cast<TransactionViewController>(nav->topViewController());
    ASSERT_TRUE(monthly);
    EXPECT_EQ(monthly->account, a);
    ASSERT_TRUE(d.back());
    ASSERT_TRUE(d.tap("viewTransactionsButton2"));
    auto paged = std::dynamic_pointer_cast<TransactionViewController2>(nav->topViewController());
    ASSERT_TRUE(paged);
    EXPECT_EQ(paged->account, a);
    ASSERT_TRUE(d.back());
    ASSERT_TRUE(d.tap("infoButton"));
    EXPECT_TRUE(d.pressAlertButton("OK"));
}

// The account is deleted from the form, one level above the info screen. Closing the form alone
// would uncover a screen for an account that no longer exists, so both have to go and the root
// must be on top.
TEST_P(AccountInfoViewControllerTest, LeavesWhenItsAccountIsGone) {
    auto a = account("Main", 100, "2026-12-01");
    auto info = open(a);
    ASSERT_TRUE(d.tap("Edit"));
    ASSERT_TRUE(d.tap("trashCan"));
    ASSERT_TRUE(d.pressSheetButton("Delete"));
    d.layout();
    EXPECT_EQ(nav->topViewController(), root);
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, AccountInfoViewControllerTest, testenv::everyDeviceKind(),
                         testenv::deviceKindName);

}  // namespace
