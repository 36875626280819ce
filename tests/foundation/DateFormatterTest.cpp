/*
 * Checks dates written and read by locale style, by pattern and in the default year-month-day
 * form. Parsing gives a moment, not a bare day, so the result depends on the process's time zone.
 * Tests that need a certain zone set it first, and those that leave UTC return to it at the end
 * for the tests that follow.
 */
#include <gtest/gtest.h>

#include "Platform/foundation/DateFormatter.h"
#include "support/TestEnv.h"

namespace {

using Style = fnd::DateFormatter::Style;

fnd::DateFormatter make(const std::string& locale, Style style) {
    fnd::DateFormatter f(locale);
    f.setStyle(style);
    return f;
}

TEST(DateFormatter, ShortAndMediumTextsParseBackToTheSameDay) {
    testenv::setTimeZone("America/New_York");
    const char* locales[] = {"en_US", "de_DE", "fr_FR", "ja_JP", "en_GB", "ar_SA"};
    // These include a leap day, a year end whose short text may carry only two digits of the year,
    // and the day New York's clocks go back.
    const char* days[] = {"2024-01-05", "2024-02-29", "1999-12-31", "2026-11-01"};
    // With neither style nor pattern set, a formatter uses the year-month-day form, so this one
    // serves as the neutral reader and writer on both ends of the round trip.
    fnd::DateFormatter sqlite("en_US_POSIX");
    for (const char* locale : locales) {
        for (Style style : {Style::Short, Style::Medium}) {
            const auto f = make(locale, style);
            for (const char* day : days) {
                SCOPED_TRACE(std::string(locale) + (style == Style::Short ? " short " : " medium ") + day);
                const auto date = sqlite.date(day);
                ASSERT_TRUE(date);
                const std::string text = f.string(*date);
                const auto back = f.date(text);
                ASSERT_TRUE(back) << text;
                EXPECT_EQ(sqlite.string(*back), day);
            }
        }
    }
    testenv::setTimeZone("UTC");
}

TEST(DateFormatter, KnownTextsOfMediumAndShortStyles) {
    testenv::setTimeZone("UTC");
    fnd::DateFormatter sqlite("en_US_POSIX");
    const auto day = *sqlite.date("2024-01-05");
    EXPECT_EQ(make("en_US", Style::Medium).string(day), "Jan 5, 2024");
    EXPECT_EQ(make("en_US", Style::Short).string(day), "1/5/24");
    EXPECT_EQ(make("de_DE", Style::Medium).string(day), "05.01.2024");
    EXPECT_EQ(make("ja_JP", Style::Medium).string(day), "2024/01/05");
    EXPECT_EQ(make("fr_FR", Style::Medium).string(day), "5 janv. 2024");
}

TEST(DateFormatter, ParsingIsStrict) {
    fnd::DateFormatter sqlite("en_US_POSIX");
    // February 2024 has 29 days, so the 30th must be refused rather than roll over into March.
    for (const char* bad : {"", "garbage", "2024-13-01", "2024-02-30", "2024-01-05x", "05/01/2024"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(sqlite.date(bad));
    }
}

TEST(DateFormatter, PatternsAndStandAloneMonthNames) {
    testenv::setTimeZone("UTC");
    fnd::DateFormatter f("ru_RU");
    // Read before setPattern, while the formatter still takes the year-month-day form.
    const auto day = *f.date("2024-01-05");
    f.setPattern("d MMMM");
    EXPECT_EQ(f.string(day), "5 января");           // month inside a date
    EXPECT_EQ(f.monthSymbols().front(), "январь");  // stand-alone
    EXPECT_EQ(f.monthSymbols().size(), 12u);
    fnd::DateFormatter en("en_US");
    en.setPattern("LLL yy");
    EXPECT_EQ(en.string(day), "Jan 24");
    en.setPattern("MMMMM");
    EXPECT_EQ(en.string(day), "J");
}

TEST(DateFormatter, AMissingLocalMidnightDoesNotParse) {
    testenv::setTimeZone("America/Sao_Paulo");  // 2018-11-04 began at 01:00
    fnd::DateFormatter f("en_US_POSIX");
    // The text stands for local midnight, which the clocks skipped that day, so there is no moment
    // to answer.
    EXPECT_FALSE(f.date("2018-11-04"));
    EXPECT_TRUE(f.date("2018-11-05"));
    testenv::setTimeZone("UTC");
}

TEST(DateFormatter, GmtKeepsTheCalendarDayOfAGmtMidnight) {
    testenv::setTimeZone("Asia/Tokyo");
    fnd::DateFormatter f("en_US_POSIX");
    f.setTimeZoneGMT();
    const auto day = f.date("2024-03-10");
    ASSERT_TRUE(day);
    // This is midnight GMT; midnight in Tokyo would be nine hours, or 32400 seconds, less.
    EXPECT_DOUBLE_EQ(day->secondsSince1970, 1710028800.0);
    EXPECT_EQ(f.string(*day), "2024-03-10");
    testenv::setTimeZone("UTC");
}

}  // namespace
