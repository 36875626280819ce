#pragma once
// A calendar day of the ledger, as every table stores it: "yyyy-MM-dd". The text is read and
// written in ASCII digits whatever the locale; days are counted whole, so a daylight-saving change
// never makes a day 23 or 25 hours; a month step lands on the last day of the intended month when
// the day does not exist there (31 January + 1 month = 28 or 29 February).
#include <compare>
#include <optional>
#include <string>
#include <string_view>

class LedgerDate {
public:
    // The day a "yyyy-MM-dd" text names; nothing for any other text or a day that does not exist.
    static std::optional<LedgerDate> fromText(std::string_view text);
    static std::optional<LedgerDate> fromCivil(int year, int month, int day);
    // Today, as SQLite reads the local date from the one clock and the system's zone data.
    static std::optional<LedgerDate> today();

    std::string text() const;
    int year() const;
    int month() const;
    int day() const;

    LedgerDate plusDays(int days) const { return LedgerDate(dayNumber_ + days); }
    LedgerDate plusMonths(int months) const;
    LedgerDate plusYears(int years) const { return plusMonths(12 * years); }
    // Whole days from this day to `other`, negative when it lies before.
    int daysUntil(LedgerDate other) const { return other.dayNumber_ - dayNumber_; }
    // Whole months from this day to `later`, as plusMonths steps them, and the days left over.
    struct MonthsAndDays {
        int months = 0;
        int days = 0;
    };
    MonthsAndDays monthsAndDaysUntil(LedgerDate later) const;

    static int daysInMonth(int year, int month);

    // Days since 1970-01-01, and back.
    int daysSince1970() const { return dayNumber_; }
    static LedgerDate fromDaysSince1970(int days) { return LedgerDate(days); }

    auto operator<=>(const LedgerDate&) const = default;

private:
    explicit LedgerDate(int dayNumber) : dayNumber_(dayNumber) {}
    int dayNumber_ = 0;  // days since 1970-01-01
};
