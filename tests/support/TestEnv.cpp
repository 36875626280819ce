#include "support/TestEnv.h"

#include <sys/stat.h>
#include <unicode/locid.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "Classes/ledger/core/AccountBalanceCache.h"
#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/BudgetAmountCache.h"
#include "Classes/ledger/core/BudgetCalc.h"
#include "Classes/ledger/core/HomeViewCache.h"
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

std::vector<std::string> openToOthers(const std::string& path) {
    namespace fs = std::filesystem;
    std::vector<std::string> open;
    const auto check = [&](const fs::path& p) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) == 0 && !S_ISLNK(st.st_mode) && (st.st_mode & 077) != 0) {
            char mode[8];
            std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
            open.push_back(p.string() + " " + mode);
        }
    };
    check(path);
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(path, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        check(it->path());
    return open;
}

ScopedEnv::ScopedEnv(std::string name, const std::string& value) : name_(std::move(name)) {
    if (const char* was = std::getenv(name_.c_str())) previous_ = was;
    ::setenv(name_.c_str(), value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
    if (previous_)
        ::setenv(name_.c_str(), previous_->c_str(), 1);
    else
        ::unsetenv(name_.c_str());
}

void setDeviceLocale(const std::string& locale) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale(locale.c_str()), status);
}

void AppTest::clearDocuments() {
    Utilities::detachDataBase();
    for (const auto& dir : {fnd::Files::documentsDir(), fnd::Files::tempDir()})
        for (const auto& name : fnd::Files::list(dir)) fnd::Files::remove(fnd::Files::join(dir, name));
}

void AppTest::SetUp() {
    // The device's locale is the tests' own, whatever the host's: a fresh ledger takes its currency.
    setDeviceLocale("en_US");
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
    forgetEarlierLedgers();
}

void DbTest::forgetEarlierLedgers() {
    BVAppSettings::initCurrency();  // the home currency, money and date formats of this ledger
    BudgetCalc::clearCache();
    BudgetAmountCache::invalidateAll();
    HomeViewCache::clearAll();
    AccountBalanceCache::invalidateAllAccounts();
}

void DbTest::SetUp() {
    AppTest::SetUp();
    openFreshDatabase();
}

void DbTest::exec(const std::string& sql) { ASSERT_TRUE(Utilities::runSql(sql, "test")) << sql; }

std::string DbTest::value(const std::string& sql) { return Utilities::getSingleValueFromSql(sql, "test"); }

}  // namespace testenv
