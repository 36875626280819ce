/*
 * Tests exchange rates from both sides: conversion with the rates stored in the Currency table,
 * and fetching new ones from a service played by a local HTTP server. A stored rate is the worth
 * of one unit in the home currency, here USD, so a rate between two others is the quotient of
 * theirs. Fetched rates count only if the reply is complete and well formed; otherwise the caller
 * gets none and the stored ones stay.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/Utilities.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestEnv.h"

namespace {

using Reply = testenv::LoopbackHttpServer::Reply;
using Request = testenv::LoopbackHttpServer::Request;

class ExchangeRateTest : public testenv::DbTest {
protected:
    // Each test starts with USD as home currency and just two stored rates, EUR 0.5 and GBP 1.3.
    // JPY and the others have none.
    void SetUp() override {
        DbTest::SetUp();
        exec("UPDATE Settings SET currency = 'USD', locale = 'en_US';");
        exec("UPDATE Currency SET exchangeRate = NULL;");
        exec("UPDATE Currency SET exchangeRate = '0.5' WHERE code = 'EUR';");
        exec("UPDATE Currency SET exchangeRate = '1.3' WHERE code = 'GBP';");
        BVAppSettings::initCurrency();
        ::setenv("BRIVANE_EXCHANGE_RATE_URL", (server_.baseUrl() + "/").c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("BRIVANE_EXCHANGE_RATE_URL");
        ::unsetenv("BRIVANE_EXCHANGE_RATE_TIMEOUT");
        DbTest::TearDown();
    }
    // The service's next reply. One that never comes is waited for briefly; one that comes, as long
    // as the app would wait (a busy machine may take its time).
    void answerWith(const Reply& reply) {
        next_ = reply;
        if (reply.hang)
            ::setenv("BRIVANE_EXCHANGE_RATE_TIMEOUT", "0.3", 1);
        else
            ::unsetenv("BRIVANE_EXCHANGE_RATE_TIMEOUT");
    }
    static std::string rate(const std::string& code) {
        return value("SELECT exchangeRate FROM Currency WHERE code = '" + code + "';");
    }

    // Declared before the server, whose handler reads it on each request. Members are destroyed in
    // reverse order, so the reply outlives the server.
    Reply next_;
    testenv::LoopbackHttpServer server_{[this](const Request&) { return next_; }};
};

TEST_F(ExchangeRateTest, StoredRatesConvertThroughTheHomeCurrency) {
    const auto plain = [](const std::optional<Rate>& rate) { return rate ? rate->plain() : "none"; };
    // USD to EUR is 1 / 0.5 = 2. GBP to EUR goes through dollars: 1.3 / 0.5 = 2.6.
    EXPECT_EQ(plain(Utilities::knownExchangeRateFrom("USD", "EUR")), "2");
    EXPECT_EQ(plain(Utilities::knownExchangeRateFrom("EUR", "USD")), "0.5");
    EXPECT_EQ(plain(Utilities::knownExchangeRateFrom("GBP", "EUR")), "2.6");
    EXPECT_EQ(plain(Utilities::knownExchangeRateFrom("EUR", "EUR")), "1");
    EXPECT_EQ(plain(Utilities::knownExchangeRateFrom("USD", "XYZ")), "none");  // not in the table
    EXPECT_EQ(plain(Utilities::knownExchangeRateFrom("JPY", "USD")), "none");  // no rate stored
    exec("UPDATE Currency SET exchangeRate = '0' WHERE code = 'JPY';");
    EXPECT_EQ(plain(Utilities::knownExchangeRateFrom("USD", "JPY")), "none");  // never a division by zero
    // A quotient beyond what a rate keeps (18 digits) is no rate, never another one.
    exec("UPDATE Currency SET exchangeRate = '0.000000000001' WHERE code = 'JPY';");
    // 100000 / 0.000000000001 is 10 to the 17th, which has 18 digits and just fits. Ten times as
    // much has 19 and gives no rate.
    exec("UPDATE Currency SET exchangeRate = '100000' WHERE code = 'EUR';");
    EXPECT_EQ(plain(Utilities::knownExchangeRateFrom("EUR", "JPY")), "100000000000000000");
    exec("UPDATE Currency SET exchangeRate = '1000000' WHERE code = 'EUR';");
    EXPECT_EQ(plain(Utilities::knownExchangeRateFrom("EUR", "JPY")), "none");
}

// A stored rate is the decimal its text writes, whatever wrote it: the service, a person, a version
// that wrote six decimals or a number in another form, or a row of any length.
TEST_F(ExchangeRateTest, StoredRatesAreTheDecimalsTheirTextsWrite) {
    // About a million digits, to try the limits of a rate: 18 digits before the point and twelve
    // decimals, rounded. 0.0000000000004 rounds to zero and is no rate, while 0.00000000000051
    // rounds up to the smallest one. Leading zeros do not count towards the 18 digits, and 0.5
    // followed by nines rounds up to 0.6.
    const std::string megabyte(1 << 20, '9');
    const struct {
        std::string stored;
        const char* rate;
    } cases[] = {
        {"1.15", "1.15"},
        {"1.250000", "1.25"},
        {"150.1", "150.1"},
        {"1.0", "1"},
        {"2e-5", "0.00002"},
        {".5", "0.5"},
        {"0", "none"},
        {"-1.2", "none"},
        {"", "none"},
        {"1,2", "none"},
        {"0.0000000000004", "none"},
        {"0.00000000000051", "0.000000000001"},
        {megabyte, "none"},
        {"00" + megabyte.substr(0, 18), "999999999999999999"},
        {"0.5" + megabyte, "0.6"},
    };
    for (const auto& c : cases) {
        // Cut to 40 characters, or the megabyte texts would fill the failure message.
        SCOPED_TRACE(c.stored.substr(0, 40));
        exec("UPDATE Currency SET exchangeRate = '" + c.stored + "' WHERE code = 'EUR';");
        const auto rate = Utilities::rateToHome("EUR");
        EXPECT_EQ(rate ? rate->plain() : "none", c.rate);
    }
}

TEST_F(ExchangeRateTest, OneRateFromTheService) {
    struct Case {
        const char* name;
        Reply reply;
        std::optional<std::string> rate;
    };
    // A rate is accepted with status 200, the result "success" and a positive number, written as
    // number or text. The server error carries a perfectly good body, so it is the status that
    // rules it out. The last field of the time-out case makes the server hang.
    const Case cases[] = {
        // Kept as the service wrote it, every decimal: six would leave 2 digits of a rupiah in euros.
        {"success", {200, R"({"result":"success","rate":0.9123456})"}, "0.9123456"},
        {"rate as text", {200, R"({"result":"success","rate":"1.25"})"}, "1.25"},
        {"small rate", {200, R"({"result":"success","rate":0.0000573})"}, "0.0000573"},
        {"failure result", {200, R"({"result":"failure","rate":0.9})"}, std::nullopt},
        {"no result", {200, R"({"rate":0.9})"}, std::nullopt},
        {"garbage body", {200, "<html>busy</html>"}, std::nullopt},
        {"unparsable rate", {200, R"({"result":"success","rate":"0.9x"})"}, std::nullopt},
        {"zero rate", {200, R"({"result":"success","rate":0})"}, std::nullopt},
        {"server error", {500, R"({"result":"success","rate":0.9})"}, std::nullopt},
        {"time-out", {200, "", "application/json", true}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answerWith(c.reply);
        EXPECT_EQ(Utilities::fetchExchangeRateFrom("EUR", "USD"), c.rate);
    }
    EXPECT_EQ(server_.requests().front().target, "/api/v1/rate/EUR/USD");
    EXPECT_EQ(server_.requests().front().method, "GET");
}

TEST_F(ExchangeRateTest, NoRequestForEqualOrMalformedCodes) {
    // Equal codes are answered without asking the service.
    EXPECT_EQ(Utilities::fetchExchangeRateFrom("EUR", "EUR"), "1.0");
    // The codes become part of the request's path, so their form is checked before anything is
    // sent; lower case is refused as well.
    EXPECT_EQ(Utilities::fetchExchangeRateFrom("EUR/../x", "USD"), std::nullopt);
    EXPECT_EQ(Utilities::fetchExchangeRateFrom("usd", "EUR"), std::nullopt);
    EXPECT_TRUE(server_.requests().empty());
}

TEST_F(ExchangeRateTest, TheDailyUpdateStoresEachWellFormedRate) {
    // Each entry is judged by itself: EUR and GBP are stored although the others have a malformed
    // code, no number, no rate, no code, or are no object at all.
    answerWith({200, R"([{"from":"EUR","rate":0.9123456},{"from":"GBP","rate":"1.25"},
                      {"from":"CAD'; DELETE FROM Currency; --","rate":1},{"from":"AUD","rate":"n/a"},
                      {"from":"JPY"},"stray",{"rate":3}])"});
    Utilities::updateAccountExchangeRates("EUR,GBP, AUD,JPY");
    ASSERT_EQ(server_.requests().size(), 1u);
    // The blank before AUD in the list is dropped, and the home currency ends the path.
    EXPECT_EQ(server_.requests()[0].target, "/api/v1/rates/EUR,GBP,AUD,JPY/USD");
    EXPECT_EQ(rate("EUR"), "0.9123456");
    EXPECT_EQ(rate("GBP"), "1.25");
    // The rate is still NULL, which reads as empty text here.
    EXPECT_EQ(rate("AUD"), "");
    EXPECT_EQ(rate("JPY"), "");
    // All six currencies are still there, so the text in the malformed code was not run as SQL.
    EXPECT_EQ(value("SELECT count(*) FROM Currency;"), "6");
}

TEST_F(ExchangeRateTest, AFailedDailyUpdateKeepsTheStoredRates) {
    const Reply failures[] = {
        {200, R"({"from":"EUR","rate":0.7})"},  // an object, not a list
        {200, "not json"},
        {503, R"([{"from":"EUR","rate":0.7}])"},
        {200, "", "application/json", true},
    };
    for (const auto& reply : failures) {
        answerWith(reply);
        Utilities::updateAccountExchangeRates("EUR");
        // 0.5 comes from SetUp. Two of the failing replies offer 0.7, which would show here if it
        // were taken.
        EXPECT_EQ(rate("EUR"), "0.5");
    }
    // Lists without a single well-formed code must not reach the service, so the number of
    // requests stays the same.
    const size_t asked = server_.requests().size();
    Utilities::updateAccountExchangeRates("");
    Utilities::updateAccountExchangeRates("x,'y'");
    EXPECT_EQ(server_.requests().size(), asked);
}

}  // namespace
