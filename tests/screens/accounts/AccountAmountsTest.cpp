// An account's amounts as the person entered them, whatever the home currency: the account form
// shows and saves the opening balance with the account currency's decimals, the accounts list, the
// account info and the register show it so, and so does the CSV report; typed amounts are read as the
// person's locale writes them, and an amount a field cannot keep is refused with a word.
#include <gtest/gtest.h>

#include "AccountsTestSupport.h"
#include "BudgetTestSupport.h"
#include "Classes/ledger/core/AccountBalanceCache.h"
#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/exchange/ReportBuilder.h"
#include "Classes/screens/accounts/AccountAddViewController.h"
#include "Classes/screens/accounts/AccountCell.h"
#include "Classes/screens/accounts/AccountInfoCell.h"
#include "Classes/screens/accounts/AccountInfoViewController.h"
#include "Classes/screens/accounts/AccountViewController2.h"
#include "Classes/screens/accounts/BudgetAddViewController.h"
#include "Classes/screens/accounts/TransCell.h"
#include "Classes/screens/accounts/TransactionViewController2.h"
#include "Classes/screens/entry/AmountInputController.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Sql.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/TextField.h"
#include "support/ScreenFixture.h"

namespace {

using namespace accountstest;

class AccountAmountsTest : public testenv::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        AccountViewController2::resetForTesting();
        exec(
            "DELETE FROM Currency WHERE code IN ('EUR', 'KWD', 'JPY', 'USD');"
            "INSERT INTO Currency (code, locale, exchangeRate) VALUES ('EUR', 'de_DE', '160.0'), "
            "('KWD', 'en_KW', '3.25'), ('JPY', 'ja_JP', '0.0065'), ('USD', 'en_US', '1.0');");
    }
    static void useHome(const std::string& currency, const std::string& locale) {
        exec(fnd::sql("UPDATE Settings SET currency = %@, locale = %@, showAmountInNumbers = 'N';", currency, locale));
        BVAppSettings::initCurrency();
    }
    template <class Screen>
    std::shared_ptr<Screen> push(const char* name, const std::shared_ptr<BVAccount>& a) {
        nav = ui::NavigationController::withRoot(std::make_shared<ui::ViewController>());
        show(nav);
        auto screen = ScreenCatalogue::open<Screen>(name);
        screen->account = a;
        nav->pushViewController(screen, false);
        d.layout();
        return screen;
    }
    // The form a person opens with Edit on the account's info screen.
    void editFromInfo(const std::shared_ptr<BVAccount>& a) {
        push<AccountInfoViewController>("AccountInfoViewController", a);
        ASSERT_TRUE(d.tap("Edit"));
        ASSERT_TRUE(std::dynamic_pointer_cast<AccountAddViewController>(nav->topViewController()));
    }
    std::string listed(const std::string& name) {
        auto list = ScreenCatalogue::open<AccountViewController2>("AccountViewController2");
        nav = ui::NavigationController::withRoot(list);
        show(nav);
        d.layout();
        auto cell = std::dynamic_pointer_cast<AccountCell>(list->myTableView()->cellForRow({0, 0}));
        if (!cell || cell->label1()->text() != name) return "(not listed)";
        return cell->label2()->text();
    }
    std::string infoOpening(const std::shared_ptr<BVAccount>& a) {
        auto info = push<AccountInfoViewController>("AccountInfoViewController", a);
        auto c = std::dynamic_pointer_cast<AccountInfoCell>(info->myTableView()->cellForRow({0, 0}));
        return c ? c->label(2)->text() : "(no cell)";
    }
    std::pair<std::string, std::string> registerRow(const std::shared_ptr<BVAccount>& a) {
        auto reg = push<TransactionViewController2>("TransactionViewController2", a);
        auto c = std::dynamic_pointer_cast<TransCell>(reg->tableView()->cellForRow({0, 0}));
        if (!c) return {"(no row)", ""};
        return {c->label2()->text(), c->label4()->text()};
    }
    static std::string csvOpeningLine(int accountKey) {
        ReportChoices choices;
        choices.reportStartDate = Utilities::getLocaleMediumDateFromDate("2026-12-01");
        choices.reportEndDate = Utilities::getLocaleMediumDateFromDate("2026-12-31");
        choices.reportType = 1;
        choices.accountKey = accountKey;
        choices.pdf = false;
        ReportBuilder builder(choices);
        builder.prepareReports();
        const std::string& csv = builder.csvReport();
        const std::size_t start = csv.find("2026-12-01,");
        return start == std::string::npos ? csv : csv.substr(start, csv.find('\n', start) - start);
    }

    std::shared_ptr<ui::NavigationController> nav;
};

using AccountAmountsOnPhoneTest = testenv::OnPhone<AccountAmountsTest>;

// With yen at home a euro account of 100.55 was shown 101 and saved 101; with dollars at home a dinar
// account of 1.234 was shown and saved 1.23.
TEST_F(AccountAmountsOnPhoneTest, AnAccountSavedUnchangedKeepsItsBalanceAndShowsItEverywhere) {
    const struct {
        const char* home;
        const char* homeLocale;
        const char* currency;
        double entered;
        const char* field;  // the balance as the form shows it, in the home locale
        const char* shown;  // list, info and register
        const char* csv;
    } cases[] = {
        {"JPY", "ja_JP", "EUR", 100.55, "100.55", "100,55\u00a0\u20ac", "    100.55"},
        {"JPY", "ja_JP", "KWD", -1.234, "-1.234", "-KWD\u00a01.234", "    -1.234"},
        {"USD", "en_US", "KWD", 1.234, "1.234", "KWD\u00a01.234", "     1.234"},
        {"USD", "en_US", "JPY", 1235, "1235", "\uffe51,235", "      1235"},
        {"KWD", "en_KW", "JPY", 1235, "1235", "\uffe51,235", "      1235"},
        {"KWD", "en_KW", "EUR", 100.55, "100.55", "100,55\u00a0\u20ac", "    100.55"},
        {"EUR", "de_DE", "KWD", 1.234, "1,234", "KWD\u00a01.234", "     1.234"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("home ") + c.home + ", account in " + c.currency);
        exec("DELETE FROM AccountTrans; DELETE FROM Account;");
        useHome(c.home, c.homeLocale);
        auto a = account("Savings", c.entered, "2026-12-01", c.currency);
        row(a->key, 0, a->key, c.entered, "2026-12-01");  // its opening movement
        editFromInfo(a);
        EXPECT_EQ(d.text("balance"), c.field);
        ASSERT_TRUE(d.tap("Save"));
        EXPECT_EQ(d.text("statusMessage"), "");
        EXPECT_EQ(fnd::numberFromText(text("SELECT balance FROM Account;")), c.entered);
        EXPECT_EQ(fnd::numberFromText(text("SELECT transAmount FROM AccountTrans WHERE transType = 0;")), c.entered);
        AccountBalanceCache::invalidateAllAccounts();

        EXPECT_EQ(listed("Savings"), c.shown);
        EXPECT_EQ(infoOpening(a), c.shown);
        EXPECT_EQ(registerRow(a), std::make_pair(std::string(c.shown), std::string(c.shown)));
        EXPECT_EQ(csvOpeningLine(a->key),
                  fnd::format("2026-12-01,\"Opening Balance\",\"%@\",\"%@\",\"\",\"%@\"", c.csv, c.csv, c.currency));
    }
}

// A budget's initial roll-over typed in the home locale: German "1.234,5" is one thousand two hundred
// thirty-four and a half, a Latin point in Kuwait or Egypt is the decimal point, a comma in a
// comma-decimal locale is its decimal sign, and a text with more decimals than the home currency keeps
// is refused with a word, as is one the amount pad would not take. None is kept a power of ten away from
// what was typed.
TEST_F(AccountAmountsOnPhoneTest, ATypedRolloverIsReadAsTheLocaleWritesIt) {
    const struct {
        const char* home;
        const char* locale;
        const char* typed;
        double stored;
        std::string message;  // "" when stored
    } cases[] = {
        {"EUR", "de_DE", "1.234", 1234, ""},
        {"EUR", "de_DE", "2,500", 2.5, ""},
        {"EUR", "de_DE", "1,234", 0, "EUR amounts have at most 2 decimals"},
        {"EUR", "fr_FR", "12,345", 0, "EUR amounts have at most 2 decimals"},
        {"EUR", "de_DE", "1.234,5", 1234.5, ""},
        {"EUR", "de_DE", "-12,05", -12.05, ""},
        {"EUR", "de_DE", "1.5", 1.5, ""},
        {"EUR", "de_DE", "12,3456", 0, "EUR amounts have at most 2 decimals"},
        {"EUR", "de_DE", "12a", 0, "The initial rollover is not a number. Type it as 1.234,56 or 1234,56."},
        {"EUR", "fr_FR", "1 234,5", 1234.5, ""},
        {"EUR", "fr_FR", "1\u202f234,56", 1234.56, ""},
        {"KWD", "ar_KW", "\u0661\u066c\u0662\u0663\u0664\u066b\u0665", 1234.5, ""},
        {"KWD", "ar_KW", "\u0661\u066b\u0662\u0663\u0664", 1.234, ""},
        {"KWD", "ar_KW", "1.234", 1.234, ""},
        {"KWD", "ar_KW", "0.500", 0.5, ""},
        {"KWD", "ar_KW", "\u0661\u066b\u0662\u0663\u0664\u0665", 0, "KWD amounts have at most 3 decimals"},
        {"EGP", "ar_EG", "1.250", 1.25, ""},
        {"CHF", "fr_CH", "12.50", 12.5, ""},
        {"RUB", "ru_RU", "1234.56", 1234.56, ""},
        {"IRR", "fa_IR", "1,234", 1234, ""},
        {"USD", "en_US", "1.234", 0, "USD amounts have at most 2 decimals"},
        {"JPY", "ja_JP", "1,234", 1234, ""},
        {"JPY", "ja_JP", "12.5", 0, "JPY amounts have no decimals"},
        {"USD", "en_US", "999,999,999,999.99", 999999999999.99, ""},
        {"USD", "en_US", "1,000,000,000,000", 0, "The amount is too large. Amounts must stay below 1,000,000,000,000."},
        {"USD", "en_US", "99,999,999,999,999.00", 0,
         "The amount is too large. Amounts must stay below 1,000,000,000,000."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " [" + c.typed + "]");
        budgettest::emptyBudgets();
        const int food = budgettest::category("Food"), lunch = budgettest::subCategory(food, "Lunch");
        useHome(c.home, c.locale);
        nav = ui::NavigationController::withRoot(std::make_shared<ui::ViewController>());
        show(nav);
        auto budget = ScreenCatalogue::open<BudgetAddViewController>("BudgetAddViewController");
        budget->subCategory.key = lunch;
        budget->subCategory.catKey = food;
        nav->pushViewController(budget, false);
        d.layout();
        budgettest::padAnswers(*budget, "50");
        ASSERT_TRUE(d.clearText("rolloverBalance"));
        ASSERT_TRUE(d.type("rolloverBalance", c.typed));
        ASSERT_TRUE(d.tap("Save"));
        EXPECT_EQ(d.text("statusMessage"), c.message);
        const std::string stored = text("SELECT rolloverBalance FROM BudgetSettings;");
        if (!c.message.empty())
            EXPECT_EQ(stored, "");
        else
            EXPECT_EQ(fnd::numberFromText(stored), c.stored);
    }
}

// The account form's balance comes from the amount pad: the field shows it as the locale writes it,
// the pad opens on it again, and an amount the account's currency cannot keep is refused with a word
// (the pad opens empty on it).
TEST_F(AccountAmountsOnPhoneTest, TheBalanceFromThePadIsShownInTheLocaleAndKeptExactly) {
    useHome("EUR", "de_DE");
    const struct {
        const char* currency;
        const char* answer;
        const char* field;
        const char* pad;
        const char* message;  // "" when stored
    } cases[] = {
        {"EUR", "1234.50", "1234,50", "1234.50", ""},
        {"EUR", "100.555", "100,555", "", "EUR amounts have at most 2 decimals"},
        {"KWD", "1.234", "1,234", "1.234", ""},
        {"JPY", "1.5", "1,5", "", "JPY amounts have no decimals"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.currency) + " " + c.answer);
        exec("DELETE FROM AccountTrans; DELETE FROM Account;");
        auto a = account("Savings", 0, "2026-12-01", c.currency);
        editFromInfo(a);
        auto form = std::dynamic_pointer_cast<AccountAddViewController>(nav->topViewController());
        form->aiControllerDone(c.currency, c.answer);
        EXPECT_EQ(d.text("balance"), c.field);
        ASSERT_TRUE(d.tap("Enter amount"));
        auto pad = std::dynamic_pointer_cast<AmountInputController>(nav->topViewController());
        ASSERT_TRUE(pad);
        EXPECT_EQ(pad->currencyAmount, c.pad);
        nav->popViewController(false);
        form->aiControllerDone(c.currency, c.answer);
        ASSERT_TRUE(d.tap("Save"));
        EXPECT_EQ(d.text("statusMessage"), c.message);
        const double stored = fnd::numberFromText(text("SELECT balance FROM Account;"));
        EXPECT_EQ(stored, *c.message ? 0 : fnd::numberFromText(c.answer));
    }
}

}  // namespace
