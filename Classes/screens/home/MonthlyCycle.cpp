/*
 * Turns a month offset and a start day into SQLite date expressions, which startDate and endDate
 * have SQLite evaluate to text.
 */
#include "Classes/screens/home/MonthlyCycle.h"

#include "Classes/ledger/core/Utilities.h"

fnd::SqlFragment MonthlyCycle::startSql(int month, int startDay) {
    return fnd::sqlFragment("date('now', 'localtime', 'start of month', '%d months', '%d days')",
                            startMonth(month, startDay), startDay - 1);
}

fnd::SqlFragment MonthlyCycle::endSql(int month, int startDay) {
    // Modifiers apply left to right: with month 0 and start day 20 in March, the start is 20
    // February, and adding a month less a day gives 19 March.
    return fnd::sqlFragment("date('now', 'localtime', 'start of month', '%d months', '%d days', '+1 months', '-1 day')",
                            startMonth(month, startDay), startDay - 1);
}

std::string MonthlyCycle::startDate(int month, int startDay) {
    return Utilities::getSingleValueFromSql(fnd::sql("SELECT %@;", startSql(month, startDay)),
                                            "Couldn't get start date");
}

std::string MonthlyCycle::endDate(int month, int startDay) {
    return Utilities::getSingleValueFromSql(fnd::sql("SELECT %@;", endSql(month, startDay)), "Couldn't get end date");
}
