/*
 * Checks how the relay address and three service addresses are worked out from BRIVANE_
 * environment variables when there is no settings file to read. The fixture clears those variables
 * before the test and restores them afterwards. The test then sets them in steps, so each expected
 * list builds on the environment left by the step before it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "Classes/ledger/core/ServiceAddresses.h"
#include "Platform/foundation/Config.h"
#include "Platform/foundation/Files.h"

namespace {

// The built-in addresses: no settings file and none of the environment's service settings, which
// are put back as they were when the test ends.
class ServiceAddressesTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedFile_ = fnd::Config::file();
        fnd::Config::setFile(fnd::Files::join(fnd::Files::tempDir(), "no-such.conf"));
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            // getenv answers null for an unset variable, and nullopt keeps that apart from one set
            // to an empty text, so TearDown can unset the first and set the second back. The value
            // is copied before unsetenv, which may invalidate the pointer.
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            ::unsetenv(name);
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        fnd::Config::setFile(savedFile_);
    }
    static constexpr const char* kNames[] = {"BRIVANE_SYNC_URL", "BRIVANE_SIGNAL_URL", "BRIVANE_EXCHANGE_RATE_URL",
                                             "BRIVANE_SITE_DATA_URL"};

private:
    std::string savedFile_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The expected lists below rely on this order: relay, signal, exchange rate, site data.
std::vector<std::string> addresses() {
    return {ServiceAddresses::relay(), ServiceAddresses::service("SIGNAL_URL", "/signal/v1"),
            ServiceAddresses::service("EXCHANGE_RATE_URL", ""),
            ServiceAddresses::service("SITE_DATA_URL", "/siteData")};
}

TEST_F(ServiceAddressesTest, EveryServiceFollowsTheRelayUnlessItsOwnSettingSaysOtherwise) {
    EXPECT_EQ(addresses(), (std::vector<std::string>{"http://127.0.0.1:8470", "http://127.0.0.1:8470/signal/v1",
                                                     "http://127.0.0.1:8470", "http://127.0.0.1:8470/siteData"}));

    ::setenv("BRIVANE_SYNC_URL", "http://127.0.0.1:9100/", 1);
    // The slash at the end of the setting is dropped, so the signal address has no double slash
    // before its path.
    EXPECT_EQ(addresses(), (std::vector<std::string>{"http://127.0.0.1:9100", "http://127.0.0.1:9100/signal/v1",
                                                     "http://127.0.0.1:9100", "http://127.0.0.1:9100/siteData"}));

    ::setenv("BRIVANE_EXCHANGE_RATE_URL", "https://rates.example/", 1);
    ::setenv("BRIVANE_SITE_DATA_URL", "https://sites.example/siteData", 1);
    // A service's own setting replaces the whole address: site data gets no second "/siteData"
    // added, while signal still follows the relay on port 9100.
    EXPECT_EQ(addresses(), (std::vector<std::string>{"http://127.0.0.1:9100", "http://127.0.0.1:9100/signal/v1",
                                                     "https://rates.example", "https://sites.example/siteData"}));
}

}  // namespace
