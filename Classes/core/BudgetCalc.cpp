/*
 * Works out how much budget and rollover a subcategory, a category, an expense type or the whole
 * ledger has for given dates. getBudget is the core: it adds the closed periods in BudgetHistory
 * to the current setting in BudgetSettings and its overrides in BudgetFuture, and the sums call it
 * once per subcategory. Dates arrive as yyyy-MM-dd texts and are handled as whole day numbers,
 * both ends of a range included. Budgets and the total rollover stay in process-wide caches under
 * one lock, so a change to the budget tables may not show until clearCache runs.
 */
#include "Classes/core/BudgetCalc.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "Classes/core/SubCatPeriodBudget.h"
#include "Classes/core/Utilities.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"

namespace {

// ---- Whole days in the Gregorian calendar (days since 1970-01-01) ----
// Budget lengths count whole days, so a daylight-saving change never makes a day 23 or 25 hours.

struct Civil {
    int year, month, day;
};

int daysFromCivil(Civil c) {
    // The year is taken to start in March, so a leap day falls at its end and needs no test of its
    // own. For 1970-01-01 this gives y 1969, era 4, yoe 369, doy 306 and doe 135080, and 4 *
    // 146097 + 135080 - 719468 is 0.
    const int y = c.year - (c.month <= 2 ? 1 : 0);
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (c.month + (c.month > 2 ? -3 : 9)) + 2) / 5 + c.day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

Civil civilFromDays(int z) {
    // Runs daysFromCivil backwards; both must keep the same offset and the same March-based year,
    // or dates would shift on a round trip.
    z += 719468;
    const int era = (z >= 0 ? z : z - 146096) / 146097;
    const int doe = z - era * 146097;
    const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int mp = (5 * doy + 2) / 153;
    const int day = doy - (153 * mp + 2) / 5 + 1;
    const int month = mp + (mp < 10 ? 3 : -9);
    return {yoe + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

bool isLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeap(year) ? 29 : days[month - 1];
}

// "yyyy-MM-dd" to a day number; nothing for any other text or an impossible date.
std::optional<int> dayOf(const std::string& text) {
    // The length is tested first because the indexes rely on ten characters. Once the digits are
    // confirmed, stoi cannot throw.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
    const Civil c{std::stoi(text.substr(0, 4)), std::stoi(text.substr(5, 2)), std::stoi(text.substr(8, 2))};
    // The month is checked before daysInMonth uses it as an index. 2023-02-29 fails here, as that
    // February has 28 days.
    if (c.month < 1 || c.month > 12 || c.day < 1 || c.day > daysInMonth(c.year, c.month)) return std::nullopt;
    return daysFromCivil(c);
}

std::string textOf(int dayNumber) {
    const Civil c = civilFromDays(dayNumber);
    return fnd::format("%.4d-%.2d-%.2d", c.year, c.month, c.day);
}

// Moves a day by whole months; a day missing in the target month becomes its last day.
int addMonths(int dayNumber, int months) {
    const Civil c = civilFromDays(dayNumber);
    // Months are counted from year 0: 2024-01-31 plus 1 month gives index 24289, so year 2024 and
    // month 2, and day 31 is cut to 29.
    const int index = c.year * 12 + (c.month - 1) + months;
    const int year = index >= 0 ? index / 12 : (index - 11) / 12;
    const int month = index - year * 12 + 1;
    return daysFromCivil({year, month, std::min(c.day, daysInMonth(year, month))});
}

// Whole months from `first` to `last` and the days left over.
std::pair<int, int> monthsAndDays(int first, int last) {
    const Civil a = civilFromDays(first);
    const Civil b = civilFromDays(last);
    // The plain calendar difference can be one month too high. From 15 January to 10 March 2024 it
    // starts at 2, drops to 1 and leaves 24 days.
    int months = (b.year - a.year) * 12 + (b.month - a.month);
    while (months > 0 && addMonths(first, months) > last) --months;
    if (months < 0) months = 0;
    return {months, last - addMonths(first, months)};
}

// Budget per month of one period for the cycles counted in whole months.
std::optional<double> monthlyFactor(int cycle) {
    // The keys are positions in Utilities::getBudgetCycleOptions. Cycles 6 to 9 are counted in
    // days and have no entry, so currentBudget splits them by days.
    static const std::map<int, double> factors = {{0, 1.0},       {1, 0.5},        {2, 1.0 / 3.0}, {3, 0.25},
                                                  {4, 1.0 / 6.0}, {5, 1.0 / 12.0}, {10, 2.0}};
    const auto it = factors.find(cycle);
    if (it == factors.end()) return std::nullopt;
    return it->second;
}

// ---- Process-wide caches ----

std::recursive_mutex& cacheLock() {
    // Recursive because the summing methods hold it while they call getBudget, which locks it
    // again on the same thread.
    static std::recursive_mutex lock;
    return lock;
}

// Keeps one range per subcategory; a request for another range replaces the entry.
std::map<int, SubCatPeriodBudget>& periodCache() {
    static std::map<int, SubCatPeriodBudget> cache;
    return cache;
}

std::map<std::string, double>& rangeTotals() {
    static std::map<std::string, double> cache;
    return cache;
}

struct RolloverMemo {
    // Empty until a total is stored, so it equals no start date and the first request computes.
    std::optional<std::string> startDate;
    double total = 0;
};

RolloverMemo& rolloverMemo() {
    static RolloverMemo memo;
    return memo;
}

std::vector<int> subCategoryKeys(const std::string& sql) {
    std::vector<int> keys;
    for (const auto& key : Utilities::getMultiValuesFromSql(sql, "")) keys.push_back(fnd::intFromText(key));
    return keys;
}

// The days a budget row (from its start and end texts) shares with the range from `first` to `last`.
struct Overlap {
    int rowDays, start, end;
    int days() const { return end - start + 1; }
};

std::optional<Overlap> overlapOf(const std::string& rowStartText, const std::string& rowEndText, int first, int last) {
    const auto rowStart = dayOf(rowStartText);
    const auto rowEnd = dayOf(rowEndText);
    if (!rowStart || !rowEnd) return std::nullopt;
    // A row for 1 to 31 January and a range from 16 January into February share 16 days, so
    // overlapShare turns an amount of 310 into 310 * 16 / 31 = 160.
    const int start = std::max(*rowStart, first);
    const int end = std::min(*rowEnd, last);
    if (start > end) return std::nullopt;
    return Overlap{*rowEnd - *rowStart + 1, start, end};
}

// The row's amount for the shared days only (a shared day lies in the row, so it has at least one).
double overlapShare(double amount, const Overlap& overlap) { return amount * overlap.days() / overlap.rowDays; }

// Closed periods of the subcategory, each for the days it shares with the range.
double closedPeriodsBudget(int subCatKey, int first, int last) {
    double sum = 0;
    const auto sql = fnd::sql(
        "SELECT key, startDate, endDate, amount, rolloverBalance, rolloverOnOff FROM BudgetHistory WHERE subCatKey = "
        "%d and endDate >= date(%@) and startDate <= date(%@) ORDER BY endDate;",
        subCatKey, textOf(first), textOf(last));
    fnd::SqlStatement rows(Utilities::theDateBase(), sql);
    while (rows.step())
        if (const auto overlap = overlapOf(rows.columnText(1), rows.columnText(2), first, last))
            sum += overlapShare(fnd::numberFromText(rows.columnText(3)), *overlap);
    return sum;
}

// The subcategory's budget setting: the current period's first and last days, its amount and cycle.
struct BudgetSetting {
    // Empty without a row or with an unreadable date; currentBudget then counts nothing.
    std::optional<int> start, end;
    double amount = 0;
    int cycle = 0;
};

BudgetSetting budgetSetting(int subCatKey) {
    fnd::SqlStatement row(
        Utilities::theDateBase(),
        fnd::sql("SELECT startDate, endDate, amount, cycle FROM BudgetSettings WHERE subCatKey = %d;", subCatKey));
    if (!row.step()) return {};
    return {dayOf(row.columnText(0)), dayOf(row.columnText(1)), fnd::numberFromText(row.columnText(2)),
            fnd::intFromText(row.columnText(3))};
}

// From the current period's start on: the overrides for their days, then the days left over at the
// current budget setting, placed at the end of the range.
double currentBudget(int subCatKey, int first, int last) {
    const BudgetSetting setting = budgetSetting(subCatKey);
    if (!setting.start || !setting.end) return 0;

    double sum = 0;
    // Days before the current period are left to closedPeriodsBudget.
    int from = std::max(*setting.start, first);
    const auto sql = fnd::sql(
        "SELECT startDate, endDate, amount from BudgetFuture WHERE subCatKey=%d and endDate >= date(%@) and "
        "startDate <= date(%@) ORDER BY endDate;",
        subCatKey, textOf(from), textOf(last));
    fnd::SqlStatement overrides(Utilities::theDateBase(), sql);
    while (overrides.step()) {
        const auto overlap = overlapOf(overrides.columnText(0), overrides.columnText(1), from, last);
        if (!overlap) continue;
        sum += overlapShare(fnd::numberFromText(overrides.columnText(2)), *overlap);
        // Moves on by the number of days covered, not to the day after the override, so uncovered
        // days before it still count at the end. In a range of days 1 to 30, an override on 20 to
        // 25 moves from to 7 and leaves 24 days. A later override that does not overlap this one
        // is not cut by the move.
        from += overlap->days();
    }
    if (from > last) return sum;

    // last + 1 makes the end exclusive, so 1 to 31 January counts as one month and no days.
    const auto [months, days] = monthsAndDays(from, last + 1);
    const auto factor = monthlyFactor(setting.cycle);
    // Whole months are paid by the month, so long and short months get the same budget. 300 every
    // 2 months gives 300 * 3 * 0.5 = 450 for three months.
    if (months >= 1 && days == 0 && factor) return sum + setting.amount * months * *factor;
    const int periodDays = *setting.end - *setting.start + 1;
    // Otherwise the amount is spread evenly over days: 70 for a 7-day period gives 100 for 10
    // days. A period that ends before it starts adds nothing.
    if (periodDays > 0) sum += setting.amount * (last - from + 1) / periodDays;
    return sum;
}

double sumBudgets(const std::string& keysSql, const std::string& from, const std::string& to) {
    double sum = 0;
    for (int key : subCategoryKeys(keysSql)) sum += BudgetCalc::getBudget(key, from, to);
    return sum;
}

double sumRollovers(const std::string& keysSql, const std::string& from) {
    double sum = 0;
    for (int key : subCategoryKeys(keysSql)) sum += BudgetCalc::getRollover(key, from);
    return sum;
}

}  // namespace

double BudgetCalc::getBudget(int subCatKey, const std::string& from, const std::string& to) {
    std::lock_guard lock(cacheLock());
    auto& cache = periodCache();
    if (const auto it = cache.find(subCatKey); it != cache.end()) {
        if (it->second.startDate == from && it->second.endDate == to) return it->second.amount;
        cache.erase(it);
    }
    const auto first = dayOf(from);
    const auto last = dayOf(to);
    double sum = 0;
    // An unreadable date leaves the sum at 0, and that 0 is cached like any other result.
    if (first && last) sum = closedPeriodsBudget(subCatKey, *first, *last) + currentBudget(subCatKey, *first, *last);
    cache[subCatKey] = SubCatPeriodBudget{subCatKey, from, to, sum};
    return sum;
}

double BudgetCalc::getTotalBudgetFrom(const std::string& from, const std::string& to) {
    std::lock_guard lock(cacheLock());
    const std::string key = from + "-" + to;
    if (const auto it = rangeTotals().find(key); it != rangeTotals().end()) return it->second;
    const double total = sumBudgets("SELECT key FROM SubCategory;", from, to);
    rangeTotals()[key] = total;
    return total;
}

double BudgetCalc::getBudgetForExpenseType(int expenseType, const std::string& from, const std::string& to) {
    std::lock_guard lock(cacheLock());
    return sumBudgets(fnd::sql("SELECT key FROM SubCategory where expenseType = %d;", expenseType), from, to);
}

double BudgetCalc::getBudgetForCat(int catKey, const std::string& from, const std::string& to) {
    std::lock_guard lock(cacheLock());
    return sumBudgets(fnd::sql("SELECT key FROM SubCategory where catKey = %d;", catKey), from, to);
}

double BudgetCalc::getRollover(int subCatKey, const std::string& from) {
    // The date must be the exact first day of a period. A closed period's balance wins; when it
    // reads as zero, the current period in BudgetSettings is asked.
    const double closed = fnd::numberFromText(Utilities::getSingleValueFromSql(
        fnd::sql("SELECT rolloverBalance FROM BudgetHistory WHERE subCatKey = %d and startDate = date(%@);", subCatKey,
                 from),
        "Couldn't get rolloverBalance from BudgetHistory"));
    if (closed != 0) return closed;
    return fnd::numberFromText(Utilities::getSingleValueFromSql(
        fnd::sql("SELECT rolloverBalance FROM BudgetSettings WHERE subCatKey = %d and startDate = date(%@);", subCatKey,
                 from),
        ""));
}

double BudgetCalc::getRolloverForCat(int catKey, const std::string& from) {
    return sumRollovers(fnd::sql("SELECT key FROM SubCategory where catKey = %d;", catKey), from);
}

double BudgetCalc::getTotalRolloverFrom(const std::string& from) {
    std::lock_guard lock(cacheLock());
    auto& memo = rolloverMemo();
    if (memo.startDate == from) return memo.total;
    const double total = sumRollovers("SELECT key FROM SubCategory;", from);
    memo = RolloverMemo{from, total};
    return total;
}

void BudgetCalc::clearCache() {
    std::lock_guard lock(cacheLock());
    rolloverMemo() = RolloverMemo{};
    rangeTotals().clear();
    periodCache().clear();
}

void BudgetCalc::clearCache2() {
    std::lock_guard lock(cacheLock());
    // The range totals and the remembered rollover total stay; clearCache drops those as well.
    periodCache().clear();
}

std::string BudgetCalc::periodStepFrom(const std::string& start, int stepIndex) {
    const auto day = dayOf(start);
    if (!day) return "";
    // Step indexes follow the order of Utilities::getBudgetOffsets: index 3 is four months, index
    // 8 is 28 days. An unreadable start or an index outside 0 to 11 gives an empty text.
    static constexpr int monthSteps[] = {1, 2, 3, 4, 6, 12};
    static constexpr int daySteps[] = {7, 14, 28, 1, 15};
    if (stepIndex >= 0 && stepIndex <= 5) return textOf(addMonths(*day, monthSteps[stepIndex]));
    if (stepIndex >= 6 && stepIndex <= 10) return textOf(*day + daySteps[stepIndex - 6]);
    // The 15 days come off before the month is added: 2024-03-15 goes to 29 February and then 29
    // March, while the other order would give 31 March.
    if (stepIndex == 11) return textOf(addMonths(*day - 15, 1));
    return "";
}
