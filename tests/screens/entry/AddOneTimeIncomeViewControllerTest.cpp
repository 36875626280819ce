/*
 * Drives the one-time income form through its fields and buttons on every device kind. The open
 * helper builds the form from a request and pushes it above an empty root screen. Tests then type,
 * tap, or call the callbacks that the amount pad and the account picker would use. Outcomes are
 * read from the Income table, the status label and the reload flags collected by the observer.
 */
#include <gtest/gtest.h>

#include "Classes/screens/entry/AddOneTimeIncomeViewController.h"
#include "Classes/screens/entry/IncomeFormRequest.h"
#include "Classes/screens/entry/IncomeRows.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "EntryTestSupport.h"
#include "Platform/foundation/Sql.h"
#include "Platform/ui/BarButtonItem.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/TextField.h"

namespace {

using namespace entrytest;

// Keeps the form's answers.
struct Observer : ViewControllerObserver {
    // Just the reload flag is kept: true after a save or delete, false after Cancel. An empty list
    // means the form has not answered.
    void viewController(ui::ViewController&, bool needsReload, const fnd::Value&) override {
        answers.push_back(needsReload);
    }
    std::vector<bool> answers;
};

class AddOneTimeIncomeViewControllerTest : public testenv::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        useHome("USD", "en_US");
    }
    // Each call replaces form and nav, so a test can open several forms in turn. The empty root
    // gives the form a screen to return to when it pops itself.
    std::shared_ptr<AddOneTimeIncomeViewController> open(IncomeFormRequest request) {
        form = std::dynamic_pointer_cast<AddOneTimeIncomeViewController>(request.open());
        EXPECT_TRUE(form);
        nav = ui::NavigationController::withRoot(std::make_shared<ui::ViewController>());
        show(nav);
        nav->pushViewController(form, false);
        d.layout();
        return form;
    }
    // Calls the form's callback directly, as if the pad had just finished. The last argument is
    // the same amount in the home currency.
    void enterAmount(const std::string& currency, const std::string& amount, const std::string& home) {
        auto pad = ScreenCatalogue::open<AmountInputController>("AmountInputController");
        form->aiControllerDone(*pad, currency, amount, home);
    }
    // Reads the row with the highest key, which is the newest and not necessarily the single one.
    // The table must hold a row, because max(key) is NULL when it is empty.
    static Income only() {
        const auto income = IncomeRows::byKey(std::stoi(value("SELECT max(key) FROM Income;")));
        EXPECT_TRUE(income);
        return income.value_or(Income{});
    }
    // The form gets a plain pointer to this member, which is declared first and therefore
    // destroyed after form and nav.
    Observer observer;
    std::shared_ptr<AddOneTimeIncomeViewController> form;
    std::shared_ptr<ui::NavigationController> nav;
};

// A new entry: today, the home zero amount and the last used account; an empty description becomes
// "Income", and texts with quotes are stored as typed.
TEST_P(AddOneTimeIncomeViewControllerTest, ANewEntryStartsOnTodayAndTheLastUsedAccount) {
    const int account = addAccount("Joe's Bank", "Bank", 0);
    // Must run before open, since the form picks its starting account while it is being set up.
    exec(fnd::sql("UPDATE Settings SET lastUsedAccount = %d;", account));
    open({.delegate = &observer});
    EXPECT_EQ(d.title(), "Add Income");
    EXPECT_EQ(d.text("incomeDate"), "Dec 13, 2026");
    EXPECT_EQ(d.text("currencyAmount"), "0.00");
    EXPECT_EQ(d.text("addIncomeToTextField"), "Joe's Bank");
    EXPECT_FALSE(d.exists("trashButton")) << "no delete for a new entry";
    // The single quotes would end an SQL string literal early if they were not escaped on the way
    // to the table.
    ASSERT_TRUE(d.type("notes", "it's 'quoted'"));
    ASSERT_TRUE(d.tap("Save"));
    EXPECT_EQ(observer.answers, std::vector<bool>{true});
    const Income saved = only();
    EXPECT_EQ(saved.name, "Income");
    EXPECT_EQ(saved.notes, "it's 'quoted'");
    EXPECT_EQ(saved.date, "2026-12-13");
    EXPECT_EQ(saved.amount, 0);
    EXPECT_EQ(saved.addIncomeTo, account);
}

TEST_P(AddOneTimeIncomeViewControllerTest, TheDateAndTheAccountCurrencyAreChecked) {
    const int euros = addAccount("Euros", "Bank", 0, 0, std::string("EUR"));
    const int pounds = addAccount("Pounds", "Bank", 0, 0, std::string("GBP"));
    const int plain = addAccount("Plain", "Bank", 0);
    open({.delegate = &observer});
    d.find<ui::TextField>("incomeDate")->setText("someday");  // the date field takes no typing
    ASSERT_TRUE(d.tap("Save"));
    EXPECT_EQ(d.text("statusLabel"), "Income date required");
    EXPECT_EQ(d.text("name"), "Income") << "the description was filled in first";
    EXPECT_TRUE(observer.answers.empty());

    // An entry in euros goes to an account in euros or in the home currency (none stored).
    struct Case {
        int account;
        bool accepted;
    };
    for (const Case c : {Case{pounds, false}, Case{euros, true}, Case{plain, true}}) {
        SCOPED_TRACE(c.account);
        // Clearing the table and the answers lets each case start from nothing, so one answer
        // means this save was accepted and only() reads the row of this case.
        exec("DELETE FROM Income;");
        observer.answers.clear();
        open({.delegate = &observer});
        // The entry is 90 euros, worth 100 in the home currency. The form shows the latter as "USD
        // 100.00", while the stored currencyAmount stays "90.00".
        enterAmount("EUR", "90.00", "100.00");
        EXPECT_EQ(d.text("nativeAmountField"), "USD 100.00");
        // Plays the account picker's answer, with "AddIncomeTo" naming the field it is for. No
        // account is called "x", so the currency check has to rest on the key.
        form->childControllerDone(*form, false, "AddIncomeTo", c.account, "x");
        ASSERT_TRUE(d.tap("Save"));
        EXPECT_EQ(observer.answers.size(), c.accepted ? 1u : 0u);
        if (c.accepted) {
            EXPECT_EQ(only().currencyAmount, "90.00");
        } else {
            EXPECT_EQ(d.text("statusLabel"), "Currency does not match account");
        }
    }
}

// An entry opened for a change shows its values, saves them back, and can be deleted; Cancel
// answers NO and writes nothing.
TEST_P(AddOneTimeIncomeViewControllerTest, ChangingAndDeletingAnEntry) {
    // The amount is in the home currency and currencyAmount in euros, so this row shows "USD
    // 1000.00" beside EUR.
    exec(
        "INSERT INTO Income (date, name, amount, notes, currency, currencyAmount) VALUES ('2026-12-02', 'Salary', "
        "1000, 'dec', 'EUR', '900');");
    open({.income = only(), .delegate = &observer});
    EXPECT_EQ(d.title(), "Update Income");
    EXPECT_EQ(d.text("name"), "Salary");
    EXPECT_EQ(d.text("incomeDate"), "Dec 2, 2026");
    EXPECT_EQ(d.text("currency"), "EUR");
    EXPECT_EQ(d.text("nativeAmountField"), "USD 1000.00");
    ASSERT_TRUE(d.clearText("name"));
    ASSERT_TRUE(d.type("name", "Pay"));
    ASSERT_TRUE(d.tap("Cancel"));
    EXPECT_EQ(observer.answers, std::vector<bool>{false});
    EXPECT_EQ(only().name, "Salary");

    // With a delegate set, Cancel only reports and leaves the form open. The typed "Pay" is still
    // in the field, so this Save writes it without typing it again.
    ASSERT_TRUE(d.tap("Save"));
    EXPECT_EQ(only().name, "Pay");
    EXPECT_EQ(only().amount, 1000);
    EXPECT_FALSE(form->navigationItem().rightBarButtonItem()->isEnabled()) << "a saved form saves no more";

    // The entry is opened afresh from its stored row. Tapping the delete button only brings up a
    // sheet, and the row goes once OK is pressed.
    open({.income = only(), .delegate = &observer});
    ASSERT_TRUE(d.tap("Delete Income"));
    ASSERT_TRUE(d.pressSheetButton("OK"));
    EXPECT_EQ(value("SELECT count(*) FROM Income;"), "0");
    // The list still holds the answer from Cancel, so just the last one is compared.
    EXPECT_EQ(observer.answers.back(), true);
}

// Without an opener to tell (the search, the account register) the form closes itself.
TEST_P(AddOneTimeIncomeViewControllerTest, WithoutADelegateTheFormPopsItself) {
    // An empty request means a new entry with no delegate. It can be saved untouched because the
    // date, amount and description all have defaults.
    open({});
    ASSERT_TRUE(d.tap("Save"));
    EXPECT_NE(nav->topViewController(), form);
    EXPECT_EQ(value("SELECT count(*) FROM Income;"), "1");
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, AddOneTimeIncomeViewControllerTest, testenv::everyDeviceKind(),
                         testenv::deviceKindName);

}  // namespace
