/*
 * Checks what BillReminderSchedule makes of the bills in the database: the badge number, one
 * notification a day for the coming two weeks, and the counts of overdue and due-soon bills. The
 * fixture fixes zone and clock and installs hooks that record each call instead of reaching the
 * platform. Most tests insert payees and bills by SQL, call rebuild, and compare what the hooks
 * recorded. Nothing is recomputed when a bill is inserted, so rebuild has to come after the data.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/BillReminderSchedule.h"
#include "Classes/ledger/core/HomeViewCache.h"
#include "Classes/ledger/core/LedgerHooks.h"
#include "Classes/ledger/core/Utilities.h"
#include "Platform/foundation/Clock.h"
#include "Platform/foundation/Format.h"
#include "support/TestEnv.h"

namespace {

// A ledger in Berlin on Saturday 2027-03-20 at 09:00; the clocks go forward on Sunday 2027-03-28.
// Reminders and badge are on, a bill is due soon up to 7 days ahead, notifications fire at 08:00.
class BillReminderScheduleTest : public testenv::DbTest {
protected:
    // The base class goes first because the update below needs its database, and the zone is set
    // before the local time that is meant in it.
    void SetUp() override {
        DbTest::SetUp();
        testenv::setTimeZone("Europe/Berlin");
        fnd::Clock::setManual(testenv::localTime(2027, 3, 20, 9));
        // Both numbers are stored with an offset: billLookForward 6 means 7 days, and
        // billNotifyHour 2 means two hours after 06:00.
        exec(
            "UPDATE Settings SET showBillReminders = 'Y', showBillBadge = 'Y', billLookForward = 6, "
            "billNotifyHour = 2;");
        LedgerHooks::Hooks hooks;
        hooks.setBadgeNumber = [this](int n) { badges.push_back(n); };
        // Clearing the list imitates the platform. If rebuild cancelled after scheduling, the list
        // would end up empty, and if it did not cancel at all, old entries would remain.
        hooks.cancelAllNotifications = [this] {
            ++cancels;
            scheduled.clear();
        };
        hooks.scheduleNotification = [this](const LedgerHooks::Notification& n) { scheduled.push_back(n); };
        LedgerHooks::install(std::move(hooks));
    }
    // The hooks hold a pointer to this fixture and outlive the test unless reset, so they go
    // before the object does.
    void TearDown() override {
        LedgerHooks::reset();
        DbTest::TearDown();
    }

    static void payee(int key, const std::string& name) {
        exec(fnd::format("INSERT INTO Payee(key, name) VALUES(%d, '%@');", key, name));
    }
    // payeeKey refers to a Payee row for billType 0, and to an Account row for the transfer of
    // type 1 used below.
    static void bill(int payeeKey, const std::string& dueDate, double amount, const char* paid = "N",
                     int billType = 0) {
        exec(fnd::format("INSERT INTO Bill(payeeKey, dueDate, amount, paid, billType) VALUES(%d, '%@', %f, '%@', %d);",
                         payeeKey, dueDate, amount, paid, billType));
    }
    // A list item as the notification shows it.
    static std::string item(const std::string& name, const char* amount, const std::string& dueDate, bool sayDue) {
        return fnd::format(sayDue ? "%@ (%@, Due: %@)" : "%@ (%@, %@)", name,
                           BVAppSettings::getPrintStringForAmount(amount, BVAppSettings::getNativeCurrency()),
                           Utilities::getLocaleDateFromDate(dueDate));
    }
    // The scheduled notification that fires on that local day, or nullptr.
    const LedgerHooks::Notification* on(int month, int day) const {
        for (const auto& n : scheduled) {
            const std::time_t t = static_cast<std::time_t>(n.fireDate);
            std::tm local{};
            localtime_r(&t, &local);
            if (local.tm_mon + 1 == month && local.tm_mday == day) return &n;
        }
        return nullptr;
    }

    // Holds each badge call in order, so comparing it with a list of one number also checks that
    // the badge was set just once.
    std::vector<int> badges;
    int cancels = 0;
    std::vector<LedgerHooks::Notification> scheduled;
};

TEST_F(BillReminderScheduleTest, BadgeAndOneNotificationADayAtTheReminderHour) {
    payee(1, "Power");
    payee(2, "Gym");
    payee(3, "Water");
    payee(4, "Phone");
    payee(5, "Rent");
    payee(6, "Internet");
    // No payee has key 9, so the name Savings can only come from the account.
    exec("INSERT INTO Account(key, name) VALUES(9, 'Savings');");
    bill(1, "2027-03-05", 40);           // overdue this month
    bill(2, "2027-02-25", 25);           // overdue since last month
    bill(3, "2027-03-20", 12);           // due today
    bill(4, "2027-03-26", 30);           // due in 6 days
    bill(5, "2027-03-27", 900);          // due in 7 days: past the badge's window
    bill(6, "2027-03-22", 20, "Y");      // paid
    bill(9, "2027-03-29", 100, "N", 1);  // paid into the savings account by a transfer

    BillReminderSchedule::rebuild();
    EXPECT_EQ(badges, std::vector<int>{3}) << "Power, Water and Phone; not Gym (last month) nor Rent";
    EXPECT_EQ(cancels, 1);

    // Today's 08:00 has passed: tomorrow and the 13 days after it, each at 08:00 of its own day,
    // before and after the clocks change.
    ASSERT_EQ(scheduled.size(), 14u);
    for (const auto& n : scheduled) {
        const std::time_t t = static_cast<std::time_t>(n.fireDate);
        std::tm local{};
        localtime_r(&t, &local);
        // Hour and minute are compared as one number, 480 for 08:00.
        EXPECT_EQ(local.tm_hour * 60 + local.tm_min, 8 * 60) << n.body;
        EXPECT_EQ(n.action, "View Details");
    }
    ASSERT_TRUE(on(3, 21) && on(3, 28) && on(3, 29) && on(4, 3));
    EXPECT_EQ(on(3, 29)->fireDate - on(3, 28)->fireDate, 86400.0);
    // This day has 23 hours, or 82800 seconds. Adding a fixed 86400 to the 27th would make the
    // reminder of the 28th fire at 09:00.
    EXPECT_EQ(on(3, 28)->fireDate - on(3, 27)->fireDate, 82800.0) << "the night the clocks go forward";

    struct Day {
        const char* name;
        int month, day;
        std::string body;
        int badge;
    };
    // On a notification's day D, bills due up to D count as overdue and those from D+1 to D+7 as
    // due soon: on 22 March that reaches the 29th, on 21 March only the 28th. The badge set by
    // rebuild differs, as it takes a bill due today as due soon and leaves out last month's. The
    // badge on a notification equals the number of bills named in its body, for example 3 + 3 = 6.
    // The overdue sentence ends with a line break even when nothing follows.
    const Day days[] = {
        {"Gym still overdue, Savings 8 days ahead is not due soon", 3, 21,
         item("Gym", "25", "2027-02-25", true) + ", " + item("Power", "40", "2027-03-05", false) + ", " +
             item("Water", "12", "2027-03-20", false) + " are overdue.\n" + item("Phone", "30", "2027-03-26", true) +
             ", " + item("Rent", "900", "2027-03-27", true) + " are due soon.",
         5},
        {"Savings 7 days ahead is due soon", 3, 22,
         item("Gym", "25", "2027-02-25", true) + ", " + item("Power", "40", "2027-03-05", false) + ", " +
             item("Water", "12", "2027-03-20", false) + " are overdue.\n" + item("Phone", "30", "2027-03-26", true) +
             ", " + item("Rent", "900", "2027-03-27", true) + ", " + item("Savings", "100", "2027-03-29", true) +
             " are due soon.",
         6},
        {"a bill due on the day is overdue; Gym is over a month old", 3, 26,
         item("Power", "40", "2027-03-05", true) + ", " + item("Water", "12", "2027-03-20", false) + ", " +
             item("Phone", "30", "2027-03-26", false) + " are overdue.\n" + item("Rent", "900", "2027-03-27", true) +
             ", " + item("Savings", "100", "2027-03-29", true) + " are due soon.",
         5},
        {"nothing left due soon", 4, 3,
         item("Power", "40", "2027-03-05", true) + ", " + item("Water", "12", "2027-03-20", false) + ", " +
             item("Phone", "30", "2027-03-26", false) + ", " + item("Rent", "900", "2027-03-27", false) + ", " +
             item("Savings", "100", "2027-03-29", false) + " are overdue.\n",
         5},
    };
    for (const Day& d : days) {
        SCOPED_TRACE(d.name);
        const auto* n = on(d.month, d.day);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->body, d.body);
        EXPECT_EQ(n->badge, d.badge);
    }
}

TEST_F(BillReminderScheduleTest, OneBillReadsIsAndADueSoonOnlyDayStartsWithIt) {
    payee(1, "Power");
    bill(1, "2027-03-24", 40);
    BillReminderSchedule::rebuild();
    EXPECT_EQ(badges, std::vector<int>{1});
    ASSERT_EQ(scheduled.size(), 14u) << "due soon from tomorrow, then overdue to the end";
    ASSERT_NE(on(3, 23), nullptr);
    // One bill takes "is" where several take "are".
    EXPECT_EQ(on(3, 23)->body, item("Power", "40", "2027-03-24", true) + " is due soon.");
    ASSERT_NE(on(3, 24), nullptr);
    // On its due date the bill has already moved to the overdue sentence.
    EXPECT_EQ(on(3, 24)->body, item("Power", "40", "2027-03-24", true) + " is overdue.\n");
}

TEST_F(BillReminderScheduleTest, SwitchesAndTheHourOfTheReminders) {
    payee(1, "Power");
    // Due today, so the badge counts it as due soon while every later notification calls it
    // overdue.
    bill(1, "2027-03-20", 40);

    struct Case {
        const char* name;
        const char* reminders;
        const char* badge;
        int hour;
        // What rebuild sets on the application at once; notificationBadge is what each scheduled
        // notification carries.
        int expectedBadge;
        std::size_t notifications;
        int notificationBadge;
    };
    const Case cases[] = {
        // 06:00 + 4 hours: today's reminder at 10:00 is still ahead.
        {"reminders at 10:00", "Y", "Y", 4, 1, 15, 1},
        {"badge off: cleared, and none on the notifications", "Y", "N", 2, 0, 14, 0},
        {"reminders off: all cancelled, the badge kept up", "N", "Y", 2, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec(fnd::format("UPDATE Settings SET showBillReminders = '%@', showBillBadge = '%@', billNotifyHour = %d;",
                         c.reminders, c.badge, c.hour));
        // Only the badge and cancel records start afresh for each case. The scheduled list keeps
        // its old entries on purpose, so that the counts below show whether rebuild removed them.
        badges.clear();
        cancels = 0;
        scheduled.push_back({});  // left over from an earlier rebuild
        BillReminderSchedule::rebuild();
        EXPECT_EQ(badges, std::vector<int>{c.expectedBadge});
        EXPECT_EQ(cancels, 1);
        ASSERT_EQ(scheduled.size(), c.notifications);
        for (const auto& n : scheduled) EXPECT_EQ(n.badge, c.notificationBadge);
        // 15 is today and the 14 days after it. Today takes part because 10:00 is still ahead of
        // the clock's 09:00.
        if (c.notifications == 15) {
            ASSERT_NE(on(3, 20), nullptr);
            EXPECT_EQ(on(3, 20)->fireDate, testenv::localTime(2027, 3, 20, 10));
        }
    }
}

TEST_F(BillReminderScheduleTest, WithoutNotificationsTheBadgeAndHomeTotalsStillFollowTheBills) {
    LedgerHooks::Hooks badgeOnly;
    badgeOnly.setBadgeNumber = [this](int n) { badges.push_back(n); };
    badgeOnly.cancelAllNotifications = [this] { ++cancels; };
    // Replaces the hooks from SetUp. There is a cancel hook but no schedule hook, and that is what
    // marks an application without local notifications.
    LedgerHooks::install(std::move(badgeOnly));

    payee(1, "Power");
    HomeViewCache::clearAll();  // totals of an earlier ledger
    // This read also fills the cache, which is why the total stays 0.0 after the bill is inserted,
    // until rebuild drops the cached value.
    EXPECT_EQ(HomeViewCache::getUnpaidBillTotal(), 0.0);
    bill(1, "2027-03-25", 40);
    EXPECT_EQ(HomeViewCache::getUnpaidBillTotal(), 0.0) << "cached until the reminders are rebuilt";
    BillReminderSchedule::rebuild();
    EXPECT_EQ(HomeViewCache::getUnpaidBillTotal(), 40.0);
    EXPECT_EQ(badges, std::vector<int>{1});
    EXPECT_EQ(cancels, 0) << "an application without local notifications is not asked to cancel them";
}

// Overdue runs from the first of the current month to yesterday, and due soon from today for the
// number of days set, here 20 to 26 March. The counts are read straight from the bills, without a
// rebuild.
TEST_F(BillReminderScheduleTest, DueCountsOfTheBillsDueAlert) {
    payee(1, "Power");
    bill(1, "2027-02-28", 1);  // last month: not counted
    bill(1, "2027-03-01", 1);  // overdue
    bill(1, "2027-03-19", 1);  // overdue
    bill(1, "2027-03-20", 1);  // due soon
    bill(1, "2027-03-26", 1);  // due soon
    bill(1, "2027-03-27", 1);  // later
    bill(1, "2027-03-21", 1, "Y");
    const auto due = BillReminderSchedule::dueCounts();
    EXPECT_EQ(due.overdue, 2);
    EXPECT_EQ(due.dueSoon, 2);
    // 0 stands for one day, so the window shrinks to today and the bill of the 26th drops out.
    exec("UPDATE Settings SET billLookForward = 0;");
    EXPECT_EQ(BillReminderSchedule::dueCounts().dueSoon, 1) << "\"1 day\": a bill due today is still due soon";
}

}  // namespace
