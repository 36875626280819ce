/*
 * Converts a packed calendar day to and from ledger dates, moments and text. Moments pass through
 * the SQLite date text of Utilities in both directions. The shared today begins as an all-zero
 * day, so reInitialize has to run before isToday can match a real one.
 */
#include "Classes/screens/entry/ZelDate.h"

#include "Classes/ledger/core/Utilities.h"

namespace {

ZelDate& todayDate() {
    static ZelDate today;
    return today;
}

}  // namespace

ZelDate ZelDate::dateForDay(unsigned day, unsigned month, unsigned year) {
    ZelDate d;
    // Values are masked, not checked: 15 March 2024 packs as 3 + 240 + 1036288 = 1036531.
    d.bits_ = (month & 0xf) | ((day & 0x1f) << 4) | ((year & 0x7fff) << 9);
    return d;
}

ZelDate ZelDate::fromLedgerDate(LedgerDate date) {
    return dateForDay(static_cast<unsigned>(date.day()), static_cast<unsigned>(date.month()),
                      static_cast<unsigned>(date.year()));
}

ZelDate ZelDate::dateFromNSDate(fnd::Date date) {
    const auto day = LedgerDate::fromText(Utilities::getSQLiteDateFromNSDate(date));
    return day ? fromLedgerDate(*day) : ZelDate{};
}

void ZelDate::reInitialize() {
    const auto day = LedgerDate::today();
    todayDate() = day ? fromLedgerDate(*day) : ZelDate{};
}

ZelDate ZelDate::today() { return todayDate(); }

LedgerDate ZelDate::ledgerDate() const {
    const auto civil =
        LedgerDate::fromCivil(static_cast<int>(year()), static_cast<int>(month()), static_cast<int>(day()));
    // A day that fromCivil refuses becomes 1 January 1970, so callers need no empty case.
    return civil ? *civil : LedgerDate::fromDaysSince1970(0);
}

fnd::Date ZelDate::NSDate() const {
    return Utilities::getNSDateFromSQLiteDate(ledgerDate().text()).value_or(fnd::Date{});
}

bool ZelDate::isToday() const { return *this == todayDate(); }

std::string ZelDate::description() const {
    return std::to_string(month()) + "/" + std::to_string(day()) + "/" + std::to_string(year());
}
