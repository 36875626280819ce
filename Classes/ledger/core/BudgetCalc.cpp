#include "Classes/ledger/core/BudgetCalc.h"

#include <algorithm>
#include <boost/multiprecision/cpp_int.hpp>
#include <map>
#include <mutex>
#include <vector>

#include "Classes/ledger/core/LedgerDate.h"
#include "Classes/ledger/core/Money.h"
#include "Classes/ledger/core/RecurringSchedule.h"
#include "Classes/ledger/core/SubCatPeriodBudget.h"
#include "Classes/ledger/core/Utilities.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"

namespace {

// Budget per month of one period for the cycles counted in whole months, as a fraction.
struct ShareFactor {
    int numerator, denominator;
};

std::optional<ShareFactor> monthlyFactor(int cycle) {
    static const std::map<int, ShareFactor> factors = {{0, {1, 1}}, {1, {1, 2}},  {2, {1, 3}}, {3, {1, 4}},
                                                       {4, {1, 6}}, {5, {1, 12}}, {10, {2, 1}}};
    const auto it = factors.find(cycle);
    if (it == factors.end()) return std::nullopt;
    return it->second;
}

// A budget as the exact sum of shares of budget amounts, in units of the home currency: a share of a
// period is its amount times a count of days or months over another, never a binary fraction, so that
// the one rounding where it is shown sees the true value (102.06 a year is 8.505 a month: 8.51).
class ExactBudget {
public:
    // `amount` times `times` / `per` (per above 0).
    void add(const Money& amount, std::int64_t times, std::int64_t per) {
        sum_ += Rational(Big(amount.units()) * times, Big(per));
    }
    // The sum at the home currency's decimals, rounded half away from zero.
    Money rounded() const {
        const Big numerator = boost::multiprecision::numerator(sum_);
        const Big denominator = boost::multiprecision::denominator(sum_);
        Big units, rest;
        boost::multiprecision::divide_qr(boost::multiprecision::abs(numerator), denominator, units, rest);
        if (2 * rest >= denominator) ++units;
        const auto magnitude = units.convert_to<std::int64_t>();
        return Money::ofUnits(numerator < 0 ? -magnitude : magnitude, "");
    }

private:
    using Big = boost::multiprecision::cpp_int;
    using Rational = boost::multiprecision::cpp_rational;
    Rational sum_ = 0;
};

// A budget amount the ledger holds as text, in the home currency; zero for a text that is no number.
Money budgetAmount(const std::string& text) { return Money::fromStoredTextOrZero(text, ""); }

// The frequency code whose steps a budget cycle takes: its own, or one month for an unknown one.
int scheduleCycle(int cycle) { return RecurringSchedule::isFrequency(cycle) ? cycle : 0; }

// The half of a twice-a-month pair the setting's current period is (1 the second); 0 otherwise.
int halfOf(const BudgetCalc::PeriodSetting& setting) {
    return setting.cycle == RecurringSchedule::kTwiceAMonth && setting.modulus == 1 ? 1 : 0;
}

// The schedule of the setting's periods: from its schedule start while the current start is one of
// that schedule's dates, else from the current start.
std::optional<RecurringSchedule> periodSchedule(const BudgetCalc::PeriodSetting& setting) {
    const auto start = LedgerDate::fromText(setting.startDate);
    if (!start) return std::nullopt;
    const int cycle = scheduleCycle(setting.cycle);
    const auto from = LedgerDate::fromText(setting.scheduleStart);
    // A schedule start after the current start is none the current period can follow.
    const std::string scheduleStart = from && *from <= *start ? from->text() : std::string();
    return RecurringSchedule::ofRow(scheduleStart, cycle, start->text(), halfOf(setting));
}

// ---- Process-wide caches ----

std::recursive_mutex& cacheLock() {
    static std::recursive_mutex lock;
    return lock;
}

std::map<int, SubCatPeriodBudget>& periodCache() {
    static std::map<int, SubCatPeriodBudget> cache;
    return cache;
}

std::map<std::string, double>& rangeTotals() {
    static std::map<std::string, double> cache;
    return cache;
}

struct RolloverMemo {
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
    int rowDays;
    LedgerDate start, end;
    int days() const { return start.daysUntil(end) + 1; }
};

std::optional<Overlap> overlapOf(const std::string& rowStartText, const std::string& rowEndText, LedgerDate first,
                                 LedgerDate last) {
    const auto rowStart = LedgerDate::fromText(rowStartText);
    const auto rowEnd = LedgerDate::fromText(rowEndText);
    if (!rowStart || !rowEnd) return std::nullopt;
    const LedgerDate start = std::max(*rowStart, first);
    const LedgerDate end = std::min(*rowEnd, last);
    if (start > end) return std::nullopt;
    return Overlap{rowStart->daysUntil(*rowEnd) + 1, start, end};
}

// The row's amount for the shared days only (a shared day lies in the row, so it has at least one).
void addOverlapShare(ExactBudget& sum, const Money& amount, const Overlap& overlap) {
    sum.add(amount, overlap.days(), overlap.rowDays);
}

// Closed periods of the subcategory, each for the days it shares with the range.
void addClosedPeriods(ExactBudget& sum, int subCatKey, LedgerDate first, LedgerDate last) {
    const auto sql = fnd::sql(
        "SELECT key, startDate, endDate, amount, rolloverBalance, rolloverOnOff FROM BudgetHistory WHERE subCatKey = "
        "%d and endDate >= date(%@) and startDate <= date(%@) ORDER BY endDate;",
        subCatKey, first.text(), last.text());
    fnd::SqlStatement rows(Utilities::theDateBase(), sql);
    while (rows.step())
        if (const auto overlap = overlapOf(rows.columnText(1), rows.columnText(2), first, last))
            addOverlapShare(sum, budgetAmount(rows.columnText(3)), *overlap);
}

// The subcategory's budget setting: the current period's first and last days, its amount and cycle.
struct BudgetSetting {
    std::optional<LedgerDate> start, end;
    Money amount;
    BudgetCalc::PeriodSetting periods;
};

BudgetSetting budgetSetting(int subCatKey) {
    fnd::SqlStatement row(Utilities::theDateBase(),
                          fnd::sql("SELECT startDate, endDate, amount, cycle, modulus, scheduleStart FROM "
                                   "BudgetSettings WHERE subCatKey = %d;",
                                   subCatKey));
    if (!row.step()) return {};
    return {LedgerDate::fromText(row.columnText(0)),
            LedgerDate::fromText(row.columnText(1)),
            budgetAmount(row.columnText(2)),
            {row.columnText(0), fnd::intFromText(row.columnText(3)), fnd::intFromText(row.columnText(4)),
             row.columnText(5)}};
}

// How many whole periods of a month-step setting the days from `first` through `last` are, when
// they begin and end with its periods.
std::optional<int> wholeMonthPeriods(const BudgetCalc::PeriodSetting& setting, LedgerDate first, LedgerDate last) {
    constexpr int kLastMonthStep = 5;  // yearly
    if (setting.cycle < 0 || setting.cycle > kLastMonthStep) return std::nullopt;
    const auto schedule = periodSchedule(setting);
    if (!schedule || !schedule->contains(first) || !schedule->contains(last.plusDays(1))) return std::nullopt;
    return static_cast<int>(schedule->datesBetween(first, last).size());
}

// From the current period's start on: the overrides for their days, then the days left over at the
// current budget setting, placed at the end of the range.
void addCurrentBudget(ExactBudget& sum, int subCatKey, LedgerDate first, LedgerDate last) {
    const BudgetSetting setting = budgetSetting(subCatKey);
    if (!setting.start || !setting.end) return;

    LedgerDate from = std::max(*setting.start, first);
    const auto sql = fnd::sql(
        "SELECT startDate, endDate, amount from BudgetFuture WHERE subCatKey=%d and endDate >= date(%@) and "
        "startDate <= date(%@) ORDER BY endDate;",
        subCatKey, from.text(), last.text());
    fnd::SqlStatement overrides(Utilities::theDateBase(), sql);
    while (overrides.step()) {
        const auto overlap = overlapOf(overrides.columnText(0), overrides.columnText(1), from, last);
        if (!overlap) continue;
        addOverlapShare(sum, budgetAmount(overrides.columnText(2)), *overlap);
        from = from.plusDays(overlap->days());
    }
    if (from > last) return;

    if (const auto periods = wholeMonthPeriods(setting.periods, from, last))
        return sum.add(setting.amount, *periods, 1);
    const auto [months, days] = from.monthsAndDaysUntil(last.plusDays(1));
    const auto factor = monthlyFactor(setting.periods.cycle);
    if (months >= 1 && days == 0 && factor)
        return sum.add(setting.amount, static_cast<std::int64_t>(months) * factor->numerator, factor->denominator);
    const int periodDays = setting.start->daysUntil(*setting.end) + 1;
    if (periodDays > 0) sum.add(setting.amount, from.daysUntil(last) + 1, periodDays);
}

// The subcategory's budget of the range, rounded once; the period cache holds its last range.
Money subCategoryBudget(int subCatKey, const std::string& from, const std::string& to) {
    auto& cache = periodCache();
    if (const auto it = cache.find(subCatKey); it != cache.end()) {
        if (it->second.startDate == from && it->second.endDate == to) return Money::fromStored(it->second.amount, "");
        cache.erase(it);
    }
    const auto first = LedgerDate::fromText(from);
    const auto last = LedgerDate::fromText(to);
    ExactBudget sum;
    if (first && last) {
        addClosedPeriods(sum, subCatKey, *first, *last);
        addCurrentBudget(sum, subCatKey, *first, *last);
    }
    const Money budget = sum.rounded();
    cache[subCatKey] = SubCatPeriodBudget{subCatKey, from, to, budget.value()};
    return budget;
}

// The budgets of the subcategories, each rounded as shown, added up: a total is the sum of its parts.
double sumBudgets(const std::string& keysSql, const std::string& from, const std::string& to) {
    Money sum = Money::zero("");
    for (int key : subCategoryKeys(keysSql)) sum += subCategoryBudget(key, from, to);
    return sum.value();
}

// The rollover carried into the subcategory's period that starts on `from`.
Money rolloverOf(int subCatKey, const std::string& from) {
    const Money closed = budgetAmount(Utilities::getSingleValueFromSql(
        fnd::sql("SELECT rolloverBalance FROM BudgetHistory WHERE subCatKey = %d and startDate = date(%@);", subCatKey,
                 from),
        "Couldn't get rolloverBalance from BudgetHistory"));
    if (!closed.isZero()) return closed;
    return budgetAmount(Utilities::getSingleValueFromSql(
        fnd::sql("SELECT rolloverBalance FROM BudgetSettings WHERE subCatKey = %d and startDate = date(%@);", subCatKey,
                 from),
        ""));
}

double sumRollovers(const std::string& keysSql, const std::string& from) {
    Money sum = Money::zero("");
    for (int key : subCategoryKeys(keysSql)) sum += rolloverOf(key, from);
    return sum.value();
}

}  // namespace

double BudgetCalc::getBudget(int subCatKey, const std::string& from, const std::string& to) {
    std::lock_guard lock(cacheLock());
    return subCategoryBudget(subCatKey, from, to).value();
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

double BudgetCalc::getRollover(int subCatKey, const std::string& from) { return rolloverOf(subCatKey, from).value(); }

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
    periodCache().clear();
}

std::string BudgetCalc::nextPeriodStart(const PeriodSetting& setting) {
    const auto start = LedgerDate::fromText(setting.startDate);
    const auto schedule = periodSchedule(setting);
    return start && schedule ? schedule->nextAfter(*start).text() : std::string();
}

std::string BudgetCalc::periodEnd(const PeriodSetting& setting) {
    const auto next = LedgerDate::fromText(nextPeriodStart(setting));
    return next ? next->plusDays(-1).text() : "";
}

BudgetCalc::PeriodSetting BudgetCalc::nextPeriod(const PeriodSetting& setting) {
    PeriodSetting next = setting;
    next.startDate = nextPeriodStart(setting);
    if (setting.cycle == RecurringSchedule::kTwiceAMonth) next.modulus = 1 - setting.modulus;
    if (const auto schedule = periodSchedule(setting)) next.scheduleStart = schedule->start().text();
    return next;
}

std::string BudgetCalc::scheduleStartFor(const PeriodSetting& setting, const std::optional<PeriodSetting>& stored) {
    const auto start = LedgerDate::fromText(setting.startDate);
    if (!start) return "";
    if (stored && stored->cycle == setting.cycle) {
        const auto schedule = periodSchedule(*stored);
        if (schedule && schedule->contains(*start) && schedule->modulusOf(*start) == halfOf(setting))
            return schedule->start().text();
    }
    return RecurringSchedule::startFor(*start, scheduleCycle(setting.cycle), halfOf(setting)).text();
}
