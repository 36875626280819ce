/*
 * Counts unpaid bills for the app badge and schedules one local notification for each coming day
 * that has bills to mention. A rebuild starts from nothing: it clears the cached bill totals, sets
 * the badge, cancels the scheduled notifications and then works out each day's text from the Bill
 * rows as they stand now. Since the texts are fixed when scheduled, a bill paid or changed later
 * shows in them only after another rebuild.
 */
#include "Classes/ledger/core/BillReminderSchedule.h"

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/HomeViewCache.h"
#include "Classes/ledger/core/LedgerDate.h"
#include "Classes/ledger/core/LedgerHooks.h"
#include "Classes/ledger/core/Utilities.h"
#include "Platform/foundation/Clock.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"

namespace {

constexpr int kDaysScheduled = 15;  // today and the 14 days after it
constexpr int kFirstReminderHour = 6;

std::string setting(const char* sql) { return Utilities::getSingleValueFromSql(sql, "Couldn't get reminder setting"); }
// Only an exact "Y" counts as on.
bool isOn(const char* sql) { return setting(sql) == "Y"; }
// The added day means that a setting of 0 still looks one day ahead.
int lookForwardDays() { return fnd::intFromText(setting("select billLookForward from Settings;")) + 1; }
// A setting of 3 gives 6 + 3, so 09:00.
int reminderHour() { return kFirstReminderHour + fnd::intFromText(setting("select billNotifyHour from Settings;")); }

int count(const std::string& sql) {
    return fnd::intFromText(Utilities::getSingleValueFromSql(sql, "Couldn't count bills"));
}

// The reminder hour of a calendar day in local time: the clock reading stays the same on the days
// the clocks change.
double reminderTime(LedgerDate day, int hour) {
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0: March 1, 2027 becomes 127, 2 and 1.
    tm.tm_year = day.year() - 1900;
    tm.tm_mon = day.month() - 1;
    tm.tm_mday = day.day();
    tm.tm_hour = hour;
    // A negative value lets mktime find out whether daylight saving applies on that day; a fixed 0
    // or 1 could move the reminder by an hour.
    tm.tm_isdst = -1;
    return static_cast<double>(std::mktime(&tm));
}

// One bill as display text: the amount and date are already formatted, so they are no longer fit
// for sums or comparisons.
struct DueBill {
    std::string name;  // the payee, or the account of a transfer bill
    std::string amount;
    std::string dueDate;
};

// The unpaid bills due after `from` (on `from` too when `fromIncluded`) up to `to`, in due order.
std::vector<DueBill> unpaidBills(LedgerDate from, bool fromIncluded, LedgerDate to) {
    // A comparison operator can't be passed as a quoted value, so it goes in as a raw fragment
    // chosen from these two constants.
    const fnd::SqlFragment lowerBound(fromIncluded ? ">=" : ">");
    // payeeKey points into Payee or Account depending on billType. The currency amount is
    // preferred, with the amount column standing in when it is NULL, and the key settles the order
    // of bills due on the same day.
    fnd::SqlStatement rows(
        Utilities::theDateBase(),
        fnd::sql("SELECT CASE WHEN billType = 0 THEN (SELECT name FROM Payee WHERE key = Bill.payeeKey) "
                 "ELSE (SELECT name FROM Account WHERE key = Bill.payeeKey) END, "
                 "ifnull(currencyAmount, amount), currency, dueDate FROM Bill "
                 "WHERE paid = 'N' and dueDate %@ date(%@) and dueDate <= date(%@) ORDER BY dueDate, key;",
                 lowerBound, from.text(), to.text()));
    const std::string home = BVAppSettings::getNativeCurrency();
    std::vector<DueBill> bills;
    while (rows.step()) {
        const std::string currency = rows.columnText(2).empty() ? home : rows.columnText(2);
        bills.push_back({rows.columnText(0), BVAppSettings::getPrintStringForAmount(rows.columnText(1), currency),
                         Utilities::getLocaleDateFromDate(rows.columnText(3))});
    }
    return bills;
}

// "Power (€ 40.00, Due: 3/1/27), Water (€ 12.00, 3/4/27)": only the first item of a list says
// "Due:" unless `everyItemSaysDue`.
std::string listOf(const std::vector<DueBill>& bills, bool everyItemSaysDue) {
    std::string list;
    for (std::size_t i = 0; i < bills.size(); ++i) {
        const DueBill& bill = bills[i];
        if (i == 0)
            list = fnd::format("%@ (%@, Due: %@)", bill.name, bill.amount, bill.dueDate);
        else if (everyItemSaysDue)
            list += fnd::format(", %@ (%@, Due: %@)", bill.name, bill.amount, bill.dueDate);
        else
            list += fnd::format(", %@ (%@, %@)", bill.name, bill.amount, bill.dueDate);
    }
    return list;
}

const char* isOrAre(std::size_t items) { return items == 1 ? "is" : "are"; }

// The notification of one day: the bills up to a month overdue on it, and those due soon after it.
std::optional<LedgerHooks::Notification> notificationFor(LedgerDate day, int lookForward, bool withBadge) {
    // A bill due on the day itself belongs here and is left out of the next list, so no bill
    // appears twice. For March 15 with a look-ahead of 3, this list runs from February 15 to March
    // 15 and the next from March 16 to 18.
    const auto overdue = unpaidBills(day.plusMonths(-1), true, day);
    const auto dueSoon = unpaidBills(day, false, day.plusDays(lookForward));
    if (overdue.empty() && dueSoon.empty()) return std::nullopt;
    LedgerHooks::Notification notification;
    if (!overdue.empty())
        notification.body = fnd::format("%@ %@ overdue.\n", listOf(overdue, false), isOrAre(overdue.size()));
    if (!dueSoon.empty())
        notification.body += fnd::format("%@ %@ due soon.", listOf(dueSoon, true), isOrAre(dueSoon.size()));
    notification.action = L("View Details");
    // Counts this notification's own two lists as of its day, not the ranges dueCounts uses for
    // today.
    if (withBadge) notification.badge = static_cast<int>(overdue.size() + dueSoon.size());
    return notification;
}

void scheduleNotifications(bool withBadge) {
    const auto today = LedgerDate::today();
    if (!today) return;
    const int lookForward = lookForwardDays();
    const int hour = reminderHour();
    const double now = fnd::Clock::now();
    for (int offset = 0; offset < kDaysScheduled; ++offset) {
        const LedgerDate day = today->plusDays(offset);
        const double fireDate = reminderTime(day, hour);
        // Once today's reminder hour has passed, today is skipped and at most 14 days remain.
        // Testing this first also saves the queries for that day.
        if (fireDate <= now) continue;
        auto notification = notificationFor(day, lookForward, withBadge);
        if (!notification) continue;
        notification->fireDate = fireDate;
        LedgerHooks::scheduleNotification(*notification);
    }
}

}  // namespace

// The two ranges meet at today: a bill due today is due soon, not yet overdue, and none is counted
// twice. On March 15 overdue covers March 1 to 14, and on the first of a month it is empty. With
// billLookForward 2, due soon covers March 15 to 17.
BillReminderSchedule::DueCounts BillReminderSchedule::dueCounts() {
    DueCounts counts;
    counts.overdue = count(
        "SELECT count(*) FROM Bill WHERE paid = 'N' and dueDate >= date('now', 'localtime', 'start of month') and "
        "dueDate < date ('now', 'localtime');");
    counts.dueSoon =
        count(fnd::sql("SELECT count(*) FROM Bill WHERE paid = 'N' and dueDate >= date('now', "
                       "'localtime') and dueDate < date ('now', 'localtime', '+%d days');",
                       lookForwardDays()));
    return counts;
}

void BillReminderSchedule::rebuild() {
    HomeViewCache::clearBillCache();
    const bool withBadge = isOn("SELECT showBillBadge FROM Settings;");
    // Comes before the permission check, so the badge is updated even when notifications can't be
    // scheduled.
    LedgerHooks::setBadgeNumber(withBadge ? dueCounts().total() : 0);
    if (!LedgerHooks::canScheduleNotifications()) return;
    // Must come before the reminder setting is tested: switching reminders off then removes those
    // already scheduled.
    LedgerHooks::cancelAllNotifications();
    if (!isOn("SELECT showBillReminders FROM Settings;")) return;
    scheduleNotifications(withBadge);
}
