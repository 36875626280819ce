#include "support/TestEnv.h"

#include <cstdlib>
#include <ctime>

#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/SyncStatus.h"
#include "Platform/foundation/Clock.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/RunLoop.h"

namespace testenv {

double localTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return static_cast<double>(std::mktime(&tm));
}

void setTimeZone(const std::string& tz) {
    ::setenv("TZ", tz.c_str(), 1);
    ::tzset();
}

void AppTest::clearDocuments() {
    Utilities::detachDataBase();
    for (const auto& dir : {fnd::Files::documentsDir(), fnd::Files::tempDir()})
        for (const auto& name : fnd::Files::list(dir)) fnd::Files::remove(fnd::Files::join(dir, name));
}

void AppTest::SetUp() {
    setTimeZone("UTC");
    fnd::Clock::setManual(localTime(2026, 12, 13, 12));
    fnd::RunLoop::main().reset();
    fnd::RunLoop::main().adoptCurrentThread();
    SyncStatus::reset();
    clearDocuments();
}

void AppTest::TearDown() {
    fnd::RunLoop::main().reset();
    Utilities::detachDataBase();
}

void DbTest::openFreshDatabase() {
    fnd::RunLoop::main().reset();  // timers of an earlier open belong to the old file
    clearDocuments();
    ASSERT_NE(Utilities::theDateBase(), nullptr);
    // Only the data-step timer: the ten-second routine stays pending.
    fnd::RunLoop::main().advance(1.0);
}

void DbTest::SetUp() {
    AppTest::SetUp();
    openFreshDatabase();
}

void DbTest::exec(const std::string& sql) { ASSERT_TRUE(Utilities::runSql(sql, "test")) << sql; }

std::string DbTest::value(const std::string& sql) { return Utilities::getSingleValueFromSql(sql, "test"); }

}  // namespace testenv
