/*
 * Turns the ledger's budget settings, overrides and expenses into the figures of a subcategory's
 * current period, which are then added up per category and across categories. Results sit in two
 * process-wide maps, and building a category fetches its subcategories, so it fills both. Entries
 * stay until erased, so a change to the rows behind them has to be followed by an invalidation.
 * The home headline takes the first usable source among budget, initial budget and income, and
 * goes to the caller and the watch context alike.
 */
#include "Classes/ledger/core/BudgetAmountCache.h"

#include <cmath>
#include <map>
#include <optional>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/BudgetCalc.h"
#include "Classes/ledger/core/HomeViewCache.h"
#include "Classes/ledger/core/Money.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/core/WatchDataProvider.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"

namespace {

// Created on first use and shared by every caller; there is no lock around it.
std::map<int, SubCategoryBudget>& subCategoryCache() {
    static std::map<int, SubCategoryBudget> cache;
    return cache;
}

std::map<int, CategoryBudget>& categoryCache() {
    static std::map<int, CategoryBudget> cache;
    return cache;
}

// An amount the ledger holds as text, in the home currency as it is shown; zero for no number.
Money storedHomeAmount(const std::string& text) { return Money::fromStoredTextOrZero(text, ""); }

// The subcategory's expense budget setting; all zero and empty without one.
struct ExpenseBudgetSetting {
    Money amount = Money::zero("");
    int cycle = 0;
    std::string startDate;
    Money rolloverBalance = Money::zero("");
    int modulus = 0;
    std::string scheduleStart;
};

ExpenseBudgetSetting expenseBudgetSetting(int subCatKey) {
    fnd::SqlStatement row(Utilities::theDateBase(),
                          fnd::sql("SELECT amount, cycle, startDate, rolloverBalance, modulus, scheduleStart FROM "
                                   "BudgetSettings WHERE budgetType = 'E' and subCatKey = %d;",
                                   subCatKey));
    if (!row.step()) return {};
    // Filled by position: the SELECT's columns, the indexes here and the struct's members must
    // keep the same order.
    return {storedHomeAmount(row.columnText(0)), fnd::intFromText(row.columnText(1)), row.columnText(2),
            storedHomeAmount(row.columnText(3)), fnd::intFromText(row.columnText(4)), row.columnText(5)};
}

// The override stored for exactly the period from `start` to the day before `next`, if any.
std::optional<Money> overrideAmount(int subCatKey, const std::string& start, const std::string& next) {
    // `next` is the first day after the period while endDate is the last day in it, hence the '-1
    // day': a period from 1 March with `next` 1 April matches only an override of 1 to 31 March.
    // One covering part of the period is not picked up.
    fnd::SqlStatement row(Utilities::theDateBase(),
                          fnd::sql("SELECT key, amount from BudgetFuture WHERE subCatKey=%d and startDate = "
                                   "date(%@) and endDate = date(%@, '-1 day');",
                                   subCatKey, start, next));
    if (!row.step() || fnd::intFromText(row.columnText(0)) <= 0) return std::nullopt;
    return storedHomeAmount(row.columnText(1));
}

// A home figure as it is shown.
Money shown(double amount) { return Money::fromStored(amount, ""); }

// The setting gives the period's start and cycle, BudgetCalc gives the start of the following
// period, and those two dates select both the override and the expenses.
SubCategoryBudget computeSubCategoryBudget(int subCatKey) {
    SubCategoryBudget budget;
    budget.key = subCatKey;
    budget.catKey = fnd::intFromText(
        Utilities::getSingleValueFromSql(fnd::sql("SELECT catKey FROM SubCategory WHERE key = %d;", subCatKey), ""));
    const ExpenseBudgetSetting setting = expenseBudgetSetting(subCatKey);
    budget.budgetCycle = setting.cycle;
    budget.startDate = setting.startDate;
    // Without a stored start the period begins on the first of this month. Without any setting the
    // cycle is 0, one month, so on 17 May the expenses of 1 to 31 May are still counted against a
    // budget of zero.
    if (budget.startDate.empty())
        budget.startDate = Utilities::getSingleValueFromSql("SELECT date('now', 'localtime', 'start of month');",
                                                            "Couldn't make startDate");

    const auto next =
        BudgetCalc::nextPeriodStart({budget.startDate, budget.budgetCycle, setting.modulus, setting.scheduleStart});
    // An override replaces the amount but not the rollover. An override of zero counts too,
    // because value_or asks whether one exists, not how large it is.
    const Money amount = overrideAmount(subCatKey, budget.startDate, next).value_or(setting.amount);
    // The end is exclusive, so an expense dated on `next` belongs to the following period and is
    // not counted twice.
    const Money spent = storedHomeAmount(Utilities::getSingleValueFromSql(
        fnd::sql("SELECT sum(amount) FROM Expense WHERE isDetailEntry = 'Y' and subCatKey = %d and date >= "
                 "date(%@) and date < date(%@);",
                 subCatKey, budget.startDate, next),
        "Couldn't get expense total for rollover calculation"));
    // Each figure as it is shown, and what is left of them: the row's Available is its Budget less
    // its Spent to the smallest unit.
    budget.budgetAmount = amount.value();
    budget.rolloverBalance = setting.rolloverBalance.value();
    budget.expenseAmount = spent.value();
    // Rollover 20, budget 100 and spent 45.50 leave 74.50. budgetAmount itself stays at 100,
    // without the rollover.
    budget.availableAmount = (setting.rolloverBalance + amount - spent).value();
    return budget;
}

CategoryBudget computeCategoryBudget(int catKey) {
    CategoryBudget budget;
    budget.key = catKey;
    // -1 stands for "no single cycle": it is the result for a category without subcategories and
    // for one whose subcategories differ.
    budget.budgetCycle = -1;
    bool cyclesDiffer = false;
    // Sums of the subcategories' figures as shown, in units: the category's add up as theirs do.
    Money budgeted = Money::zero(""), spent = Money::zero(""), available = Money::zero("");
    const auto keys =
        Utilities::getMultiValuesFromSql(fnd::sql("SELECT key FROM SubCategory WHERE catKey=%d;", catKey), "");
    for (const auto& key : keys) {
        const auto sub = BudgetAmountCache::fetchSubCategoryBudget(fnd::intFromText(key));
        // Unlike a subcategory's, a category's budget includes the rollover, so that budget less
        // spent equals available: 100 budget, 20 rollover and 45 spent add 120, 45 and 75.
        budgeted += shown(sub.budgetAmount) + shown(sub.rolloverBalance);
        spent += shown(sub.expenseAmount);
        available += shown(sub.availableAmount);
        if (budget.budgetCycle == -1) budget.budgetCycle = sub.budgetCycle;
        // The mismatch is only noted here. Resetting to -1 inside the loop would let the next
        // subcategory set the cycle again: 0, 1, 1 would end as 1 instead of -1.
        if (sub.budgetCycle != budget.budgetCycle) cyclesDiffer = true;
    }
    if (cyclesDiffer) budget.budgetCycle = -1;
    budget.budgetAmount = budgeted.value();
    budget.expenseAmount = spent.value();
    budget.availableAmount = available.value();
    return budget;
}

template <typename Field>
double sumOverCategories(Field field) {
    // Only the list of keys is queried on each call; the categories come from the cache once they
    // are in it.
    Money sum = Money::zero("");
    for (const auto& key : Utilities::getMultiValuesFromSql("SELECT key FROM Category;", ""))
        sum += shown(field(BudgetAmountCache::fetchCategoryBudget(fnd::intFromText(key))));
    return sum.value();
}

// What is left of `budget` once `spent`, each rounded to the home currency as the home screen shows
// them: the three figures it shows agree to the smallest unit.
double leftOf(double budget, double spent) { return (shown(budget) - shown(spent)).value(); }

// `fraction` is the share spent, not the share left, and can exceed 1. setAvail is set for the
// monthly view and the initial budget, setBalance for income; both stay false for the
// current-period totals and when there is no source.
struct Headline {
    double amount = 0;
    double fraction = 0;
    bool setAvail = false;
    bool setBalance = false;
};

// What is left of the monthly-view budget of the cycle (with the rollover into it), if there is one.
std::optional<Headline> monthlyViewHeadline(const HomeViewCache::MonthlyCycle& cycle, double spending) {
    // The cycle supplies its bounds as SQL expressions; running them yields the date texts that
    // BudgetCalc takes.
    const auto first = Utilities::getSingleValueFromSql(fnd::sql("SELECT %@;", cycle.firstDaySql()), "");
    const auto last = Utilities::getSingleValueFromSql(fnd::sql("SELECT %@;", cycle.lastDaySql()), "");
    // The rollover is looked up by exact start date, so a subcategory adds one only if a period of
    // its own starts on the cycle's first day.
    const double budget = BudgetCalc::getTotalBudgetFrom(first, last) + BudgetCalc::getTotalRolloverFrom(first);
    // Also keeps the division below from having a zero divisor.
    if (budget <= 0) return std::nullopt;
    return Headline{leftOf(budget, spending), spending / budget, true, false};
}

std::optional<Headline> currentPeriodHeadline() {
    // Adds up each subcategory's own current period, whatever its length, with rollovers included.
    const double total = BudgetAmountCache::getTotalBudgetAmount();
    if (total <= 0) return std::nullopt;
    const double available = BudgetAmountCache::getAvailableAmount();
    // Spending is derived from the two totals: 500 budgeted and 380 available mean 120 spent, a
    // fraction of 0.24.
    return Headline{leftOf(total, total - available), (total - available) / total, false, false};
}

Headline headlineFor(const HomeViewCache::MonthlyCycle& cycle) {
    std::optional<double> spending;
    // Queries the cycle's expenses on first use and remembers them, so they are read at most once,
    // and not at all when the current-period totals supply the headline.
    const auto cycleSpending = [&] {
        if (!spending) spending = HomeViewCache::expensesOfCycle(cycle);
        return *spending;
    };
    const bool monthlyView = Utilities::getSingleValueFromSql("SELECT showMonthlyBudgetView FROM Settings;", "") == "Y";
    // The two views do not back each other up: a monthly view without a budget goes on to the
    // initial budget and then to income, not to the current-period totals.
    const auto budgeted = monthlyView ? monthlyViewHeadline(cycle, cycleSpending()) : currentPeriodHeadline();
    if (budgeted) return *budgeted;
    if (const double initial = BVAppSettings::getInitialBudget(); initial > 0)
        return Headline{leftOf(initial, cycleSpending()), cycleSpending() / initial, true, false};
    if (const double income = HomeViewCache::incomeOfCycle(cycle); income > 0)
        return Headline{leftOf(income, cycleSpending()), cycleSpending() / income, false, true};
    return Headline{};
}

// A cycle starting on day 15 or earlier is named after the month it starts in, a later one after
// the following month.
int displayMonthOffset(int cycleStart, int today) {
    // With a start on day 10, the 5th still belongs to last month's cycle (-1) and the 10th to
    // this month's (0). With a start on day 25, the 20th gives 0 and the 25th gives 1.
    if (cycleStart <= 15) return today < cycleStart ? -1 : 0;
    return today >= cycleStart ? 1 : 0;
}

std::string percentText(double fraction) {
    if (fraction > 1) return "100%+";
    // Cut off rather than rounded, so 0.999 shows as 99% and 100% appears only once everything is
    // spent.
    return fnd::format("%d%%", static_cast<int>(std::trunc(fraction * 100)));
}

}  // namespace

// Returns a copy of the entry, computing it on a miss. A subcategory without a budget setting is
// cached as well, and an entry is not checked against today's date when it is read.
SubCategoryBudget BudgetAmountCache::fetchSubCategoryBudget(int subCatKey) {
    auto& cache = subCategoryCache();
    if (const auto it = cache.find(subCatKey); it != cache.end()) return it->second;
    return cache[subCatKey] = computeSubCategoryBudget(subCatKey);
}

// This getter and those below go through the fetch, so the first one called for a key computes all
// of its figures and the others read the same entry.
double BudgetAmountCache::getSubCatBudgetAmount(int subCatKey) {
    return fetchSubCategoryBudget(subCatKey).budgetAmount;
}
int BudgetAmountCache::getSubCatBudgetCycle(int subCatKey) { return fetchSubCategoryBudget(subCatKey).budgetCycle; }
double BudgetAmountCache::getSubCatExpenseAmount(int subCatKey) {
    return fetchSubCategoryBudget(subCatKey).expenseAmount;
}
double BudgetAmountCache::getSubCatRolloverBalance(int subCatKey) {
    return fetchSubCategoryBudget(subCatKey).rolloverBalance;
}
double BudgetAmountCache::getSubCatAvailableAmount(int subCatKey) {
    return fetchSubCategoryBudget(subCatKey).availableAmount;
}
std::string BudgetAmountCache::getSubCatStartDate(int subCatKey) { return fetchSubCategoryBudget(subCatKey).startDate; }

// The entry is a snapshot of sums: erasing a subcategory alone would leave its old figures in
// here.
CategoryBudget BudgetAmountCache::fetchCategoryBudget(int catKey) {
    auto& cache = categoryCache();
    if (const auto it = cache.find(catKey); it != cache.end()) return it->second;
    return cache[catKey] = computeCategoryBudget(catKey);
}

double BudgetAmountCache::getCatBudgetAmount(int catKey) { return fetchCategoryBudget(catKey).budgetAmount; }
double BudgetAmountCache::getCatExpenseAmount(int catKey) { return fetchCategoryBudget(catKey).expenseAmount; }
double BudgetAmountCache::getCatAvailableAmount(int catKey) { return fetchCategoryBudget(catKey).availableAmount; }
int BudgetAmountCache::getCatBudgetCycle(int catKey) { return fetchCategoryBudget(catKey).budgetCycle; }

// Includes the rollovers, as the category budgets do.
double BudgetAmountCache::getTotalBudgetAmount() {
    return sumOverCategories([](const CategoryBudget& c) { return c.budgetAmount; });
}

double BudgetAmountCache::getAvailableAmount() {
    return sumOverCategories([](const CategoryBudget& c) { return c.availableAmount; });
}

// Erases only the category it is given; after a move between categories, use the overload that
// finds both.
void BudgetAmountCache::invalidateSubCategory(int subCatKey, int withCatKey) {
    subCategoryCache().erase(subCatKey);
    categoryCache().erase(withCatKey);
}

void BudgetAmountCache::invalidateSubCategory(int subCatKey) {
    // The category the cached figures were added into, and the one the subcategory belongs to now
    // (they differ after a move).
    if (const auto cached = subCategoryCache().find(subCatKey); cached != subCategoryCache().end())
        categoryCache().erase(cached->second.catKey);
    invalidateSubCategory(subCatKey, fnd::intFromText(Utilities::getSingleValueFromSql(
                                         fnd::sql("SELECT catKey FROM SubCategory WHERE key = %d;", subCatKey), "")));
}

// BudgetCalc keeps its own range totals and rollover memo, which the monthly-view headline reads;
// they are emptied by BudgetCalc::clearCache, not here.
void BudgetAmountCache::invalidateAll() {
    subCategoryCache().clear();
    categoryCache().clear();
}

void BudgetAmountCache::getBudgetDisplayAmounts(double& amount, double& availPercent, int& displayMonth, bool& setAvail,
                                                bool& setBalance) {
    // Read once, so that the amounts and the month name describe the same cycle.
    const auto cycle = HomeViewCache::currentMonthlyCycle();
    const Headline headline = headlineFor(cycle);
    amount = headline.amount;
    availPercent = headline.fraction;
    setAvail = headline.setAvail;
    setBalance = headline.setBalance;
    displayMonth = displayMonthOffset(cycle.cycleStartDay, cycle.today);

    auto& watch = WatchDataProvider::defaultProvider();
    // The watch gets finished texts, made from the values just assigned to the output parameters,
    // so those assignments must come first.
    watch.updateInfo(Utilities::getMonthAsLLLLYYYY(displayMonth), "month");
    watch.updateInfo(BVAppSettings::getPrintStringForAmount(amount), "available");
    watch.updateInfo(percentText(availPercent), "availablePercent");
    // Only setBalance decides the captions; when there is no source at all, the watch shows the
    // budget wording.
    watch.updateInfo(L(setBalance ? "Balance" : "Available"), "availableCaption");
    watch.updateInfo(L(setBalance ? "% of Income" : "% of Budget"), "availablePercentCaption");
}
