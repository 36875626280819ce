/*
 * Spreads date-sorted forecast entries over consecutive cycles and lists one cycle's entries with
 * running balances. total must run before entriesWithBalances, which starts from the
 * startingBalance that total sets.
 */
#include "Classes/screens/home/ForecastSummary.h"

#include "Classes/screens/home/ForecastProjection.h"

namespace {

double signedAmount(const Forecast& entry) {
    return ForecastProjection::isOutgoing(entry.type) ? -entry.amount : entry.amount;
}

}  // namespace

bool ForecastSummary::holds(const Forecast& entry) const {
    // Instants are compared, so endDate must not be earlier than the instant an entry of that last
    // day carries.
    const double day = entry.datedate.secondsSince1970;
    return day >= startDate.secondsSince1970 && day <= endDate.secondsSince1970;
}

void ForecastSummary::total(std::vector<ForecastSummary>& cycles, const std::vector<Forecast>& entries, bool rolling) {
    if (cycles.empty()) return;
    std::size_t current = 0;
    // Only starting balances are reset; income and expenses are added to, so they must be zero on
    // entry.
    cycles[0].startingBalance = 0;
    const auto closeCurrent = [&] {
        // When rolling, a cycle with income 100 and expenses 60 passes on 40, and an empty cycle
        // after it passes on the same 40.
        const double closing = cycles[current].balance();
        if (++current < cycles.size()) cycles[current].startingBalance = rolling ? closing : 0;
    };
    for (const Forecast& entry : entries) {
        const double day = entry.datedate.secondsSince1970;
        if (day < cycles[current].startDate.secondsSince1970) continue;
        while (current < cycles.size() && day > cycles[current].endDate.secondsSince1970) closeCurrent();
        if (current == cycles.size()) break;
        if (ForecastProjection::isOutgoing(entry.type))
            cycles[current].expenses += entry.amount;
        else
            cycles[current].income += entry.amount;
    }
    while (current < cycles.size()) closeCurrent();
}

std::vector<Forecast> ForecastSummary::entriesWithBalances(const std::vector<Forecast>& entries) const {
    std::vector<Forecast> list;
    double running = startingBalance;
    for (const Forecast& entry : entries) {
        // Relies on the date order: nothing after this entry can belong to the cycle.
        if (entry.datedate.secondsSince1970 > endDate.secondsSince1970) break;
        if (!holds(entry)) continue;
        running += signedAmount(entry);
        list.push_back(entry);
        list.back().balance = running;
    }
    return list;
}
