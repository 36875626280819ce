/*
 * Checks how values for a paired watch are stored and when they are sent. Provider and session are
 * process-wide objects, so the fixture resets the values and marks the watch unpaired and
 * unreachable before each test. The tests then store values, change the session flags and read
 * what the session recorded as sent.
 */
#include <gtest/gtest.h>

#include "Classes/ledger/core/WatchDataProvider.h"
#include "Platform/services/WatchSession.h"

namespace {

class WatchDataProviderTest : public ::testing::Test {
protected:
    void SetUp() override {
        provider_ = &WatchDataProvider::defaultProvider();
        provider_->resetToInitialContext();
        session().setPaired(false);
        session().setReachable(false);
    }
    static svc::WatchSession& session() { return svc::WatchSession::defaultSession(); }
    WatchDataProvider* provider_ = nullptr;
};

TEST_F(WatchDataProviderTest, StartsWithTheInitialContextAndAnActiveSession) {
    const fnd::ValueDict dict = provider_->applicationDict();
    EXPECT_EQ(dict.at("month"), fnd::Value("Month 2015"));
    for (const char* key : {"expenses", "income", "budget", "available", "availablePercent", "availablePercentCaption",
                            "billsTotal", "billsUnpaid", "accounts"})
        EXPECT_EQ(dict.at(key), fnd::Value("$0.00")) << key;
    EXPECT_EQ(dict.at("bills"), fnd::Value(fnd::ValueList{}));
    EXPECT_FALSE(dict.count("availableCaption"));
    EXPECT_TRUE(session().isActivated());
}

TEST_F(WatchDataProviderTest, ValuesStoredWhileNoWatchIsReachableTravelWithTheNextSend) {
    // SetUp doesn't clear the recorded sends, so the test counts from here instead of from zero.
    const auto contextsBefore = session().sentContexts().size();
    provider_->updateInfoAndSend(fnd::Value("$12.00"), "expenses");
    // A null value is stored as an empty string; the key, absent from the initial context, now
    // exists.
    provider_->updateInfo(fnd::Value(), "availableCaption");
    EXPECT_EQ(session().sentContexts().size(), contextsBefore);
    EXPECT_EQ(provider_->applicationDict().at("availableCaption"), fnd::Value(""));

    session().setPaired(true);
    provider_->updateInfoAndSend(fnd::Value("$3.00"), "income");  // paired but not reachable
    EXPECT_EQ(session().sentContexts().size(), contextsBefore);

    session().setReachable(true);
    provider_->updateInfoAndSend(fnd::Value("$5.00"), "income");
    // Stops the test on a mismatch, as back() below needs a non-empty list.
    ASSERT_EQ(session().sentContexts().size(), contextsBefore + 1);
    const fnd::Value sent = session().sentContexts().back();
    // The one send carries the whole dictionary: $12.00 stored while unpaired, and income $5.00,
    // which replaced the unsent $3.00.
    EXPECT_EQ(sent["expenses"], fnd::Value("$12.00"));
    EXPECT_EQ(sent["income"], fnd::Value("$5.00"));
    EXPECT_EQ(session().sentMessages().back(), sent);
}

}  // namespace
