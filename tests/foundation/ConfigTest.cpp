/*
 * Checks where a setting comes from: the environment, then the settings file, then the caller's
 * default. The test points the process-wide configuration at a file of its own and puts both the
 * file and the variable back at the end.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "Platform/foundation/Config.h"
#include "Platform/foundation/Files.h"

namespace {

TEST(Config, EnvironmentWinsOverTheFileWhichWinsOverTheDefault) {
    const std::string file = fnd::Files::join(fnd::Files::tempDir(), "brivane.conf");
    // The lines cover a comment, spaces around key and value, a second equals sign and a line
    // without any.
    ASSERT_TRUE(fnd::Files::writeAtomically(file,
                                            "# service addresses\n"
                                            "  EXCHANGE_RATE_URL =  http://127.0.0.1:9 \n"
                                            "BACKUP_PASSPHRASE=a=b\n"
                                            "not a setting line\n"));
    const std::string programsOwn = fnd::Config::file();
    fnd::Config::setFile(file);
    const char* wasSet = std::getenv("BRIVANE_EXCHANGE_RATE_URL");
    // Copied because the text getenv points to may not survive the unsetenv below.
    const std::string was = wasSet ? wasSet : "";
    ::unsetenv("BRIVANE_EXCHANGE_RATE_URL");

    EXPECT_EQ(fnd::Config::get("EXCHANGE_RATE_URL", "https://default"), "http://127.0.0.1:9");
    // Only the first equals sign separates key from value.
    EXPECT_EQ(fnd::Config::get("BACKUP_PASSPHRASE", ""), "a=b");
    EXPECT_EQ(fnd::Config::get("MISSING", "fallback"), "fallback");

    ::setenv("BRIVANE_EXCHANGE_RATE_URL", "http://from-env", 1);
    EXPECT_EQ(fnd::Config::get("EXCHANGE_RATE_URL", "https://default"), "http://from-env");
    ::unsetenv("BRIVANE_EXCHANGE_RATE_URL");

    fnd::Config::setFile(fnd::Files::join(fnd::Files::tempDir(), "no-such.conf"));
    EXPECT_EQ(fnd::Config::get("EXCHANGE_RATE_URL", "https://default"), "https://default");
    fnd::Config::setFile(programsOwn);
    if (wasSet) ::setenv("BRIVANE_EXCHANGE_RATE_URL", was.c_str(), 1);
}

}  // namespace
