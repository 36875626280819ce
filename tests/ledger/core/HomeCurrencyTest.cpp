/*
 * Checks what HomeCurrency::change writes to Settings and Currency, and what it leaves alone.
 * SetUp makes a ledger at home in USD with EUR at 0.5 and GBP at 1.3, points the exchange-rate
 * setting at a loopback server and records the home sections that are refreshed. The tests then
 * call change and read the outcome back through SQL, BVAppSettings and AccountBalanceCache.
 * Environment variables and hooks are process-wide, so TearDown takes them back before the base
 * fixture ends.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "Classes/ledger/core/AccountBalanceCache.h"
#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/HomeCurrency.h"
#include "Classes/ledger/core/LedgerHooks.h"
#include "Platform/foundation/NumberFormatter.h"
#include "ledger/core/LedgerFixture.h"
#include "support/LoopbackHttpServer.h"

namespace {

using Reply = testenv::LoopbackHttpServer::Reply;
using Request = testenv::LoopbackHttpServer::Request;

class HomeCurrencyTest : public LedgerTest {
protected:
    void SetUp() override {
        LedgerTest::SetUp();
        setToday(2026, 12, 10);
        exec("UPDATE Settings SET currency = 'USD', locale = 'en_US';");
        // With all rates cleared first, only the three currencies set below have one.
        exec("UPDATE Currency SET exchangeRate = NULL;");
        setRate("USD", "1.0");
        setRate("EUR", "0.5");
        setRate("GBP", "1.3");
        // The settings were written by plain SQL, so the currency state is initialised again from
        // them before the test runs.
        BVAppSettings::initCurrency();
        ::setenv("BRIVANE_EXCHANGE_RATE_URL", server_.baseUrl().c_str(), 1);
        ::setenv("BRIVANE_EXCHANGE_RATE_TIMEOUT", "0.5", 1);
        LedgerHooks::Hooks hooks;
        // The hook captures this fixture, so it must be reset before the fixture is destroyed.
        hooks.refreshHomeSection = [this](int section) { refreshed_.push_back(section); };
        LedgerHooks::install(std::move(hooks));
    }
    void TearDown() override {
        LedgerHooks::reset();
        ::unsetenv("BRIVANE_EXCHANGE_RATE_URL");
        ::unsetenv("BRIVANE_EXCHANGE_RATE_TIMEOUT");
        LedgerTest::TearDown();
    }
    static double rate(const std::string& code) {
        // atof reads text that is no number as 0, so a missing rate fails the comparison instead
        // of throwing.
        return std::atof(value("SELECT exchangeRate FROM Currency WHERE code = '" + code + "';").c_str());
    }
    static std::string rows(const std::string& code) {
        return value("SELECT count(*) FROM Currency WHERE code = '" + code + "';");
    }

    // Declared before server_ because the handler reads it: members are destroyed in reverse
    // order, so the server goes first. A test that sets no reply answers with status 500.
    Reply next_{500, "{}"};
    testenv::LoopbackHttpServer server_{[this](const Request&) { return next_; }};
    std::vector<int> refreshed_;
};

// Every figure is relabelled alike: no stored amount is converted and no other rate changes, even
// with the exchange-rate service at hand.
TEST_F(HomeCurrencyTest, OnlyTheLabelChangesAndTheOtherRatesStayAsTheyAre) {
    // The service offers GBP at 1.17 while the ledger holds 1.3, so a fetched rate would show up
    // in the checks below.
    next_ = {200, R"([{"from":"GBP","rate":1.17},{"from":"USD","rate":0.92}])"};
    const int dollars = addAccount(100, "2026-12-01", std::string("USD"));
    addMovement(dollars, TransType::Expense, "2026-12-02", 4.5);
    AccountBalanceCache::invalidateAllAccounts();
    // 100 less the expense of 4.5, at the dollar's rate of 1.0.
    EXPECT_DOUBLE_EQ(AccountBalanceCache::getAccountTotal(), 95.5);

    ASSERT_TRUE(HomeCurrency::change("EUR", "de_DE", "Euro"));
    EXPECT_EQ(value("SELECT currency || ' ' || locale FROM Settings;"), "EUR de_DE");
    EXPECT_EQ(BVAppSettings::getNativeCurrency(), "EUR");
    EXPECT_DOUBLE_EQ(rate("EUR"), 1.0);
    // The old home currency keeps its 1.0, which is why the dollar account still adds 95.5 to the
    // total at the end.
    EXPECT_DOUBLE_EQ(rate("USD"), 1.0);
    EXPECT_DOUBLE_EQ(rate("GBP"), 1.3);
    EXPECT_EQ(value("SELECT name FROM Currency WHERE code = 'EUR';"), "Euro");
    EXPECT_EQ(rows("EUR"), "1");
    // One successful change asks for exactly one refresh, of section 0.
    EXPECT_EQ(refreshed_, std::vector<int>{0});
    EXPECT_TRUE(server_.requests().empty());
    EXPECT_DOUBLE_EQ(AccountBalanceCache::getAccountTotal(), 95.5);
}

TEST_F(HomeCurrencyTest, ACurrencyRowIsFoundByItsCode) {
    // A row without a locale is still the currency's row: it is updated, not added a second time.
    exec("INSERT INTO Currency (code, locale, name, exchangeRate) VALUES ('CHF', '', 'Franc', '0.8');");
    ASSERT_TRUE(HomeCurrency::change("CHF", "de_CH", "Swiss Franc"));
    EXPECT_EQ(rows("CHF"), "1");
    // Joining both columns shows the stored text: the rate of 0.8 has been replaced by 1.0
    // together with the name.
    EXPECT_EQ(value("SELECT name || ' ' || exchangeRate FROM Currency WHERE code = 'CHF';"), "Swiss Franc 1.0");

    // A currency without a row gets one, once.
    ASSERT_TRUE(HomeCurrency::change("NOK", "nb_NO", "Norwegian Krone"));
    // The second call must find the row that the first one inserted.
    ASSERT_TRUE(HomeCurrency::change("NOK", "nb_NO", "Norwegian Krone"));
    EXPECT_EQ(rows("NOK"), "1");
    EXPECT_EQ(value("SELECT locale FROM Currency WHERE code = 'NOK';"), "nb_NO");
}

TEST_F(HomeCurrencyTest, TheDeviceDefaultStoresTheDeviceCurrencyWithoutARow) {
    const auto device = fnd::NumberFormatter::currencyStyle("");
    const std::string before = value("SELECT count(*) FROM Currency;");
    ASSERT_TRUE(HomeCurrency::change(HomeCurrency::kDeviceDefaultCode, "", ""));
    EXPECT_EQ(value("SELECT currency FROM Settings;"), device.currencyCode());
    EXPECT_EQ(value("SELECT locale FROM Settings;"), device.locale());
    EXPECT_EQ(value("SELECT count(*) FROM Currency;"), before);
    // The marker code stands for a choice and must not turn up as a currency of its own.
    EXPECT_EQ(rows(HomeCurrency::kDeviceDefaultCode), "0");
}

TEST_F(HomeCurrencyTest, NoCachedFigureKeepsTheOldHomeCurrency) {
    const int account = addAccount(100, "2026-12-01", std::string("EUR"));
    addMovement(account, TransType::Income, "2026-12-02", 20);
    AccountBalanceCache::invalidateAllAccounts();
    EXPECT_DOUBLE_EQ(AccountBalanceCache::getAccountTotal(), 60);  // 120 euros in dollars
    ASSERT_TRUE(HomeCurrency::change("EUR", "de_DE", "Euro"));
    // The 120 euros now count at rate 1.0. A total left in the cache would still say 60.
    EXPECT_DOUBLE_EQ(AccountBalanceCache::getAccountTotal(), 120);
}

}  // namespace
