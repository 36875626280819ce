#include <gtest/gtest.h>
#include <sqlcipher/sqlite3.h>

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
        fnd::SqliteClock::install();
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), SQLITE_OK);
        handle.reset(raw);
    }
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
    fnd::Clock::advance(45 * 60);
    EXPECT_EQ(query("select date('now');"), "2026-12-14");
}

TEST_F(SqliteClockTest, LocaltimeFollowsTheClockAndTheTimeZone) {
    struct Case {
        const char* tz;
        const char* expected;
    };
    // 2026-12-13 23:30 UTC.
    const Case cases[] = {{"UTC", "2026-12-13"}, {"JST-9", "2026-12-14"}, {"EST5", "2026-12-13"}};
    fnd::Clock::setManual(testenv::localTime(2026, 12, 13, 23, 30));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tz);
        testenv::setTimeZone(c.tz);
        EXPECT_EQ(query("select date('now', 'localtime');"), c.expected);
    }
    testenv::setTimeZone("EST5");
    fnd::Clock::advance(5 * 3600);
    EXPECT_EQ(query("select datetime('now', 'localtime');"), "2026-12-13 23:30:00");
}

TEST_F(SqliteClockTest, TheClockIsTheDefaultForEveryConnection) {
    EXPECT_STREQ(sqlite3_vfs_find(nullptr)->zName, fnd::SqliteClock::vfsName());
}

}  // namespace
