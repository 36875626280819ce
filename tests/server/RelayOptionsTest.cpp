/*
 * Checks how RelayOptions::parse turns a command line and environment settings into options, or
 * returns none and says why. Arguments are passed in directly, while the settings are read from
 * the process environment, which all tests in the process share. The tests that set a variable
 * therefore clear it again when they are done.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include "server/RelayOptions.h"

namespace relay {
namespace {

TEST(RelayOptionsTest, DefaultsAndGivenValues) {
    std::string error;
    const auto defaults = RelayOptions::parse({}, &error);
    ASSERT_TRUE(defaults) << error;
    EXPECT_EQ(defaults->address, "127.0.0.1");
    EXPECT_EQ(defaults->port, 8470);
    EXPECT_FALSE(defaults->tls());
    EXPECT_EQ(defaults->dataDir, RelayOptions::defaultDataDir());

    const auto given = RelayOptions::parse(
        {"--port", "0", "--data", "/srv/relay", "--rates", "r.txt", "--site-data", "site", "--address", "0.0.0.0",
         "--cert", "c.pem", "--key", "k.pem", "--base-interval", "20", "--extended-interval", "600"},
        &error);
    ASSERT_TRUE(given) << error;
    EXPECT_EQ(given->port, 0);
    EXPECT_EQ(given->dataDir, "/srv/relay");
    EXPECT_EQ(given->ratesFile, "r.txt");
    EXPECT_EQ(given->siteDataDir, "site");
    EXPECT_TRUE(given->tls());
    EXPECT_EQ(given->baseCheckInterval, 20);
    EXPECT_EQ(given->extendedCheckInterval, 600);
    EXPECT_EQ(defaults->idleTimeout, 30);
    EXPECT_EQ(RelayOptions::parse({"--idle-timeout", "90"}, &error)->idleTimeout, 90);
}

TEST(RelayOptionsTest, WrongCommandLinesSayWhy) {
    struct Case {
        std::vector<std::string> args;
        const char* error;
    } const cases[] = {
        {{"--port", "70000"}, "--port takes a number from 0 to 65535"},
        {{"--port", "80a"}, "--port takes a number from 0 to 65535"},
        {{"--port"}, "--port needs a value"},
        {{"--verbose", "1"}, "unknown option --verbose"},
        {{"--cert", "c.pem"}, "--cert and --key go together"},
        {{"--address", "example.org"}, "--address takes an IP address"},
        {{"--address", "0.0.0.0"}, "plain HTTP is served on a loopback address only; give --cert and --key"},
        {{"--base-interval", "0"}, "--base-interval takes a number of seconds from 1 to 86400"},
        {{"--idle-timeout", "0"}, "--idle-timeout takes a number of seconds from 1 to 3600"},
        {{"--help"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        // Starting from a text that no case expects shows that parse writes the string each time.
        // It matters for --help, which returns no options but must leave the error empty, and so
        // can be told from a mistake.
        std::string error = "unset";
        EXPECT_FALSE(RelayOptions::parse(c.args, &error));
        EXPECT_EQ(error, c.error);
    }
    std::string error;
    // The IPv6 loopback address counts as loopback too, so plain HTTP is allowed on it.
    EXPECT_TRUE(RelayOptions::parse({"--address", "::1"}, &error)) << error;
}

TEST(RelayOptionsTest, HeldInitialDataSettingInMebibytes) {
    // Shifting by 20 turns MiB into bytes: 5 becomes 5242880. The 4096 is widened first, because
    // 4096 << 20 is 2^32, which would wrap to 0 in 32 bits and read as "refused" here.
    struct Case {
        const char* value;
        std::size_t bytes;  // 0: refused
    } const cases[] = {{"", 64u << 20}, {"5", 5u << 20}, {"4096", std::size_t{4096} << 20}, {"0", 0}, {"lots", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // The final 1 overwrites the value from the round before. The empty case leaves the
        // variable set but empty, which still gives the default of 64 MiB.
        setenv("BRIVANE_HELD_INITIAL_DATA_MIB", c.value, 1);
        std::string error;
        const auto options = RelayOptions::parse({}, &error);
        if (c.bytes == 0) {
            EXPECT_FALSE(options);
            EXPECT_EQ(error, "the setting HELD_INITIAL_DATA_MIB takes a number of MiB from 1 to 4096");
        } else {
            ASSERT_TRUE(options) << error;
            EXPECT_EQ(options->heldInitialDataBytes, c.bytes);
        }
    }
    // Left in place, the last value, "lots", would make later calls of parse in this process fail.
    unsetenv("BRIVANE_HELD_INITIAL_DATA_MIB");
}

TEST(RelayOptionsTest, MinimumAppVersionSetting) {
    // An empty value gives the default 1.1. The refused ones show the form: one to four numbers
    // fit, but not five, and no empty part, sign, letter or space.
    struct Case {
        const char* value;
        const char* minimum;  // nullptr: refused
    } const cases[] = {{"", "1.1"},       {"2.0.1", "2.0.1"},     {"1", "1"},
                       {"1.x", nullptr},  {"1..2", nullptr},      {"-1", nullptr},
                       {"1.2.", nullptr}, {"1.2.3.4.5", nullptr}, {"1 .2", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        setenv("BRIVANE_MINIMUM_APP_VERSION", c.value, 1);
        std::string error;
        const auto options = RelayOptions::parse({}, &error);
        if (!c.minimum) {
            EXPECT_FALSE(options);
            EXPECT_EQ(error, "the setting MINIMUM_APP_VERSION takes a version of numbers joined by dots, such as 1.1");
        } else {
            ASSERT_TRUE(options) << error;
            EXPECT_EQ(options->minimumAppVersion.text(), c.minimum);
        }
    }
    unsetenv("BRIVANE_MINIMUM_APP_VERSION");
    const auto minimum = *AppVersion::parse("1.1");
    // A minimum that is above a version shuts that version out. Text that is no plain version,
    // such as "" or "1.1b", counts as below.
    for (const char* below : {"1.0", "1.0.9", "0.99", "", "1.1b"}) EXPECT_TRUE(minimum.above(below)) << below;
    // Equal is enough, and a missing part counts as zero, so 1.1.0 equals 1.1. Parts compare as
    // numbers: 1.10 passes because 10 is more than 1.
    for (const char* atLeast : {"1.1", "1.1.0", "1.1.1", "1.10", "10"}) EXPECT_FALSE(minimum.above(atLeast)) << atLeast;
}

}  // namespace
}  // namespace relay
