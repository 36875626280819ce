/*
 * Gives the tests a process and a state of their own, so that results do not hang on the host or
 * on an earlier test. TestProcess lays out the folders, the settings file and the wiring;
 * AppTest::SetUp then fixes locale, zone and clock and empties the folders, and DbTest opens a new
 * database on top of that. The service addresses point at a loopback port that refuses
 * connections, so a call to one of them fails without leaving the machine.
 */
#include "support/TestEnv.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unicode/locid.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "Classes/ledger/core/AccountBalanceCache.h"
#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/BudgetAmountCache.h"
#include "Classes/ledger/core/BudgetCalc.h"
#include "Classes/ledger/core/HomeViewCache.h"
#include "Classes/ledger/core/LedgerWiring.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/SyncStatus.h"
#include "Platform/foundation/Clock.h"
#include "Platform/foundation/Config.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/RunLoop.h"
#include "Platform/foundation/SqliteClock.h"
#include "Platform/services/PdfRenderer.h"

namespace testenv {

double localTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    // tm counts years from 1900 and months from 0, so 2026 and 12 become 126 and 11.
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // -1 lets mktime work out from the zone whether summer time holds.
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
        // lstat looks at a link itself, and links are left out. For the rest, a single bit for
        // group or others is enough: 0640 & 077 is 040, so the file is listed as "path 0640",
        // while 0600 gives 0 and is not.
        struct stat st {};
        if (::lstat(p.c_str(), &st) == 0 && !S_ISLNK(st.st_mode) && (st.st_mode & 077) != 0) {
            char mode[8];
            std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
            open.push_back(p.string() + " " + mode);
        }
    };
    check(path);
    std::error_code ec;
    // For a plain file the iterator only sets ec, so the check above is the whole result.
    for (auto it = fs::recursive_directory_iterator(path, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        check(it->path());
    return open;
}

namespace {

std::string& settingsFile() {
    static std::string file;
    return file;
}

// "127.0.0.1:PORT" of a loopback port bound for the rest of the program without listening: the
// system refuses every connection to it and gives the port to no one else meanwhile.
std::string refusingAddress() {
    // Not closed on success, since the open descriptor is what holds the port.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::perror("no loopback port for the tests' services");
        std::abort();
    }
    return "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
}

}  // namespace

void useOwnServiceAddresses(const std::string& folder) {
    const std::string address = refusingAddress();
    const std::string http = "http://" + address;
    fnd::Files::createDirectory(folder);
    settingsFile() = fnd::Files::join(folder, "brivane.conf");
    const std::string settings = "SYNC_URL=" + http + "\nSIGNAL_URL=" + http + "/signal/v1\nEXCHANGE_RATE_URL=" + http +
                                 "\nSITE_DATA_URL=https://" + address + "/siteData\nSUPPORT_SERVICE_URL=" + http + "\n";
    if (!fnd::Files::writeAtomically(settingsFile(), settings)) {
        std::perror("cannot write the tests' settings file");
        std::abort();
    }
    ::setenv("BRIVANE_CONFIG", settingsFile().c_str(), 1);
    // Read by tests that put their own bank site back afterwards.
    ::setenv("BRIVANE_SITE_DATA_URL", ("https://" + address + "/siteData").c_str(), 1);
    fnd::Config::setFile(settingsFile());
}

const std::string& serviceSettingsFile() { return settingsFile(); }

// The process id in the folder's name keeps test programs that run side by side apart.
TestProcess::TestProcess()
    : base_(std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/brivane-test-" +
            std::to_string(::getpid())) {
    fnd::Files::setTempDir(base_ + "/tmp");
    fnd::Files::setDocumentsDir(base_ + "/Documents");
    fnd::Files::setResourcesDir(BRIVANE_BUILD_DIR "/Resources");
    ::setenv("BRIVANE_WIFI_ADDRESS", "127.0.0.1", 1);
    // Beside tmp and Documents rather than in them, because clearDocuments empties those.
    useOwnServiceAddresses(base_ + "/settings");
    fnd::SqliteClock::install();
    LedgerWiring::connect();
}

TestProcess::~TestProcess() { fnd::Files::remove(base_); }

ScopedEnv::ScopedEnv(std::string name, const std::string& value) : name_(std::move(name)) {
    // Copied before setenv, which may overwrite the text getenv points to. If the variable was not
    // set, previous_ stays without a value and the destructor unsets it; one that was set to ""
    // comes back as "".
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
    // The database is let go before its file is deleted.
    Utilities::detachDataBase();
    // A report's PDF browser keeps its profile in the temp folder and writes there while it runs.
    svc::PdfRenderer::endBrowser();
    for (const auto& dir : {fnd::Files::documentsDir(), fnd::Files::tempDir()})
        for (const auto& name : fnd::Files::list(dir)) fnd::Files::remove(fnd::Files::join(dir, name));
}

void AppTest::SetUp() {
    // The device's locale is the tests' own, whatever the host's: a fresh ledger takes its currency.
    setDeviceLocale("en_US");
    setTimeZone("UTC");
    // Has to follow setTimeZone, as localTime reads the zone through mktime.
    fnd::Clock::setManual(localTime(2026, 12, 13, 12));
    fnd::RunLoop::main().reset();
    fnd::RunLoop::main().adoptCurrentThread();
    SyncStatus::reset();
    fnd::Config::setFile(settingsFile());  // an earlier test may have read a file of its own
    clearDocuments();
}

void AppTest::TearDown() {
    fnd::RunLoop::main().reset();
    Utilities::detachDataBase();
}

void DbTest::openFreshDatabase() {
    fnd::RunLoop::main().reset();  // timers of an earlier open belong to the old file
    clearDocuments();
    // When this fails, ASSERT_NE returns from this function and the steps below are skipped.
    ASSERT_NE(Utilities::theDateBase(), nullptr);
    // Only the data-step timer: the ten-second routine stays pending.
    fnd::RunLoop::main().advance(1.0);
    forgetEarlierLedgers();
}

// These values are held outside the fixture, so without the clearing a test could read amounts of
// an earlier ledger. Call it with the new database open, as initCurrency sets up the formats of
// that ledger.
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

// A failed ASSERT_TRUE returns from exec, not from the test that called it: the test is marked as
// failed but runs on.
void DbTest::exec(const std::string& sql) { ASSERT_TRUE(Utilities::runSql(sql, "test")) << sql; }

std::string DbTest::value(const std::string& sql) { return Utilities::getSingleValueFromSql(sql, "test"); }

}  // namespace testenv
