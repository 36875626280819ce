/*
 * Checks that SQLite's own 'now' and 'localtime' follow the program's clock instead of the
 * system's. The clock is installed as SQLite's default VFS, a connection is opened on it, and the
 * tests move the clock or the time zone and read the date back through SQL. The clock can stand
 * still until advanced, run on from a chosen moment, or follow the system.
 */
#include <gtest/gtest.h>
#include <sqlcipher/sqlite3.h>

#include <chrono>
#include <memory>

#include "Platform/foundation/Clock.h"
#include "Platform/foundation/SqlStatement.h"
#include "Platform/foundation/SqliteClock.h"
#include "support/TestEnv.h"

namespace {

struct Closer {
    void operator()(sqlite3* h) const { sqlite3_close(h); }
};

class SqliteClockTest : public testenv::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // Must come before the open: a connection opened with a null VFS name takes whichever VFS
        // is the default at that moment.
        fnd::SqliteClock::install();
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), SQLITE_OK);
        handle.reset(raw);
    }
    // Gives the first column of the first row. A statement that fails also ends as "<no row>",
    // which then shows in the failed comparison.
    std::string query(const std::string& sql) {
        fnd::SqlStatement stmt(handle.get(), sql);
        return stmt.step() ? stmt.columnText(0) : "<no row>";
    }
    std::unique_ptr<sqlite3, Closer> handle;
};

TEST_F(SqliteClockTest, NowFollowsTheManualClock) {
    fnd::Clock::setManual(testenv::localTime(2026, 12, 13, 23, 30, 15));
    EXPECT_EQ(query("select datetime('now');"), "2026-12-13 23:30:15");
    EXPECT_EQ(query("select strftime('%s', 'now');"), "1797204615");
    // 45 minutes after 23:30:15 is 00:15:15, so the date changes.
    fnd::Clock::advance(45 * 60);
    EXPECT_EQ(query("select date('now');"), "2026-12-14");
}

// A whole program under test lives on a chosen day with its time running; setting it again jumps.
TEST_F(SqliteClockTest, ARunningClockStartsWhereItIsSetAndRunsOn) {
    const double start = testenv::localTime(2031, 1, 31, 23, 59, 0);
    fnd::Clock::setRunningFrom(start);
    EXPECT_FALSE(fnd::Clock::isManual());
    EXPECT_GE(fnd::Clock::now(), start);
    // The start is a minute before midnight; staying under 50 seconds keeps the date query below
    // on the 31st.
    EXPECT_LT(fnd::Clock::now(), start + 50);
    EXPECT_EQ(query("select date('now', 'localtime');"), "2031-01-31");
    fnd::Clock::setRunningFrom(testenv::localTime(2031, 2, 1, 0, 0, 5));
    EXPECT_EQ(query("select date('now', 'localtime');"), "2031-02-01");
    fnd::Clock::useSystem();
    const double system = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    EXPECT_NEAR(fnd::Clock::now(), system, 5);
}

TEST_F(SqliteClockTest, LocaltimeFollowsTheClockAndTheTimeZone) {
    struct Case {
        const char* tz;
        const char* expected;
    };
    // 2026-12-13 23:30 UTC.
    const Case cases[] = {{"UTC", "2026-12-13"}, {"JST-9", "2026-12-14"}, {"EST5", "2026-12-13"}};
    // The instant stays fixed while the zone changes. POSIX zone names count hours west of UTC, so
    // JST-9 is nine hours ahead, 08:30 on the 14th, and EST5 five behind, 18:30 on the 13th.
    fnd::Clock::setManual(testenv::localTime(2026, 12, 13, 23, 30));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tz);
        testenv::setTimeZone(c.tz);
        EXPECT_EQ(query("select date('now', 'localtime');"), c.expected);
    }
    testenv::setTimeZone("EST5");
    // 04:30 UTC on the 14th, which is 23:30 on the 13th in EST5.
    fnd::Clock::advance(5 * 3600);
    EXPECT_EQ(query("select datetime('now', 'localtime');"), "2026-12-13 23:30:00");
}

TEST_F(SqliteClockTest, TheClockIsTheDefaultForEveryConnection) {
    EXPECT_STREQ(sqlite3_vfs_find(nullptr)->zName, fnd::SqliteClock::vfsName());
}

}  // namespace
