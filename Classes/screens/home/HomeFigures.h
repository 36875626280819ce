#pragma once
// What the phone and the tablet home screens show alike: the budget figure with its second line,
// the gauge's headline, the bills' second line, the trend chart's rows, and the Family Sync status.
// Everything is read afresh from the caches and tables at each call.
#include <functional>
#include <string>

#include "Platform/ui/Geometry.h"

class HomeFigures {
public:
    // Settings.showMonthlyBudgetView reads "Y" (a failed read does not).
    static bool showsMonthlyBudgetView();

    struct BudgetFigure {
        double amount = 0;
        std::string secondLine;  // localised "Monthly" or "Current Cycle"
    };
    // The budget of the current monthly cycle with its rollover (monthly budget view), else the
    // current budget cycle's total; a figure of exactly 0 gives way to an initial budget above 0.
    // The figure's text is stored in the watch context as "budget" and sent.
    static BudgetFigure budget();

    struct Gauge {
        std::string amountText;
        double fraction = 0;
        std::string availCaption;     // "Available" or "Balance", not localised
        std::string progressCaption;  // "Expense as % of Budget" or "Expense as % of Income"
    };
    static Gauge gauge();

    // Paid plus unpaid bills of this month, and the second line: "Unpaid" and the unpaid amount
    // while there is any, then what the total leaves out for want of an exchange rate; else empty.
    static double billsTotal();
    static std::string billsLine();
    // The accounts' second line: what their total leaves out for want of an exchange rate, or empty.
    static std::string accountsLine();

    // The budget of the cycle from `start` to `end` ("yyyy-MM-dd", both included) with the rollover
    // carried into the periods that start on its first day: what the Budget figure shows for the
    // current monthly cycle, and what a trend chart plots for each of its cycles.
    static double cycleBudget(const std::string& start, const std::string& end);
    // One point of a trend chart, as the templates take it (the caption escaped for a script string).
    static std::string trendRow(const std::string& caption, double budget, double expense, double income);
    // The value of a sum query; an empty or failed sum is 0.
    static double sum(const std::string& sql, const std::string& errorMsg);

    // Family Sync: SyncInfo.inAGroup reads "Y"; the line "Last sync: <time>", or why sync has
    // stopped or has been failing for a while.
    static bool isInAGroup();
    static std::string lastSyncText();
    // Runs `show` for `observer` at once after every sync, and whenever a failure or stop of sync is
    // shown, changes or ends (once for each observer: a second call replaces the first).
    static void followSync(const void* observer, const std::function<void()>& show);
    // The width a caption of the Family Sync area takes on one line in `font` (Label::sizeToFit).
    static double captionWidth(const std::string& text, const ui::Font& font);
};
