/*
 * Drives the account form as a person would, by typing, tapping and picking, then checks both what
 * the screen shows and what the database holds. Each test opens the form above a blank root
 * screen, so a form that closed itself shows as a different top controller and one that refused to
 * save is still on top. Opened without an account the form adds one, and opened with one it edits
 * it. Exchange rates come from a local server that stands in for the rate service, so the rate
 * tests can choose between a good answer and a failure. Tests bound to the phone run once, the
 * others once per device kind.
 */
#include <gtest/gtest.h>

#include <map>

#include "AccountsTestSupport.h"
#include "Classes/ledger/core/AccountBalanceCache.h"
#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/HomeCurrency.h"
#include "Classes/screens/accounts/AccountAddViewController.h"
#include "Classes/screens/accounts/AccountIconSelectVC.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Platform/foundation/Sql.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/TextField.h"
#include "support/LoopbackHttpServer.h"
#include "support/ScreenFixture.h"

namespace {

using namespace accountstest;

class AccountAddViewControllerTest : public testenv::ScreenFixture {
protected:
    // Passing no account gives the adding form. The returned form is kept by the tests to compare
    // with the top of the stack after a save.
    std::shared_ptr<AccountAddViewController> open(std::shared_ptr<BVAccount> a = nullptr) {
        auto root = std::make_shared<ui::ViewController>();
        nav = ui::NavigationController::withRoot(root);
        show(nav);
        auto form = ScreenCatalogue::open<AccountAddViewController>("AccountAddViewController");
        // Set before the push, so the form already has its account when it goes on screen.
        form->account = std::move(a);
        nav->pushViewController(form, false);
        d.layout();
        return form;
    }
    std::string status() { return d.text("statusMessage"); }
    // What the amount pad or the date picker puts into a field that takes no typing.
    void shows(const std::string& outlet, const std::string& text) { d.find<ui::TextField>(outlet)->setText(text); }
    // Replaced by each open(), so it refers to the stack of the form opened last.
    std::shared_ptr<ui::NavigationController> nav;
};

using AccountAddViewControllerOnPhoneTest = testenv::OnPhone<AccountAddViewControllerTest>;

// Each of the first four cases fills in what the one before lacked, so its message shows which
// check comes next. The first lacks both name and type, yet only the name is reported. The last
// differs from the stored "Épargne"/"Livret" only in case, and its accented first letter means
// that folding plain ASCII letters would not find the duplicate.
TEST_F(AccountAddViewControllerOnPhoneTest, SavingChecksTheFieldsInOrderAndRefusesACaseFoldedDuplicate) {
    account("Épargne", 10, "2026-12-01", "EUR", "Livret");
    struct Case {
        const char* name;
        const char* nameText;
        const char* type;
        const char* date;  // nullptr keeps the form's date
        const char* balance;
        const char* message;
    };
    const Case cases[] = {
        {"no name, no type", "", "", nullptr, "0.00", "Name required"},
        {"no type", "Cash", "", nullptr, "0.00", "Enter account type"},
        {"no date", "Cash", "Wallet", "", "0.00", "Balance date required"},
        {"balance not a number", "Cash", "Wallet", nullptr, "12abc",
         "Balance must be a number. Type it as 1,234.56 or 1234.56."},
        {"same name and type but for case", "épargne", "LIVRET", nullptr, "0.00",
         "An account with this name/type already exists"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto form = open();
        EXPECT_EQ(d.text("balance"), "0.00");
        ASSERT_TRUE(d.clearText("name"));
        // An empty text means no typing at all: the name was just cleared, and the type is left as
        // the new form has it.
        if (*c.nameText) {
            ASSERT_TRUE(d.type("name", c.nameText));
        }
        if (*c.type) {
            ASSERT_TRUE(d.type("accountType", c.type));
        }
        // Only null or not null matters here: a case that names a date wants the field emptied.
        if (c.date) shows("asOfDate", "");
        shows("balance", c.balance);
        ASSERT_TRUE(d.tap("Save"));
        EXPECT_EQ(status(), c.message);
        EXPECT_EQ(nav->topViewController(), form) << "the form stays open";
    }
    // The one row is the account made at the start, so none of the five refused saves inserted
    // anything.
    EXPECT_EQ(text("SELECT count(*) FROM Account;"), "1");
}

// The apostrophe in the name must survive the trip into SQL, where a name pasted raw between
// quotes would end the literal early. Date, currency and icon are not touched here, so the stored
// 2026-12-01, USD and Bank.png are the form's own defaults.
TEST_F(AccountAddViewControllerOnPhoneTest, ANewAccountIsStoredAsTypedAndBecomesTheLastUsedAccount) {
    auto form = open();
    EXPECT_EQ(d.title(), "Add Account");
    EXPECT_TRUE(form->isViewLoaded());
    ASSERT_TRUE(d.type("name", "Joe's Cash"));
    ASSERT_TRUE(d.type("accountType", "Wallet"));
    shows("balance", "12.5");
    ASSERT_TRUE(d.tap("Save"));
    EXPECT_NE(nav->topViewController(), form) << "the form pops itself";
    EXPECT_EQ(text("SELECT name || '|' || accountType || '|' || balance || '|' || balanceDate || '|' || currency || "
                   "'|' || icon FROM Account;"),
              "Joe's Cash|Wallet|12.5|2026-12-01|USD|Bank.png");
    // Settings refers to the account by key, so the new row's key has to be known by the time this
    // is written.
    EXPECT_EQ(text("SELECT lastUsedAccount FROM Settings;"), text("SELECT key FROM Account;"));
}

TEST_P(AccountAddViewControllerTest, ANewAccountTakesTheCurrencyPickedFromTheList) {
    // Declared before the environment override, which needs its address. Destruction runs the
    // other way round, so the override goes first and the server outlives it.
    testenv::LoopbackHttpServer rates(
        [](const auto&) { return testenv::LoopbackHttpServer::json(R"({"result":"success","rate":1.1})"); });
    const testenv::ScopedEnv service("BRIVANE_EXCHANGE_RATE_URL", rates.baseUrl());
    auto form = open();
    ASSERT_TRUE(d.type("name", "Livret"));
    ASSERT_TRUE(d.type("accountType", "Savings"));
    ASSERT_TRUE(d.tap("Pick currency"));
    EXPECT_EQ(d.title(), "Select Currency");
    ASSERT_TRUE(d.selectRow("Euro (EUR)"));
    EXPECT_EQ(nav->topViewController(), form) << "the list closes on its answer";
    EXPECT_FALSE(d.popoverVisible());
    EXPECT_EQ(d.text("currency"), "EUR");
    EXPECT_EQ(d.text("currencyTextField"), "EUR");
    ASSERT_TRUE(d.tap("Save"));
    EXPECT_EQ(text("SELECT name || '|' || currency FROM Account;"), "Livret|EUR");
    // Nothing here typed a rate, so 1.1 can only have come from the server's answer.
    EXPECT_EQ(text("SELECT exchangeRate FROM Currency WHERE code = 'EUR';"), "1.1");
}

// With yen at home, a dinar account whose rate the service cannot give is saved, then the rate is
// asked for; until it is given the accounts' total leaves the account out and says so.
TEST_F(AccountAddViewControllerOnPhoneTest, ARateThatCannotBeFetchedIsAskedFor) {
    testenv::LoopbackHttpServer rates([](const auto&) { return testenv::LoopbackHttpServer::json("{}", 500); });
    const testenv::ScopedEnv service("BRIVANE_EXCHANGE_RATE_URL", rates.baseUrl());
    ASSERT_TRUE(HomeCurrency::change("JPY", "ja_JP", "Japanese Yen (JPY)"));
    exec("INSERT INTO Currency (code, locale, name) VALUES ('KWD', 'en_KW', 'Kuwaiti Dinar (KWD)');");
    // Uses EXPECT rather than ASSERT throughout, because a failing ASSERT does a plain return and
    // this lambda returns the form.
    const auto addDinars = [&](const char* name, const char* balance) {
        auto form = open();
        EXPECT_TRUE(d.type("name", name));
        EXPECT_TRUE(d.type("accountType", "Bank"));
        EXPECT_TRUE(d.tap("Pick currency"));
        EXPECT_TRUE(d.selectRow("Kuwaiti Dinar (KWD)"));
        shows("balance", balance);
        EXPECT_TRUE(d.tap("Save"));
        EXPECT_EQ(d.title(), "Currency") << "the rate is asked for";
        EXPECT_EQ(d.text("paidCurrencyField"), "KWD");
        EXPECT_EQ(d.text("defaultCurrencyField"), "JPY");
        EXPECT_EQ(d.text("exchangeRateField"), "");
        EXPECT_EQ(d.text("status"), "Couldn't get latest rate. Please enter manually.");
        EXPECT_FALSE(d.exists("Select Currency"));
        return form;
    };

    auto form = addDinars("Dinars", "2");
    // Declining to give a rate does not undo the save: the account row exists before the rate is
    // asked for.
    ASSERT_TRUE(d.tap("Cancel"));
    EXPECT_FALSE(nav->topViewController() == form) << "the account is saved and the form goes";
    EXPECT_EQ(text("SELECT count(*) FROM Account WHERE currency = 'KWD';"), "1");
    // The 2 dinars are not counted one for one as 2 yen. They add nothing to the total and are
    // reported under their own currency instead.
    EXPECT_DOUBLE_EQ(AccountBalanceCache::getAccountTotal(), 0);
    EXPECT_EQ(AccountBalanceCache::getAccountHomeTotal().leftOut(), (std::map<std::string, double>{{"KWD", 2}}));

    // The currency still has no rate after the cancel, so a second dinar account brings the
    // question up again.
    form = addDinars("More dinars", "3");
    ASSERT_TRUE(d.tap("Save"));
    EXPECT_EQ(d.text("status"), "Enter the exchange rate") << "no rate is no answer";
    ASSERT_TRUE(d.type("exchangeRateField", "485.12"));
    ASSERT_TRUE(d.tap("Save"));
    EXPECT_FALSE(nav->topViewController() == form);
    EXPECT_EQ(text("SELECT exchangeRate FROM Currency WHERE code = 'KWD';"), "485.12");
    // Each account is rounded before adding: 2 × 485.12 = 970.24 gives 970 and 3 × 485.12 =
    // 1455.36 gives 1455, together 2425. Rounding only the sum, 2425.60, would give 2426.
    EXPECT_EQ(AccountBalanceCache::getAccountTotal(), 970 + 1455);  // 2 and 3 dinars in whole yen, as the rows show
    // The rate is kept per currency, so the one typed for the second account also brings the first
    // into the total.
    EXPECT_TRUE(AccountBalanceCache::getAccountHomeTotal().leftOut().empty());
}

// The duplicate check that stops a new account does not stop an edit: Visa/Credit becomes
// Savings/Bank although that pair exists. The currency is fixed once the account exists, so
// tapping its button gives a message instead of the list.
TEST_P(AccountAddViewControllerTest, EditingKeepsTheCurrencyAndWritesTheBalanceBack) {
    account("Savings", 1, "2026-12-01", "USD", "Bank");
    auto a = account("Visa", 100, "2026-11-01", "EUR", "Credit");
    auto form = open(a);
    EXPECT_FALSE(form->view()->isHidden());
    ASSERT_TRUE(d.tap("Pick currency"));
    EXPECT_EQ(status(), "Currency cannot be edited");
    ASSERT_TRUE(d.clearText("name"));
    ASSERT_TRUE(d.type("name", "Savings"));
    ASSERT_TRUE(d.clearText("accountType"));
    ASSERT_TRUE(d.type("accountType", "Bank"));
    shows("balance", "250");
    ASSERT_TRUE(d.tap("Save"));
    EXPECT_NE(nav->topViewController(), form) << "a rename onto another account's name and type is allowed";
    // The form writes into the account object it was given, so holders of that object see the new
    // balance. The date, which was not edited, stays as it was.
    EXPECT_EQ(a->balance, 250);
    EXPECT_EQ(a->balanceDate, "2026-11-01");
    // Looked up by key, since two accounts now share the name.
    EXPECT_EQ(text(fnd::sql("SELECT name || '|' || currency FROM Account WHERE key = %d;", a->key)), "Savings|EUR");
}

TEST_P(AccountAddViewControllerTest, TheIconScreenRingsTheCurrentIconAndAnswersTheChosenOne) {
    auto form = open();
    ASSERT_TRUE(d.tap("iconButton"));
    auto icons = std::dynamic_pointer_cast<AccountIconSelectVC>(nav->topViewController());
    ASSERT_TRUE(icons);
    EXPECT_EQ(d.title(), "Assign Icon");
    ASSERT_TRUE(icons->currentSelection);
    EXPECT_EQ(icons->currentSelection->tag(), 0);
    EXPECT_FALSE(icons->redRing()->isHidden());
    // The grid positions are checked off the tablet only. Columns are 46 apart and rows 44, both
    // from a margin of 6, so Amex.png at y = 94 is in the third row and NestEgg.png at x = 236 is
    // in the sixth column.
    if (kind() != ui::DeviceKind::Tablet) {
        // Rows of 6, 6 and 5.
        EXPECT_EQ(d.find("Amex.png")->frame().y, 6 + 2 * 44);
        EXPECT_EQ(d.find("NestEgg.png")->frame().x, 6 + 5 * 46);
    }
    ASSERT_TRUE(d.tap("Visa.png"));
    // Tapping an icon is followed by Select, which closes the screen and hands the choice to the
    // form.
    ASSERT_TRUE(d.tap("Select"));
    EXPECT_EQ(nav->topViewController(), form);
    EXPECT_EQ(form->iconName, "Visa.png");

    ASSERT_TRUE(d.tap("iconButton"));
    ASSERT_TRUE(d.tap("Cancel"));
    EXPECT_EQ(form->iconName, "Visa.png") << "cancel keeps the icon";
}

// The same tap on the trash can is answered both ways: Cancel on the sheet leaves the row in
// place, and only Delete removes it.
TEST_P(AccountAddViewControllerTest, DeletingAsksFirst) {
    auto a = account("Visa", 100, "2026-11-01");
    open(a);
    ASSERT_TRUE(d.tap("trashCan"));
    ASSERT_TRUE(d.pressSheetButton("Cancel"));
    EXPECT_EQ(text("SELECT count(*) FROM Account;"), "1");
    ASSERT_TRUE(d.tap("trashCan"));
    ASSERT_TRUE(d.pressSheetButton("Delete"));
    EXPECT_EQ(text("SELECT count(*) FROM Account;"), "0");
}

TEST_P(AccountAddViewControllerTest, TheAmountPadAnswersTheBalance) {
    auto form = open();
    ASSERT_TRUE(d.tap("Enter amount"));
    EXPECT_TRUE(d.exists("displayField"));
    // Clears whatever amount the pad opened with, so that the digits 1 and 2 make exactly 12,
    // which the form then shows with two decimals as 12.00.
    ASSERT_TRUE(d.tap("AC"));
    ASSERT_TRUE(d.tap("one"));
    ASSERT_TRUE(d.tap("two"));
    ASSERT_TRUE(d.tap("Save"));
    EXPECT_EQ(d.text("balance"), "12.00");
    EXPECT_EQ(nav->topViewController(), form) << "the pad was closed";
    EXPECT_FALSE(d.popoverVisible());
    EXPECT_EQ(d.title(), "Add Account");
}

// Runs the TEST_P cases once per device kind. The phone-only cases are TEST_F and take no part in
// this.
INSTANTIATE_TEST_SUITE_P(EveryDevice, AccountAddViewControllerTest, testenv::everyDeviceKind(),
                         testenv::deviceKindName);

}  // namespace
