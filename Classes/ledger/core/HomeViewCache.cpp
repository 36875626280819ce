/*
 * Keeps the income, expense and bill totals in one static Totals and computes them when first
 * asked for. Income and expenses share cycleTotal over the monthly cycle; both bill totals come
 * from one pass of billCommon over the bills due this calendar month. Computing a figure also
 * passes it to the watch, so the single clear methods, which recompute at once, update the watch
 * too, while clearAll leaves the work to the next getter.
 */
#include "Classes/ledger/core/HomeViewCache.h"

#include <cstdio>
#include <ctime>
#include <optional>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/BillValue.h"
#include "Classes/ledger/core/LedgerDate.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/core/WatchDataProvider.h"
#include "Platform/foundation/Clock.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"
#include "Platform/foundation/Value.h"

namespace {

struct Totals {
    // Empty means not yet computed, so a real total of 0 is cached like any other.
    std::optional<double> income;
    std::optional<double> expenses;
    bool billsValid = false;
    HomeTotal paidBills;
    HomeTotal unpaidBills;
};

Totals& totals() {
    static Totals state;
    return state;
}

// A bill whose due day's local midnight lies before the current moment, so one due today counts.
bool isOverdue(const std::string& dueDate) {
    std::tm tm{};
    if (std::sscanf(dueDate.c_str(), "%d-%d-%d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday) != 3) return false;
    // std::tm counts years from 1900 and months from 0, so 2024-03-10 becomes 124, 2, 10. A
    // tm_isdst of -1 lets mktime work out whether daylight saving applies on that day.
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    tm.tm_isdst = -1;
    return static_cast<double>(std::mktime(&tm)) < fnd::Clock::now();
}

// The type decides which table payeeKey points into: Account for a nonzero type, Payee for 0.
std::string billPayeeName(int billType, int payeeKey) {
    if (billType != 0)
        return Utilities::getSingleValueFromSql(fnd::sql("SELECT name FROM Account WHERE key = %d;", payeeKey),
                                                "Couldn't get Account name");
    return Utilities::getSingleValueFromSql(fnd::sql("SELECT name FROM Payee WHERE key = %d;", payeeKey),
                                            "Couldn't get Payee name");
}

// An unpaid bill as the watch lists it: payee, due day, amount in its currency, overdue.
fnd::Value watchBillEntry(const fnd::SqlStatement& bill, const Money& value) {
    // Columns 4, 5 and 6 are billType, payeeKey and dueDate in billCommon's SELECT; a change of
    // its column order must be followed here.
    const std::string dueDate = bill.columnText(6);
    return fnd::ValueList{
        billPayeeName(bill.columnInt(4), bill.columnInt(5)), Utilities::getLocaleDateFromDate(dueDate),
        BVAppSettings::getPrintStringForAmount(value.plain(), value.currency()), isOverdue(dueDate) ? "Y" : "N"};
}

}  // namespace

fnd::SqlFragment HomeViewCache::MonthlyCycle::firstDaySql() const {
    return fnd::sqlFragment("date('now', 'localtime', 'start of month', '%d months', '%d days')", months, days);
}

fnd::SqlFragment HomeViewCache::MonthlyCycle::lastDaySql() const {
    // SQLite applies the modifiers from left to right, so this is the first day moved one month on
    // and one day back: 15 March becomes 15 April, then 14 April.
    return fnd::sqlFragment("date('now', 'localtime', 'start of month', '%d months', '%d days', '+1 months', '-1 day')",
                            months, days);
}

HomeViewCache::MonthlyCycle HomeViewCache::currentMonthlyCycle() {
    MonthlyCycle cycle;
    cycle.cycleStartDay = BVAppSettings::getMonthlyCycleStart();
    // From the ASCII date text, never from a caption in the locale's digits.
    const auto today = LedgerDate::today();
    cycle.today = today ? today->day() : 0;
    // Before the start day, the running cycle began last month. With start day 15 and today the
    // 10th, months is -1 and days 14: from the 15th of last month to the 14th of this one. On the
    // 20th months is 0.
    cycle.months = cycle.today < cycle.cycleStartDay ? -1 : 0;
    cycle.days = cycle.cycleStartDay - 1;
    return cycle;
}

double HomeViewCache::expensesOfCycle(const MonthlyCycle& cycle) {
    return fnd::numberFromText(Utilities::getSingleValueFromSql(
        fnd::sql("select sum(Expense.amount) from Expense WHERE isDetailEntry = 'Y' and date>=%@  and date <= %@",
                 cycle.firstDaySql(), cycle.lastDaySql()),
        "can't get month expense total"));
}

double HomeViewCache::incomeOfCycle(const MonthlyCycle& cycle) {
    return fnd::numberFromText(Utilities::getSingleValueFromSql(
        fnd::sql("SELECT sum(amount) from Income WHERE date>=%@  and date <= %@ order by date desc, deviceIdKey;",
                 cycle.firstDaySql(), cycle.lastDaySql()),
        "Couldn't get total income"));
}

namespace {

// A cycle total kept until cleared; computing it sends its text to the watch under `watchKey`.
double cycleTotal(std::optional<double>& total, double (*sumOfCycle)(const HomeViewCache::MonthlyCycle&),
                  const char* watchKey) {
    if (total) return *total;
    total = sumOfCycle(HomeViewCache::currentMonthlyCycle());
    // Reached only after a fresh computation, so a cached total is not sent again.
    WatchDataProvider::defaultProvider().updateInfoAndSend(BVAppSettings::getPrintStringForAmount(*total), watchKey);
    return *total;
}

}  // namespace

double HomeViewCache::getIncomeTotal() { return cycleTotal(totals().income, incomeOfCycle, "income"); }

double HomeViewCache::getExpenseTotal() { return cycleTotal(totals().expenses, expensesOfCycle, "expenses"); }

void HomeViewCache::billCommon() {
    auto& state = totals();
    if (state.billsValid) return;
    // Emptied first, because add accumulates onto what is already there.
    state.paidBills = HomeTotal{};
    state.unpaidBills = HomeTotal{};
    fnd::ValueList unpaidList;
    fnd::SqlStatement bills(
        Utilities::theDateBase(),
        "SELECT amount, paid, currency, currencyAmount, billType, payeeKey, dueDate FROM Bill WHERE "
        "dueDate>=date('now', 'localtime', 'start of month')  and dueDate <= date('now', 'localtime', 'start of "
        "month', '+1 months', '-1 day');");
    while (bills.step()) {
        const Money value = BillValue::ofRow(bills, 0, 2, 3);
        if (bills.columnText(1) == "Y") {
            state.paidBills.add(value);
            continue;
        }
        state.unpaidBills.add(value);
        unpaidList.push_back(watchBillEntry(bills, value));
    }
    const bool ran = bills.ok() && !bills.failed();
    state.billsValid = true;
    // A read that broke off may have counted some of the bills, so both totals go back to zero and
    // the watch is told nothing. The state still counts as valid: the query runs again only after
    // clearBillCache or clearAll.
    if (!ran) {
        state.paidBills = state.unpaidBills = HomeTotal{};
        return;
    }
    auto& watch = WatchDataProvider::defaultProvider();
    watch.updateInfo(BVAppSettings::getPrintStringForAmount(state.paidBills.value() + state.unpaidBills.value()),
                     "billsTotal");
    watch.updateInfo(BVAppSettings::getPrintStringForAmount(state.unpaidBills.value()), "billsUnpaid");
    watch.updateInfoAndSend(std::move(unpaidList), "bills");
}

double HomeViewCache::getPaidBillTotal() {
    billCommon();
    return totals().paidBills.value();
}

double HomeViewCache::getUnpaidBillTotal() {
    billCommon();
    return totals().unpaidBills.value();
}

HomeTotal HomeViewCache::getBillHomeTotal() {
    billCommon();
    // A copy, so that adding the unpaid bills leaves the cached paid total as it was.
    HomeTotal total = totals().paidBills;
    total.add(totals().unpaidBills);
    return total;
}

void HomeViewCache::clearExpenseCache() {
    // Without the reset, cycleTotal would hand back the old value.
    totals().expenses.reset();
    getExpenseTotal();
}

void HomeViewCache::clearIncomeCache() {
    totals().income.reset();
    getIncomeTotal();
}

void HomeViewCache::clearBillCache() {
    totals().billsValid = false;
    billCommon();
}

void HomeViewCache::clearAll() { totals() = Totals{}; }
