#pragma once
// One calendar day of the month calendar, packed into one 32-bit field (month in the lowest 4
// bits, day in the next 5, year in the next 15). "Today" is the day of the last reInitialize: it
// does not move at midnight by itself, so a calendar left open past midnight keeps its old today
// until its owner fixes it anew.
#include <cstdint>
#include <optional>
#include <string>

#include "Classes/ledger/core/LedgerDate.h"
#include "Platform/foundation/Value.h"

class ZelDate {
public:
    ZelDate() = default;
    static ZelDate dateForDay(unsigned day, unsigned month, unsigned year);
    static ZelDate fromLedgerDate(LedgerDate date);
    // The local calendar day of a moment.
    static ZelDate dateFromNSDate(fnd::Date date);
    // Fixes "today" from the clock.
    static void reInitialize();
    static ZelDate today();

    unsigned day() const { return (bits_ >> 4) & 0x1f; }
    unsigned month() const { return bits_ & 0xf; }
    unsigned year() const { return (bits_ >> 9) & 0x7fff; }
    // The day at local midnight.
    fnd::Date NSDate() const;
    LedgerDate ledgerDate() const;
    bool isToday() const;
    // Negative, 0 or positive as this day lies before, on or after `other`.
    int compare(const ZelDate& other) const { return ordinal() - other.ordinal(); }
    bool operator==(const ZelDate& other) const { return bits_ == other.bits_; }
    unsigned hash() const { return day(); }
    // "month/day/year".
    std::string description() const;

private:
    int ordinal() const { return static_cast<int>(year() * 10000 + month() * 100 + day()); }
    std::uint32_t bits_ = 0;
};
