/*
 * Checks the date captions, date parsers and option lists of Utilities under chosen days, device
 * locales and time zones. Each fixture test starts in en_US, and setToday fixes the clock where a
 * caption depends on the current day. Tests that change the time zone set the zone first and the
 * locale second, because the formatters are renewed with the locale and take the zone in force at
 * that moment. They put UTC and en_US back in the same order when they finish.
 */
#include <gtest/gtest.h>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/Utilities.h"
#include "Platform/foundation/Clock.h"
#include "Platform/foundation/Format.h"
#include "support/TestEnv.h"

namespace {

class UtilitiesDatesTest : public testenv::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        useLocale("en_US");
    }
    static void useLocale(const std::string& locale) { testenv::setDeviceLocale(locale); }
    static void setToday(int year, int month, int day) {
        // Noon lies well away from both midnights, so the day is the same however the moment is
        // rounded.
        fnd::Clock::setManual(testenv::localTime(year, month, day, 12));
    }
};

TEST_F(UtilitiesDatesTest, TodayAndTomorrowCaptionsFollowTheClock) {
    // The last day of a year makes tomorrow differ in day, month and year at once: 1 January 2027.
    setToday(2026, 12, 31);
    EXPECT_EQ(Utilities::getCurDateAsDD(), "31");
    EXPECT_EQ(Utilities::getTomorrowAsDD(), "01");
    EXPECT_EQ(Utilities::getTomorrowMonth(), "Jan 27");
    EXPECT_EQ(Utilities::getTomorrowMonthPlus1(), "Feb 27");
    EXPECT_EQ(Utilities::getCurDay(), "Dec 31, 2026");
    EXPECT_EQ(Utilities::getLocaleTodaysDate(), "Dec 31, 2026");
    setToday(2027, 1, 30);  // tomorrow is 31 January: the month after it is still February
    EXPECT_EQ(Utilities::getTomorrowMonth(), "Jan 27");
    // Adding a month to 31 January by its day number would give 31 February, which overflows to 3
    // March; the caption must come from the month alone.
    EXPECT_EQ(Utilities::getTomorrowMonthPlus1(), "Feb 27");
}

TEST_F(UtilitiesDatesTest, MonthCaptionsCountFromTheCurrentMonth) {
    setToday(2026, 3, 15);
    EXPECT_EQ(Utilities::getMonthAsMMMYY(-1), "Feb 26");
    EXPECT_EQ(Utilities::getMonthAsMMMYYYY(0), "Mar 2026");
    EXPECT_EQ(Utilities::getMonthAsLLLLYYYY(1), "April 2026");
    // Two months after March is May, whose one-letter name is M.
    EXPECT_EQ(Utilities::getMonthAsM(2), "M");
    EXPECT_EQ(Utilities::getMaxDayForMonth(-1), 29);
    setToday(2026, 12, 13);
    EXPECT_EQ(Utilities::getMonthAsMMMYY(0), "Dec 26");
    // An offset may cross the year: one month after December 2026 is January 2027.
    EXPECT_EQ(Utilities::getMonthAsMMMYY(1), "Jan 27");
    EXPECT_EQ(Utilities::getMaxDayForMonth(2), 29);  // February of 2027 still answers 29
    EXPECT_EQ(Utilities::getMaxDayForMonth(0), 31);
}

TEST_F(UtilitiesDatesTest, CaptionsOfDateTexts) {
    EXPECT_EQ(Utilities::getMMDDFromDate("2024-01-05"), "01/05");
    EXPECT_EQ(Utilities::getDDFromDate("2024-01-05"), "05");
    // The year is written with two digits here, so 24 stands for 2024 and not for a day.
    EXPECT_EQ(Utilities::getMMMYYYYFromDate("2024-01-05"), "Jan 24");
    EXPECT_EQ(Utilities::getDDLLLFromDate("2024-12-13"), "13 Dec");
    EXPECT_EQ(Utilities::getLLLDDFromDate("2024-12-07"), "Dec 07");
    EXPECT_EQ(Utilities::getLocaleDateFromDate("2024-01-05"), "1/5/24");
    // The time of day is ignored, and a late hour such as 22:10 does not move the date.
    EXPECT_EQ(Utilities::getLocaleDateFromTimestamp("2024-01-05 22:10:05"), "1/5/24");
    EXPECT_EQ(Utilities::getLocaleMediumDateFromDate("2024-01-05"), "Jan 5, 2024");
    // The list counts from zero, so index 11 is December.
    EXPECT_EQ(Utilities::getMonthSymbols().at(11), "December");
    // An empty text, a word, and a well-formed text for a day that does not exist. The last must
    // be refused and not rolled over to 1 March.
    for (const char* bad : {"", "yesterday", "2024-02-30"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(Utilities::getMMDDFromDate(bad), "");
        EXPECT_EQ(Utilities::getLocaleMediumDateFromDate(bad), "");
        EXPECT_FALSE(Utilities::getNSDateFromSQLiteDate(bad));
        EXPECT_FALSE(Utilities::isDateInFuture(bad));
    }
}

TEST_F(UtilitiesDatesTest, RangeCaptions) {
    struct Case {
        const char* start;
        const char* end;
        const char* caption;
    };
    // The caption leaves out what both ends share. One day gives a single date, one month gives
    // "05-12 Jan 2024", and one year gives both days and months without the year. Across years the
    // start is written in full and the end is cut down to its year, so 2024-01-03 shows as "2024".
    // An end that is no date gives an empty caption.
    const Case cases[] = {
        {"2024-01-05", "2024-01-05", "05 Jan 2024"},
        {"2024-01-05", "2024-01-12", "05-12 Jan 2024"},
        {"2024-01-05", "2024-02-12", "05 Jan - 12 Feb"},
        {"2023-12-28", "2024-01-03", "28 Dec 2023 - 2024"},
        {"2024-01-05", "never", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(Utilities::getStartEndStringForStart2(c.start, c.end), c.caption);
        // The same case goes through the variant that takes medium texts. For "never" the medium
        // text is already empty, so this also covers an empty end.
        EXPECT_EQ(Utilities::getStartEndStringForStart(Utilities::getLocaleMediumDateFromDate(c.start),
                                                       Utilities::getLocaleMediumDateFromDate(c.end)),
                  c.caption);
    }
}

TEST_F(UtilitiesDatesTest, MediumAndShortTextsOfTheDevicesLocaleParseBack) {
    for (const char* locale : {"en_US", "de_DE", "fr_FR", "ja_JP", "en_GB"}) {
        useLocale(locale);
        // Swapping day and month would turn 2024-01-05 into 2024-05-01, 2024-02-29 exists only in
        // a leap year, and in 2026-12-13 the 13 cannot be a month.
        for (const char* day : {"2024-01-05", "2024-02-29", "2026-12-13"}) {
            SCOPED_TRACE(std::string(locale) + " " + day);
            const std::string medium = Utilities::getLocaleMediumDateFromDate(day);
            EXPECT_EQ(Utilities::getSQLiteDateFromMediumDate(medium), day) << medium;
            const auto date = Utilities::getNSDateFromMediumStringDate(medium);
            // The lines below dereference the date, so the test has to stop here if there is none.
            ASSERT_TRUE(date);
            EXPECT_EQ(Utilities::getSQLiteDateFromNSDate(*date), day);
            EXPECT_EQ(Utilities::getLocaleMediumDateFromNSDate(*date), medium);
        }
    }
    // The same day again right after a change of locale is written the new locale's way.
    EXPECT_EQ(Utilities::getLocaleDateFromDate("2024-01-05"), "05/01/2024");
    useLocale("de_DE");
    EXPECT_EQ(Utilities::getLocaleMediumDateFromDate("2024-01-05"), "05.01.2024");
    EXPECT_EQ(Utilities::getLocaleDateFromDate("2024-01-05"), "05.01.24");
    EXPECT_EQ(Utilities::getMonthSymbols().at(2), "M\u00e4rz");
}

TEST_F(UtilitiesDatesTest, TheHomeCurrencysLocaleChangesMoneyAndLeavesDatesInTheDevicesLanguage) {
    exec("UPDATE Settings SET currency = 'EUR', locale = 'fr_FR';");
    // The settings row was changed directly by SQL, so the currency is initialised again to take
    // up the new locale.
    BVAppSettings::initCurrency();
    EXPECT_NE(BVAppSettings::getPrintStringForAmount(5).find("\u20ac"), std::string::npos);
    EXPECT_EQ(Utilities::getLocaleMediumDateFromDate("2026-12-15"), "Dec 15, 2026");
    EXPECT_EQ(Utilities::getSQLiteDateFromMediumDate("Dec 5, 2026"), "2026-12-05") << "a typed date reads back";
    // This expects the clock to stand in December 2026, which the test does not set itself.
    EXPECT_EQ(Utilities::getMonthAsLLLLYYYY(0), "December 2026");
    EXPECT_EQ(Utilities::getStartEndStringForStart2("2026-12-01", "2026-12-31"), "01-31 Dec 2026");
    // The list begins with Sunday, and its names stay English although the currency's locale is
    // French.
    EXPECT_EQ(Utilities::getShortWeekdaySymbols().front(), "Sun");
}

TEST_F(UtilitiesDatesTest, OnlyLaterDaysAreInTheFuture) {
    setToday(2026, 12, 13);
    EXPECT_TRUE(Utilities::isDateInFuture("2026-12-14"));
    EXPECT_FALSE(Utilities::isDateInFuture("2026-12-13"));
    EXPECT_FALSE(Utilities::isDateInFuture("2026-12-12"));
}

TEST_F(UtilitiesDatesTest, AMissingLocalMidnightIsReadInGmt) {
    // Clocks in Sao Paulo jumped from 00:00 to 01:00 on 2018-11-04.
    testenv::setTimeZone("America/Sao_Paulo");
    useLocale("pt_BR");  // new formatters, made under this zone
    EXPECT_EQ(Utilities::getDDFromDate("2018-11-04"), "04");
    // The next day has a midnight again, so reading the 4th in GMT must not affect later dates.
    EXPECT_EQ(Utilities::getDDFromDate("2018-11-05"), "05");
    // The day must also survive the way back. Midnight GMT on the 4th is 21:00 on the 3rd in Sao
    // Paulo, so simply writing that moment in local time would give the day before.
    EXPECT_EQ(Utilities::getSQLiteDateFromNSDate(*Utilities::getNSDateFromSQLiteDate("2018-11-04")), "2018-11-04");
    testenv::setTimeZone("UTC");
    useLocale("en_US");
}

TEST_F(UtilitiesDatesTest, TextsThatAreNoDateLeaveTheLocalTimeZoneInPlace) {
    testenv::setTimeZone("America/New_York");
    useLocale("en_GB");  // new formatters, made under this zone
    // The bad texts are read first, so that a formatter left on GMT by them would show in the
    // checks below.
    for (const char* bad : {"", "2024-02-30", "never"}) EXPECT_EQ(Utilities::getDDFromDate(bad), "");
    // 21:00 in New York is already the next day in GMT.
    const fnd::Date evening{testenv::localTime(2024, 1, 5, 21)};
    // The moment is 02:00 on 6 January in GMT, so a wrong zone would answer 2024-01-06.
    EXPECT_EQ(Utilities::getSQLiteDateFromNSDate(evening), "2024-01-05");
    EXPECT_EQ(Utilities::getLocaleMediumDateFromNSDate(evening), Utilities::getLocaleMediumDateFromDate("2024-01-05"));
    const auto midnight = Utilities::getNSDateFromSQLiteDate("2024-01-05");
    ASSERT_TRUE(midnight);
    // Local midnight is 05:00 GMT; a date read in GMT would be 18000 seconds too early.
    EXPECT_DOUBLE_EQ(midnight->secondsSince1970, testenv::localTime(2024, 1, 5, 0));
    testenv::setTimeZone("UTC");
    useLocale("en_US");
}

TEST(UtilitiesOptions, ListsAndTheirValueTables) {
    EXPECT_EQ(Utilities::getRecurringOptions().size(), 11u);
    EXPECT_EQ(Utilities::getBudgetCycleOptions().size(), 11u);
    EXPECT_EQ(Utilities::getBudgetCycleOptions()[10], "Semimonthly");
    EXPECT_EQ(Utilities::getStartPageOptions().size(), 9u);
    // Captions and values are separate lists matched by index, so their lengths must agree; an
    // entry added to one needs its partner at the same place in the other.
    EXPECT_EQ(Utilities::getForecastOptions().size(), Utilities::getForecastPeriods().size());
    EXPECT_EQ(Utilities::getForecastPeriods()[0], 6);
    EXPECT_EQ(Utilities::getAccountForecastOptions().size(), Utilities::getAccountForecastPeriods().size());
    EXPECT_EQ(Utilities::getEntryDeleteOptions().size(), Utilities::getEntryDeletePeriods().size());
    EXPECT_EQ(Utilities::getEntryDeletePeriods().back(), 120);
    EXPECT_EQ(Utilities::getAccountTypes().size(), Utilities::getAccountTypesValues().size());
    EXPECT_EQ(Utilities::getAccountTypesValues()[0], "");
    EXPECT_EQ(Utilities::getAccountTypesValues()[4], "CREDITLINE");
    EXPECT_EQ(Utilities::getBillReminderAt().size(), 15u);
    EXPECT_EQ(Utilities::getBillReminderAt()[6], "12:00 Noon");
    EXPECT_EQ(Utilities::getReportTypes(), (std::vector<std::string>{"Default", "Accounts", "Payee", "Bills"}));
    EXPECT_EQ(Utilities::getColorSchemeList(), (std::vector<std::string>{"Orange", "Black", "Blue"}));  // a tablet
    // The next line reads index 9, so a shorter list has to end the test here.
    ASSERT_EQ(Utilities::getBudgetOffsets().size(), 12u);
    EXPECT_EQ(Utilities::getBudgetOffsets()[9], "+1 day");
}

// Uses the database fixture because the offsets are tried out in SQLite's own date().
class BudgetOffsetsTest : public testenv::DbTest {};

TEST_F(BudgetOffsetsTest, TheSecondHalfOfATwiceAMonthPeriodIsTwoModifiers) {
    // The entry is placed between single quotes as one argument. To act as two modifiers it must
    // close and reopen the quotes itself, so its text only makes sense inside such a literal. From
    // 20 January the result is 5 February, 16 days later.
    const std::string sql = "select date('2024-01-20', '" + Utilities::getBudgetOffsets()[11] + "');";
    EXPECT_EQ(value(sql), "2024-02-05");
    EXPECT_EQ(value("select date('2024-01-20', '" + Utilities::getBudgetOffsets()[5] + "');"), "2025-01-20");
}

// Cairo keeps summer time (+3) in the system's zone data; an older ICU table says +2. A moment
// turned into a local day follows the system, as SQLite does.
TEST_F(UtilitiesDatesTest, AMomentBecomesTheLocalDayOfTheSystemsZoneData) {
    testenv::setTimeZone("Africa/Cairo");
    useLocale("en_GB");
    const fnd::Date justAfterMidnight{1721080800.0 + 1800};  // 2024-07-15 22:30 UTC, 01:30 in Cairo on the 16th
    const std::string sqlite =
        value(fnd::format("SELECT date(%f, 'unixepoch', 'localtime');", justAfterMidnight.secondsSince1970));
    EXPECT_EQ(sqlite, "2024-07-16");
    EXPECT_EQ(Utilities::getSQLiteDateFromNSDate(justAfterMidnight), sqlite);
    EXPECT_EQ(Utilities::getLocaleMediumDateFromNSDate(justAfterMidnight), "16 Jul 2024");
    const auto midnight = Utilities::getNSDateFromSQLiteDate("2024-07-16");
    ASSERT_TRUE(midnight);
    // Under an offset of +2 midnight would come out 3600 seconds later than the system's.
    EXPECT_DOUBLE_EQ(midnight->secondsSince1970, testenv::localTime(2024, 7, 16, 0));
    // This midnight is 21:00 UTC on the 15th. Written with +2 it would be 23:00 on the 15th, so
    // reading and writing must use the same zone data.
    EXPECT_EQ(Utilities::getSQLiteDateFromNSDate(*midnight), "2024-07-16");
    testenv::setTimeZone("UTC");
    useLocale("en_US");
}

}  // namespace
