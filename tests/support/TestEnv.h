#pragma once
// Common ground for tests: a fresh Documents folder, a manual clock and an empty run loop.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace testenv {

// Seconds since 1970 of a local date and time under the current TZ.
double localTime(int year, int month, int day, int hour = 12, int minute = 0, int second = 0);

// Sets the device's locale ("de_DE"), which dates and month names follow; AppTest puts back en_US.
void setDeviceLocale(const std::string& locale);

// Sets TZ for the process (and tzset()).
void setTimeZone(const std::string& tz);

// The files and folders at and below `path` that the group or others may use, each with its mode
// ("path 0644"); symbolic links are not followed.
std::vector<std::string> openToOthers(const std::string& path);

// Points every service the app asks (sync, change signal, exchange rates, bank site data, support)
// at a loopback port that this program holds and that refuses every connection, through a settings
// file in `folder` that the programs the tests start read too (BRIVANE_CONFIG): no test reaches a
// service of the machine, such as a relay on its default port. Called once, before the tests.
void useOwnServiceAddresses(const std::string& folder);
// That settings file; AppTest reads it again at the start of every test.
const std::string& serviceSettingsFile();

// A program of the tests for its lifetime: it works in a temporary folder of its own (Documents and
// temporary files), never in the user's data; reads the built resources; every service it would ask
// is a port of its own that refuses at once; the Wi-Fi transfer server listens on loopback; every
// database connection reads the manual clock; and the ledger is wired as the app wires it. The
// folder goes with the object.
class TestProcess {
public:
    TestProcess();
    ~TestProcess();
    TestProcess(const TestProcess&) = delete;
    TestProcess& operator=(const TestProcess&) = delete;

private:
    std::string base_;
};

// Sets an environment variable for the life of the object and puts back what it was (or unsets it).
class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::string& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> previous_;
};

// The device's locale en_US, TZ UTC, the manual clock at 2026-12-13 12:00, an empty run loop, the database connection
// closed and the Documents and temporary folders emptied.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Closes the database connection (without reopening) and empties Documents and the temporary folder.
    static void clearDocuments();
};

// AppTest plus a fresh, fully upgraded database in Documents: the first SQL call has created it
// from the seed and the one-second timer after the schema steps has run, so version.plist says 26;
// the money formats follow it and the calculation caches are empty.
// The ten-second routine after the open is still pending (advance the clock to run it).
class DbTest : public AppTest {
protected:
    void SetUp() override;
    // Drops the run loop's timers, closes the connection, empties Documents and opens a fresh
    // database again (as in SetUp), with money formats and calculation caches of its own.
    static void openFreshDatabase();
    // Rebuilds the money formats from this ledger's settings and empties the calculation caches:
    // nothing an earlier test's ledger left in them stays.
    static void forgetEarlierLedgers();
    // Runs one statement through Utilities and fails the test when it fails.
    static void exec(const std::string& sql);
    // The first value of column 0, through Utilities ("" when none).
    static std::string value(const std::string& sql);
};

}  // namespace testenv
