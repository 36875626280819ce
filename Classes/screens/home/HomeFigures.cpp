/*
 * Turns values from the caches, settings, sync state and SQL queries into amounts and finished
 * texts for the home screens. The class keeps no state of its own, so a figure changes only when
 * its source does. The monthly budget figure and the public cycleBudget run through the same sum,
 * which keeps the two in agreement for the same dates. Apart from reading, budget also passes its
 * text on to the watch, and followSync registers a callback with the notification center.
 */
#include "Classes/screens/home/HomeFigures.h"

#include "Classes/ledger/core/AccountBalanceCache.h"
#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/BudgetAmountCache.h"
#include "Classes/ledger/core/BudgetCalc.h"
#include "Classes/ledger/core/HomeViewCache.h"
#include "Classes/ledger/core/Money.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/core/WatchDataProvider.h"
#include "Classes/ledger/sync/SyncStatus.h"
#include "Classes/screens/home/ChartPage.h"
#include "Platform/foundation/DateFormatter.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/HtmlEscape.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/NotificationCenter.h"
#include "Platform/foundation/Sql.h"
#include "Platform/ui/Label.h"

namespace {

// The database evaluates the expression, so a cycle bound that exists only as SQL comes back as
// plain text that cycleBudget can take.
std::string dateOf(const fnd::SqlFragment& expression) {
    return Utilities::getSingleValueFromSql(fnd::sql("SELECT %@;", expression), "Couldn't get start date");
}

double budgetOfCurrentMonthlyCycle() {
    const auto cycle = HomeViewCache::currentMonthlyCycle();
    const std::string start = dateOf(cycle.firstDaySql());
    return HomeFigures::cycleBudget(start, dateOf(cycle.lastDaySql()));
}

// A stored "yyyy-MM-dd HH:mm:ss" as "MMM dd, hh:mm:ss a", the same wall-clock time.
std::string syncTimeCaption(const std::string& stamp) {
    // A stamp that is empty reads "Never"; one that does not parse is shown as stored. With an
    // English locale, "2024-03-05 14:07:09" becomes "Mar 05, 02:07:09 PM".
    if (stamp.empty()) return L("Never");
    // The fixed POSIX locale keeps parsing independent of the device's language and its 12- or
    // 24-hour setting.
    fnd::DateFormatter stored("en_US_POSIX");
    stored.setPattern("yyyy-MM-dd HH:mm:ss");
    stored.setTimeZoneGMT();
    const auto moment = stored.date(stamp);
    if (!moment) return stamp;
    fnd::DateFormatter shown(fnd::Localize::deviceLocale());
    shown.setPattern("MMM dd, hh:mm:ss a");
    // Has to be the same zone as the one used for parsing: the two then cancel out, while a local
    // zone here would shift the displayed hour.
    shown.setTimeZoneGMT();
    return shown.string(*moment);
}

}  // namespace

bool HomeFigures::showsMonthlyBudgetView() {
    return Utilities::getSingleValueFromSql("SELECT showMonthlyBudgetView FROM Settings;",
                                            "Couldn't get showMonthlyView") == "Y";
}

HomeFigures::BudgetFigure HomeFigures::budget() {
    BudgetFigure figure;
    if (showsMonthlyBudgetView()) {
        figure.amount = budgetOfCurrentMonthlyCycle();
        figure.secondLine = L("Monthly");
    } else {
        figure.amount = BudgetAmountCache::getTotalBudgetAmount();
        figure.secondLine = L("Current Cycle");
    }
    // Only an exact 0 is replaced, so a negative budget stays as it is, and an initial budget of 0
    // or less leaves the figure at 0.
    if (figure.amount == 0) {
        const double initial = BVAppSettings::getInitialBudget();
        if (initial > 0) figure.amount = initial;
    }
    // Comes after the fallback, so that the watch gets the same amount as the caller.
    WatchDataProvider::defaultProvider().updateInfoAndSend(BVAppSettings::getPrintStringForAmount(figure.amount),
                                                           "budget");
    return figure;
}

HomeFigures::Gauge HomeFigures::gauge() {
    double amount = 0, fraction = 0;
    int displayMonth = 0;
    bool available = false, balance = false;
    BudgetAmountCache::getBudgetDisplayAmounts(amount, fraction, displayMonth, available, balance);
    Gauge g;
    g.amountText = BVAppSettings::getPrintStringForAmount(amount);
    g.fraction = fraction;
    // One flag picks both captions, so "Balance" always goes with the income percentage and
    // "Available" with the budget percentage.
    g.availCaption = balance ? "Balance" : "Available";
    g.progressCaption = balance ? "Expense as % of Income" : "Expense as % of Budget";
    return g;
}

double HomeFigures::billsTotal() { return HomeViewCache::getBillHomeTotal().value(); }

std::string HomeFigures::billsLine() {
    const double unpaid = HomeViewCache::getUnpaidBillTotal();
    const std::string unpaidText =
        unpaid <= 0 ? "" : fnd::format("%@ %@", L("Unpaid"), BVAppSettings::getPrintStringForAmount(unpaid));
    const std::string leftOut = HomeViewCache::getBillHomeTotal().leftOutLine();
    // If either part is empty, joining them gives the other part alone, or an empty line when both
    // are; the dot appears only between two real texts.
    return unpaidText.empty() || leftOut.empty() ? unpaidText + leftOut : unpaidText + " · " + leftOut;
}

std::string HomeFigures::accountsLine() { return AccountBalanceCache::getAccountHomeTotal().leftOutLine(); }

// The total needs both dates, the rollover only the first day. Both are added as Money, and the
// sum becomes a double only at the end.
double HomeFigures::cycleBudget(const std::string& start, const std::string& end) {
    return (Money::fromStored(BudgetCalc::getTotalBudgetFrom(start, end), "") +
            Money::fromStored(BudgetCalc::getTotalRolloverFrom(start), ""))
        .value();
}

// The caption stands inside quotes in the script and so needs escaping; the three amounts stand
// there bare and go through ChartPage::number. The comma at the end lets rows be strung together
// without a separator.
std::string HomeFigures::trendRow(const std::string& caption, double budget, double expense, double income) {
    return fnd::format("{ month: \"%@\", budget: %@, expense: %@, income: %@ },",
                       fnd::HtmlEscape::scriptString(caption), ChartPage::number(budget), ChartPage::number(expense),
                       ChartPage::number(income));
}

double HomeFigures::sum(const std::string& sql, const std::string& errorMsg) {
    return fnd::numberFromText(Utilities::getSingleValueFromSql(sql, errorMsg));
}

bool HomeFigures::isInAGroup() {
    return Utilities::getSingleValueFromSql("SELECT inAGroup FROM SyncInfo;", "Couldn't get inAGroup Info") == "Y";
}

// The order is a ranking: a stop hides a failure, and either one hides the time of the last sync.
std::string HomeFigures::lastSyncText() {
    if (const auto stop = SyncStatus::stopped()) return SyncStatus::stoppedShortLine(*stop);
    if (const auto failure = SyncStatus::shownFailure()) return SyncStatus::shortLine(*failure);
    return fnd::format("%@: %@", L("Last sync"), syncTimeCaption(SyncStatus::lastSync()));
}

void HomeFigures::followSync(const void* observer, const std::function<void()>& show) {
    for (const char* news : {SyncStatus::kChanged, SyncStatus::kSynced}) {
        // Removing first is what makes a repeated call replace the earlier callback instead of
        // adding another. It is done by name, for these two notifications only.
        fnd::NotificationCenter::defaultCenter().removeObserver(observer, news);
        fnd::NotificationCenter::defaultCenter().addObserver(observer, news, show);
    }
}

// Measures with a temporary label that joins no view. The font has to be set before sizeToFit,
// because the size depends on it.
double HomeFigures::captionWidth(const std::string& text, const ui::Font& font) {
    ui::Label caption(ui::Rect{}, text);
    caption.setFont(font);
    caption.sizeToFit();
    return caption.frame().width;
}
