/*
 * Checks the exchange rate screen and the currency list against a local HTTP server and a small
 * Currency table. The fixture stores rates for EUR and GBP, points the screen at the server
 * through an environment variable, and records both the delegate's answers and the home screen's
 * totals. A test calls serve() before anything is fetched, triggers a fetch, and calls
 * finishFetch() before it reads the result. The checks then cover the fields, the stored rate and
 * the answer. With USD as home currency, a rate into USD is stored and a rate into another
 * currency is not.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "Classes/ledger/core/AccountBalanceCache.h"
#include "Classes/ledger/core/HomeSection.h"
#include "Classes/ledger/core/LedgerHooks.h"
#include "Classes/screens/entry/CurrencyCodePickerViewController.h"
#include "Classes/screens/entry/ExchangeRateViewController.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "EntryTestSupport.h"
#include "Platform/ui/NavigationController.h"
#include "support/BackupRoundTrip.h"
#include "support/LoopbackHttpServer.h"

namespace {

using testenv::LoopbackHttpServer;

class ExchangeRateViewControllerTest : public testenv::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        entrytest::useHome("USD", "en_US");
        // Rates are stored as text. EUR gets the same 1.1 that open() hands to the screen, while
        // GBP's 1.25 differs from what the server will send.
        exec("INSERT INTO Currency (code, locale, name, exchangeRate) VALUES ('EUR', 'fr_FR', 'Euro (EUR)', '1.1');");
        exec(
            "INSERT INTO Currency (code, locale, name, exchangeRate) VALUES ('GBP', 'en_GB', 'British Pound (GBP)', "
            "'1.25');");
    }
    void TearDown() override {
        // The installed hook captures the fixture and appends to its homeTotals, so it has to be
        // removed before the fixture goes away. The server address is withdrawn as well, so that
        // it does not reach later tests.
        LedgerHooks::reset();
        ::unsetenv("BRIVANE_EXCHANGE_RATE_URL");
        ScreenFixture::TearDown();
    }
    // An account of 100 in `code`, and the home screen's account total at each redraw from now on.
    void accountOf100In(const std::string& code) {
        exec(
            "INSERT INTO Account (name, accountType, balance, balanceDate, includeAccount, deleteOK, currency) "
            "VALUES ('Abroad', 'Bank', 100, '2026-12-01', 'Y', 'Y', '" +
            code + "');");
        // The account was inserted with plain SQL, so totals cached before it are dropped.
        AccountBalanceCache::invalidateAllAccounts();
        LedgerHooks::Hooks hooks;
        hooks.refreshHomeSection = [this](int section) {
            // Redraws of single sections are ignored, which leaves one entry for each redraw of
            // the whole home screen.
            if (section == HomeSectionAll) homeTotals.push_back(AccountBalanceCache::getAccountTotal());
        };
        LedgerHooks::install(std::move(hooks));
    }
    std::vector<double> homeTotals;
    // The final 1 overwrites an earlier value, which matters when one test starts several servers
    // in a row.
    void serve(LoopbackHttpServer& server) { ::setenv("BRIVANE_EXCHANGE_RATE_URL", server.baseUrl().c_str(), 1); }
    // Takes the paid currency first and the target second, the order in which they appear in the
    // request path. All inputs are set before the screen is shown.
    std::shared_ptr<ExchangeRateViewController> open(const std::string& paid, const std::string& target,
                                                     bool forTransfer = false) {
        screen = ScreenCatalogue::open<ExchangeRateViewController>("ExchangeRateViewController");
        screen->delegate = &answers;
        screen->delegateContext = "PickPaymentCurrency";
        screen->paidCurrency = paid;
        screen->defaultCurrency = target;
        screen->exchangeRate = "1.1";
        screen->forTransfer = forTransfer;
        show(ui::NavigationController::withRoot(screen));
        d.layout();
        return screen;
    }
    void finishFetch() {
        // The order matters: first the requests have to end, then the work they queued is run, and
        // only then is the changed screen laid out for reading.
        screen->waitForFetches();
        d.drain();
        d.layout();
    }
    std::string storedRate(const std::string& code) {
        return value("SELECT exchangeRate FROM Currency WHERE code = '" + code + "';");
    }
    entrytest::Answers answers;
    std::shared_ptr<ExchangeRateViewController> screen;
};

using ExchangeRateViewControllerOnPhoneTest = testenv::OnPhone<ExchangeRateViewControllerTest>;

// OnPhone fixes the device kind, which is why this and the next two cases use TEST_F and run once
// instead of once per device.
TEST_F(ExchangeRateViewControllerOnPhoneTest, PickingACurrencyFetchesItsRateAndStoresARateIntoTheHomeCurrency) {
    LoopbackHttpServer server([](const auto& request) {
        // The path carries the picked GBP and not the EUR the screen was opened with, so the fetch
        // must start after the pick has been taken over.
        EXPECT_EQ(request.target, "/api/v1/rate/GBP/USD");
        return LoopbackHttpServer::json(R"({"result": "success", "rate": 1.2734})");
    });
    serve(server);
    accountOf100In("GBP");
    open("EUR", "USD");
    EXPECT_EQ(d.title(), "Currency");
    EXPECT_EQ(d.text("exchangeRateField"), "1.1");
    EXPECT_FALSE(d.exists("Flip Currencies"));
    ASSERT_TRUE(d.tap("Select Currency"));
    EXPECT_EQ(d.title(), "Select Currency");
    ASSERT_TRUE(d.selectRow("British Pound (GBP)"));
    // The status is read before finishFetch(), while the request still counts as running.
    EXPECT_EQ(d.text("status"), "Fetching exchange rate..");
    finishFetch();
    EXPECT_EQ(d.title(), "Currency");
    EXPECT_EQ(d.text("paidCurrencyField"), "GBP");
    EXPECT_EQ(d.text("exchangeRateField"), "1.2734");
    EXPECT_FALSE(d.exists("status"));
    EXPECT_EQ(storedRate("GBP"), "1.2734");
    // 100 pounds at 1.2734 make 127.34, where the old rate of 1.25 would give 125. The single
    // entry also shows that the whole home screen was redrawn just once.
    EXPECT_EQ(homeTotals, std::vector<double>{127.34}) << "the home screen counts the pounds at the new rate";

    ASSERT_TRUE(d.tap("Save"));
    EXPECT_EQ(answers.last().extraParam.asString(), "PickPaymentCurrency");
    EXPECT_EQ(answers.last().extraParam2.asString(), "GBP");
    EXPECT_EQ(answers.last().extraParam3.asString(), "1.2734");
    // Cancel can still be tapped after Save because the screen does not close itself; closing is
    // left to the delegate.
    ASSERT_TRUE(d.tap("Cancel"));
    EXPECT_TRUE(answers.last().extraParam2.isNull());
    EXPECT_TRUE(answers.last().extraParam3.isNull());
}

TEST_F(ExchangeRateViewControllerOnPhoneTest, AFailedOrGarbledReplyFallsBackToTheStoredRateAndStoresNothing) {
    // Each reply breaks one condition: the HTTP status, the result word, the JSON form, or the
    // rate itself. "Failure" carries a usable rate of 2 that must still be ignored. The rate text
    // beginning with "2;" must be refused as a whole and not read as 2, although a text that is
    // entirely a number is accepted, as the transfer case below shows with "0.9".
    const struct {
        const char* name;
        LoopbackHttpServer::Reply reply;
    } cases[] = {
        {"ServerError", LoopbackHttpServer::json("{}", 500)},
        {"Failure", LoopbackHttpServer::json(R"({"result": "error", "rate": 2})")},
        {"NotJson", {200, "<html>rate 2</html>", "text/html"}},
        {"RateNotANumber", LoopbackHttpServer::json(R"({"result": "success", "rate": "2; DROP TABLE Currency"})")},
        {"NegativeRate", LoopbackHttpServer::json(R"({"result": "success", "rate": -2})")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The reply is captured by reference, which works because the server ends with this round
        // of the loop, before the case does.
        LoopbackHttpServer server([&](const auto&) { return c.reply; });
        // Each round has a new server, so the address has to be set again.
        serve(server);
        open("EUR", "USD");
        ASSERT_TRUE(d.tap("Fetch Rate"));
        finishFetch();
        EXPECT_EQ(d.text("exchangeRateField"), "1.1");
        EXPECT_EQ(d.text("status"), "Couldn't get latest rate. Please enter manually.");
        // The stored rate is checked as well as the field, since a bad value could reach the table
        // without being shown.
        EXPECT_EQ(storedRate("EUR"), "1.1");
    }
}

TEST_F(ExchangeRateViewControllerOnPhoneTest, ATransferFlipsTheCodesAndARateIntoAnotherCurrencyIsNotStored) {
    LoopbackHttpServer server([](const auto& request) {
        // The screen opens with EUR paid into USD, so after the flip the request has to ask for
        // USD into EUR.
        EXPECT_EQ(request.target, "/api/v1/rate/USD/EUR");
        return LoopbackHttpServer::json(R"({"result": "success", "rate": "0.9"})");
    });
    serve(server);
    open("EUR", "USD", /*forTransfer=*/true);
    EXPECT_FALSE(d.exists("Select Currency"));
    ASSERT_TRUE(d.tap("Flip Currencies"));
    finishFetch();
    EXPECT_EQ(d.text("paidCurrencyField"), "USD");
    EXPECT_EQ(d.text("defaultCurrencyField"), "EUR");
    EXPECT_EQ(d.text("exchangeRateField"), "0.9");
    // The target is now EUR and not the home currency, so EUR keeps its 1.1; storing 0.9 there
    // would make it a wrong rate into USD.
    EXPECT_EQ(storedRate("EUR"), "1.1");
    // This looks through the whole table, in case the rate was stored under some other code.
    EXPECT_EQ(value("SELECT count(*) FROM Currency WHERE exchangeRate = '0.9';"), "0");
}

// What the rate field's text means is read at Save (TypedNumbersTest); typing is only bounded.
TEST_P(ExchangeRateViewControllerTest, TheCodesArePickedNotTypedAndTheRateIsTypedUpToItsBound) {
    open("EUR", "USD");
    EXPECT_FALSE(d.type("paidCurrencyField", "X"));
    EXPECT_FALSE(d.type("defaultCurrencyField", "X"));
    ASSERT_TRUE(d.clearText("exchangeRateField"));
    // type() answers false because not all 40 digits fit, yet the first 32 stay in the field.
    EXPECT_FALSE(d.type("exchangeRateField", std::string(40, '1')));
    EXPECT_EQ(d.text("exchangeRateField"), std::string(32, '1'));
    ASSERT_TRUE(d.tap("Save"));
    // The 32 digits fit the field, but Save does not take them as a rate: no answer is sent and
    // the status asks for one.
    EXPECT_EQ(answers.all.size(), 0u);
    EXPECT_EQ(d.text("status"), "Enter the exchange rate");
}

// Walks through the list in one sitting: pick a row, add a currency, then delete two, one of them
// used by an account.
TEST_P(ExchangeRateViewControllerTest, TheCurrencyListDeletesAndAddsFromTheBuiltInTable) {
    exec(
        "INSERT INTO Currency (code, locale, name, exchangeRate) VALUES ('CHF', 'de_CH', 'Swiss Franc (CHF)', '0.8');");
    accountOf100In("CHF");
    auto list = ScreenCatalogue::open<CurrencyCodePickerViewController>("CurrencyCodePickerViewController");
    list->delegate = &answers;
    list->delegateContext = "PickAccountCurrency";
    show(ui::NavigationController::withRoot(list));
    d.layout();
    // Outside editing, a tap on a row answers its code and locale; the row for adding appears only
    // after Edit.
    ASSERT_TRUE(d.selectRow("Euro (EUR)"));
    EXPECT_EQ(answers.last().extraParam2.asString(), "EUR");
    EXPECT_EQ(answers.last().extraParam3.asString(), "fr_FR");
    EXPECT_FALSE(d.exists("Add a Currency"));
    ASSERT_TRUE(d.tap("Edit"));
    ASSERT_TRUE(d.selectRow("Add a Currency"));
    EXPECT_EQ(d.title(), "Select Currency");
    EXPECT_TRUE(d.exists("United States Dollar (USD)")) << "the first row is USD, not the device default";
    EXPECT_FALSE(d.exists("Default Currency on this Device"));
    ASSERT_TRUE(d.tap("Select"));  // no tap: the first listed row
    d.layout();
    EXPECT_EQ(value("SELECT locale || ' ' || name FROM Currency WHERE code = 'USD';"),
              "en_US United States Dollar (USD)");
    const auto& items = list->items();
    const auto euro = std::find_if(items.begin(), items.end(), [](const Currency& c) { return c.code == "EUR"; });
    ASSERT_NE(euro, items.end());
    // The key is copied before the delete, because erasing the item can leave the iterator
    // invalid.
    const int euroKey = euro->key;
    // The index path is section 0 and the item's position in the list, so the position has to be
    // taken from the items as they are now.
    ASSERT_TRUE(list->tableView()->commitDelete({0, static_cast<int>(euro - items.begin())}));
    EXPECT_EQ(value("SELECT count(*) FROM Currency WHERE key = " + std::to_string(euroKey) + ";"), "0");

    // The francs' row goes with its rate: the home screen counts them at no rate, and says so.
    const auto franc = std::find_if(items.begin(), items.end(), [](const Currency& c) { return c.code == "CHF"; });
    ASSERT_NE(franc, items.end());
    // Redraws caused by the earlier steps are cleared, so the next check sees only the one from
    // this delete.
    homeTotals.clear();
    ASSERT_TRUE(list->tableView()->commitDelete({0, static_cast<int>(franc - items.begin())}));
    // With its rate gone, the account's 100 francs add nothing to the total and are listed as left
    // out instead.
    EXPECT_EQ(homeTotals, std::vector<double>{0});
    EXPECT_EQ(AccountBalanceCache::getAccountHomeTotal().leftOut(), (std::map<std::string, double>{{"CHF", 100}}));
    EXPECT_TRUE(testenv::backupComesBackWhole());
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, ExchangeRateViewControllerTest, testenv::everyDeviceKind(),
                         testenv::deviceKindName);

}  // namespace
