#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "Classes/ledger/core/ServiceAddresses.h"

namespace {

// The environment's service settings, put back as they were when the test ends.
class ServiceAddressesTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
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
    }
    static constexpr const char* kNames[] = {"BRIVANE_SYNC_URL", "BRIVANE_SIGNAL_URL", "BRIVANE_EXCHANGE_RATE_URL",
                                             "BRIVANE_SITE_DATA_URL"};

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

std::vector<std::string> addresses() {
    return {ServiceAddresses::relay(), ServiceAddresses::service("SIGNAL_URL", "/signal/v1"),
            ServiceAddresses::service("EXCHANGE_RATE_URL", ""),
            ServiceAddresses::service("SITE_DATA_URL", "/siteData")};
}

TEST_F(ServiceAddressesTest, EveryServiceFollowsTheRelayUnlessItsOwnSettingSaysOtherwise) {
    EXPECT_EQ(addresses(), (std::vector<std::string>{"http://127.0.0.1:8470", "http://127.0.0.1:8470/signal/v1",
                                                     "http://127.0.0.1:8470", "http://127.0.0.1:8470/siteData"}));

    ::setenv("BRIVANE_SYNC_URL", "http://127.0.0.1:9100/", 1);
    EXPECT_EQ(addresses(), (std::vector<std::string>{"http://127.0.0.1:9100", "http://127.0.0.1:9100/signal/v1",
                                                     "http://127.0.0.1:9100", "http://127.0.0.1:9100/siteData"}));

    ::setenv("BRIVANE_EXCHANGE_RATE_URL", "https://rates.example/", 1);
    ::setenv("BRIVANE_SITE_DATA_URL", "https://sites.example/siteData", 1);
    EXPECT_EQ(addresses(), (std::vector<std::string>{"http://127.0.0.1:9100", "http://127.0.0.1:9100/signal/v1",
                                                     "https://rates.example", "https://sites.example/siteData"}));
}

}  // namespace
