#pragma once
// The projection behind both forecasts (income and expenses of the household, the balance of one
// account): monthly cycles from today, what the ledger records for them and the future occurrences
// of the recurring definitions, as Forecast lines sorted by date. Everything is computed from the
// ledger and the day passed in as today; nothing is written.
//
// A recurring definition is projected on the dates of its schedule (RecurringSchedule, the same
// dates the daily generation writes): the occurrences after today through the last day of the last
// cycle (that day counts, as it does for what the ledger records), and not after its end date. One
// whose next date is today or past is still projected, from the first occurrence after today: those
// up to today are the generation's to record. A recurring bill adds each bill one period ahead, so
// the bill due on its next date already stands in the ledger and its projection starts one step
// later. A definition with an unknown frequency code or step index is skipped.
#include <optional>
#include <string>
#include <vector>

#include "Classes/ledger/core/Forecast.h"
#include "Classes/ledger/core/HomeTotal.h"
#include "Classes/ledger/core/LedgerDate.h"

class ForecastProjection {
public:
    // ---- Cycles ----
    // One monthly cycle, both days included, and the month it is named after, counted from today's
    // month (a cycle starting after the 15th is named after the month that follows its start).
    struct Cycle {
        LedgerDate start;
        LedgerDate end;
        int captionMonth = 0;
    };
    // The length a Settings option index names in `lengths`; an empty or unknown index reads as 0.
    static int cycleCount(const std::string& storedIndex, const std::vector<int>& lengths);
    // `count` cycles starting on day `cycleStartDay` (1 to 28), the first the one that holds today.
    static std::vector<Cycle> cycles(LedgerDate today, int cycleStartDay, int count);

    // ---- Recurring definitions ----
    struct Recurring {
        int frequency = 0;
        int modulus = 0;
        std::string startDate;
        std::string nextGenDate;
        std::string endDate;     // "" without an end
        bool billAhead = false;  // a recurring bill: the bill of its next date is in the ledger
    };
    // The frequency code and modulus name a step of the table.
    static bool isValidStep(int frequency, int modulus);
    // The dates the definition is projected on, after today through `horizon`, in order.
    static std::vector<LedgerDate> occurrences(const Recurring& definition, LedgerDate today, LedgerDate horizon);

    // ---- The forecasts ----
    // The codes whose amount leaves the household or the account.
    static bool isOutgoing(const std::string& type);
    // Recorded expenses ("E"), unpaid bills to payees ("B") and income ("I") from the first cycle's
    // start through the last one's end, and the projected recurring expenses ("RE"), income ("RI")
    // and bills ("RB"), in the home currency, sorted by date. A bill is counted at the stored rate of its
    // currency; one without a rate is left out, into `leftOut` when given.
    static std::vector<Forecast> incomeAndExpenses(LedgerDate today, const std::vector<Cycle>& cycles,
                                                   HomeTotal* leftOut = nullptr);
    // The future movements of one account through the last cycle's end, in its currency, each with
    // the balance after it, and a month-end line ("M") closing each cycle, sorted by date (lines of
    // one day in the order they were collected, so a cycle's month-end line follows its day's
    // movements). The balance starts at `startingBalance`. A bill moves the account by its amount in
    // the account's currency at the stored rates; one without a rate into it is left out, into `leftOut`
    // when given.
    static std::vector<Forecast> accountMovements(int accountKey, LedgerDate today, const std::vector<Cycle>& cycles,
                                                  double startingBalance, HomeTotal* leftOut = nullptr);
    // Sets each line's balance: `start` lowered or raised by every line up to it.
    static void runningBalances(std::vector<Forecast>& lines, double start);
};
