/*
 * Runs the account picker inside a navigation controller on every device kind. Each test seeds the
 * Account table first, then calls openPicker, which sets the picker's options before showing it.
 * Results are read back from the table cells through rows, and from the answers the picker sends
 * to its delegate when a row is chosen. The add button and a failing query are covered the same
 * way.
 */
#include <gtest/gtest.h>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/screens/accounts/AccountAddViewController.h"
#include "Classes/screens/entry/AccountViewController.h"
#include "Classes/screens/entry/IncomeCell.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "EntryTestSupport.h"
#include "Platform/ui/NavigationController.h"

namespace {

using entrytest::addAccount;

class AccountViewControllerTest : public testenv::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        // The home currency and locale fix the expected texts, such as "$1,000.00" for a balance
        // of 1000.
        entrytest::useHome("USD", "en_US");
    }
    // The options and the delegate are set before show and layout, so the first load already sees
    // them. The navigation controller is kept in nav, where a test can ask which screen is on top.
    std::shared_ptr<AccountViewController> openPicker(bool forTransfer) {
        auto picker = ScreenCatalogue::open<AccountViewController>("AccountViewController");
        picker->selectOnly = true;
        picker->forTransfer = forTransfer;
        picker->delegate = &answers;
        picker->delegateContext = "PayFrom";
        nav = ui::NavigationController::withRoot(picker);
        show(nav);
        d.layout();
        return picker;
    }
    // Name, balance and type of each row, top to bottom.
    std::vector<std::vector<std::string>> rows(AccountViewController& picker) {
        std::vector<std::vector<std::string>> out;
        auto& table = *picker.myTableView();
        for (int r = 0; r < table.numberOfRowsInSection(0); ++r) {
            auto cell = std::dynamic_pointer_cast<IncomeCell>(table.cellForRow({0, r}));
            // A cell of another type casts to null and is skipped, so the result can be shorter
            // than the table's row count.
            if (!cell) continue;
            out.push_back({cell->label1()->text(), cell->label2()->text(), cell->label3()->text()});
        }
        return out;
    }
    // The picker holds a plain pointer to this member. It is declared before nav, so it is
    // destroyed after nav and outlives the screens held there.
    entrytest::Answers answers;
    std::shared_ptr<ui::NavigationController> nav;
};

TEST_P(AccountViewControllerTest, ActiveAccountsByTypeThenOrderWithTheirBalancesAndTheNoAccountRowLast) {
    addAccount("Visa", "CHECKING", 1000, 2);
    const int savings = addAccount("Savings", "SAVINGS", -25.5, 1);
    addAccount("Wallet", "CHECKING", 40, 1);
    // Order 0 would put this account ahead of Wallet and Visa within CHECKING, so its absence
    // below is due to the inactive flag and not to sorting.
    addAccount("Closed", "CHECKING", 5, 0, std::nullopt, /*active=*/false);
    addAccount("Euro cash", "CASH", 12.3456, 0, "EUR");
    addAccount("Blank currency", "CASH", 7, 1, "");
    auto picker = openPicker(false);
    EXPECT_EQ(d.title(), "Select Account");
    // The cell must print 12.3456 just as the formatter prints "12.346". The next check pins the
    // result to two rounded decimals, with either a point or a comma, so the comparison does not
    // rest on the formatter alone.
    const std::string euros = BVAppSettings::getPrintStringForAmount("12.346", "EUR");
    EXPECT_TRUE(euros.find("12.35") != std::string::npos || euros.find("12,35") != std::string::npos) << euros;
    // CASH, CHECKING and SAVINGS come in that order, and the order number decides within a type:
    // Wallet (1) precedes Visa (2) though it was added later. An empty currency prints in the home
    // currency, hence "$7.00".
    EXPECT_EQ(rows(*picker), (std::vector<std::vector<std::string>>{
                                 {"Euro cash", euros, "CASH"},
                                 {"Blank currency", "$7.00", "CASH"},
                                 {"Wallet", "$40.00", "CHECKING"},
                                 {"Visa", "$1,000.00", "CHECKING"},
                                 {"Savings", "-$25.50", "SAVINGS"},
                                 {"Select no account", "", "Leave account blank"},
                             }));
    EXPECT_EQ(picker->myTableView()->rectForRow({0, 0}).height, kind() == ui::DeviceKind::Tablet ? 45 : 40);
    EXPECT_EQ(BVAppSettings::getScreenMajor(), 4);

    ASSERT_TRUE(d.selectRow("Savings"));
    EXPECT_EQ(answers.last().controller, picker.get());
    EXPECT_TRUE(answers.last().parentNeedsReload);
    // The delegateContext comes back unchanged as the first extra value, followed by the account's
    // key and its name.
    EXPECT_EQ(answers.last().extraParam.asString(), "PayFrom");
    EXPECT_EQ(answers.last().extraParam2.asInt(), savings);
    EXPECT_EQ(answers.last().extraParam3.asString(), "Savings");
    ASSERT_TRUE(d.selectRow("Select no account"));
    // The row without an account answers with key 0 and an empty name. The types are checked too,
    // so a null value would not pass for either.
    EXPECT_TRUE(answers.last().extraParam2.isInt());
    EXPECT_EQ(answers.last().extraParam2.asInt(), 0);
    EXPECT_TRUE(answers.last().extraParam3.isString());
    EXPECT_EQ(answers.last().extraParam3.asString(), "");
    EXPECT_TRUE(picker->isVisible()) << "the picker does not close itself";
}

TEST_P(AccountViewControllerTest, ATransferPickerHasNoNoAccountRowAndNoAddButton) {
    const int first = addAccount("Checking", "CHECKING", 100, 1);
    addAccount("Savings", "SAVINGS", 100, 1);
    auto picker = openPicker(true);
    EXPECT_EQ(picker->navigationItem().rightBarButtonItem(), nullptr);
    // Two accounts give exactly two rows, so row 0 is a real account and not the blank choice.
    EXPECT_EQ(picker->myTableView()->numberOfRowsInSection(0), 2);
    ASSERT_TRUE(d.selectRow(ui::IndexPath{0, 0}));
    EXPECT_EQ(answers.last().extraParam2.asInt(), first);
    EXPECT_EQ(answers.last().extraParam3.asString(), "Checking");
}

TEST_P(AccountViewControllerTest, AnAccountAddedThroughTheAddButtonIsListedOnTheWayBack) {
    addAccount("Checking", "CHECKING", 100, 1);
    auto picker = openPicker(false);
    // The button pushes the form onto the same navigation controller, which is why the form can be
    // fetched as its top screen.
    ASSERT_TRUE(picker->navigationItem().rightBarButtonItem()->press());
    auto editor = std::dynamic_pointer_cast<AccountAddViewController>(nav->topViewController());
    ASSERT_TRUE(editor);
    if (kind() == ui::DeviceKind::Tablet) {
        EXPECT_EQ(editor->contentSizeForViewInPopover(), (ui::Size{320, 416}));
    }
    ASSERT_TRUE(d.type("name", "New card"));
    ASSERT_TRUE(d.type("accountType", "CREDIT"));
    ASSERT_TRUE(d.tap("Save"));
    EXPECT_EQ(nav->topViewController(), picker) << "the form pops itself after saving";
    // The three rows are Checking, New card and the row for no account. Nothing here reloads the
    // picker by hand, so the refresh must come from returning to it.
    EXPECT_EQ(rows(*picker).size(), 3u);
    EXPECT_TRUE(d.exists("New card"));
}

TEST_P(AccountViewControllerTest, AFailedQueryLeavesOnlyTheNoAccountRow) {
    addAccount("Checking", "CHECKING", 100, 1);
    // Renaming the table makes the picker's query fail. It has to happen after the account is
    // inserted and before the picker loads.
    exec("ALTER TABLE Account RENAME TO AccountGone;");
    auto picker = openPicker(false);
    EXPECT_EQ(rows(*picker), (std::vector<std::vector<std::string>>{{"Select no account", "", "Leave account blank"}}));
    // The same picker is switched to transfer mode and reloaded. With the query still failing and
    // no blank choice offered, no row is left.
    picker->forTransfer = true;
    picker->updateView();
    EXPECT_EQ(picker->myTableView()->numberOfRowsInSection(0), 0);
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, AccountViewControllerTest, testenv::everyDeviceKind(), testenv::deviceKindName);

}  // namespace
