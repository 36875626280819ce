#pragma once
// One cycle of the income and expense forecast: its days, its captions and its totals.
#include <string>
#include <vector>

#include "Classes/ledger/core/Forecast.h"
#include "Platform/foundation/Value.h"

struct ForecastSummary {
    std::string month;   // "LLL yyyy"
    std::string month2;  // "LLL yy", for the chart
    fnd::Date startDate;
    fnd::Date endDate;  // the cycle's last day, included
    double income = 0;
    double expenses = 0;
    double startingBalance = 0;  // carried in from the cycle before while the rolling balance is on

    double balance() const { return startingBalance + income - expenses; }
    bool holds(const Forecast& entry) const;

    // Adds the entries (sorted by date) to the totals of their cycles; with `rolling`, each cycle
    // starts with the closing balance of the one before it, whether it has entries or not.
    static void total(std::vector<ForecastSummary>& cycles, const std::vector<Forecast>& entries, bool rolling);
    // The entries of this cycle, each with the balance after it, starting from startingBalance.
    std::vector<Forecast> entriesWithBalances(const std::vector<Forecast>& entries) const;
};
