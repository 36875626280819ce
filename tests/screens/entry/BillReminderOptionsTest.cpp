/*
 * The reminder settings screen is driven through its switches and rows, and each change is
 * followed to the Settings table, the scheduled notifications and the app's badge. SetUp puts
 * recording callbacks into LedgerHooks before it opens the screen, so the tests read the results
 * from two fields of the fixture. Every test starts with both switches off and a single unpaid
 * bill, which keeps the expected badge at 0 or 1 and makes the first reminder's date easy to work
 * out.
 */
#include <gtest/gtest.h>

#include "Classes/ledger/core/LedgerHooks.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/entry/BillReminderOptions.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/NavigationController.h"
#include "support/BackupRoundTrip.h"
#include "support/ScreenFixture.h"

namespace {

// The ledger's clock reads 2026-12-13 12:00 (UTC). One unpaid bill is due on the 16th.
class BillReminderOptionsTest : public testenv::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        // The stored numbers are not the shown ones: a billLookForward of 6 reads "7 days" and 0
        // reads "1 day", while a billNotifyHour of 2 reads 8:00 AM and 7 reads 1:00 PM, six hours
        // more than the number.
        exec(
            "UPDATE Settings SET showBillReminders = 'N', showBillBadge = 'N', billLookForward = 6, billNotifyHour = "
            "2;");
        exec("INSERT INTO Payee(key, name) VALUES(1, 'Power');");
        exec("INSERT INTO Bill(payeeKey, dueDate, amount, paid, billType) VALUES(1, '2026-12-16', 40, 'N', 0);");
        LedgerHooks::Hooks hooks;
        hooks.setBadgeNumber = [this](int n) { badge = n; };
        // Cancelling empties the list, so it holds just the notifications scheduled since the last
        // cancel.
        hooks.cancelAllNotifications = [this] { scheduled.clear(); };
        hooks.scheduleNotification = [this](const LedgerHooks::Notification& n) { scheduled.push_back(n); };
        LedgerHooks::install(std::move(hooks));
        show(ui::NavigationController::withRoot(ScreenCatalogue::open("BillReminderOptions")));
    }
    void TearDown() override {
        // The installed callbacks capture this test object, so they have to be gone before it is
        // destroyed.
        LedgerHooks::reset();
        ScreenFixture::TearDown();
    }
    static std::string setting(const std::string& column) {
        return Utilities::getSingleValueFromSql("SELECT " + column + " FROM Settings;", "");
    }

    // Starts at a value that no count of bills can have, so an expected 0 proves that the badge
    // was really set.
    int badge = -1;
    std::vector<LedgerHooks::Notification> scheduled;
};

TEST_P(BillReminderOptionsTest, ShowsTheFourSettings) {
    EXPECT_EQ(d.title(), "Bill Reminders");
    for (const char* shown : {"Show Alerts", "Remind Before", "7 days", "Remind At", "8:00 AM", "Show Badge"})
        EXPECT_TRUE(d.exists(shown)) << shown;
    EXPECT_FALSE(d.find<ui::Switch>("alertSwitch")->isOn());
    EXPECT_FALSE(d.find<ui::Switch>("badgeSwitch")->isOn());
}

TEST_P(BillReminderOptionsTest, TheSwitchesStoreTheirSettingAndRebuildTheReminders) {
    EXPECT_FALSE(app().allowsUserNotifications());
    ASSERT_TRUE(d.setSwitch("alertSwitch", true));
    EXPECT_EQ(setting("showBillReminders"), "Y");
    EXPECT_TRUE(app().allowsUserNotifications()) << "switching on asks for permission";
    // From tomorrow's 08:00 (today's has passed), each day with the bill overdue or due within 7 days.
    ASSERT_FALSE(scheduled.empty());
    EXPECT_EQ(scheduled.front().fireDate, testenv::localTime(2026, 12, 14, 8));
    // Alerts alone carry no number: with the badge switch off, both the notification and the app's
    // badge get 0.
    EXPECT_EQ(scheduled.front().badge, 0);
    EXPECT_EQ(badge, 0);

    ASSERT_TRUE(d.setSwitch("badgeSwitch", true));
    EXPECT_EQ(setting("showBillBadge"), "Y");
    EXPECT_EQ(badge, 1);
    EXPECT_EQ(scheduled.front().badge, 1);

    ASSERT_TRUE(d.setSwitch("alertSwitch", false));
    EXPECT_EQ(setting("showBillReminders"), "N");
    EXPECT_TRUE(scheduled.empty());
    // The two switches are independent: turning alerts off drops the notifications but leaves the
    // badge at 1 for the bill due in three days.
    EXPECT_EQ(badge, 1);
    ASSERT_TRUE(d.setSwitch("badgeSwitch", false));
    EXPECT_EQ(badge, 0);
}

TEST_P(BillReminderOptionsTest, AChosenHourOrLeadTimeIsStoredAndReschedules) {
    ASSERT_TRUE(d.setSwitch("alertSwitch", true));
    ASSERT_TRUE(d.selectRow("Remind At"));
    EXPECT_EQ(d.title(), "Remind At");
    ASSERT_TRUE(d.selectRow("1:00 PM"));
    EXPECT_EQ(setting("billNotifyHour"), "7");
    // Choosing an hour closes the list by itself; no step back is needed.
    EXPECT_EQ(d.title(), "Bill Reminders");
    EXPECT_TRUE(d.exists("1:00 PM"));
    // Today's 13:00 is still ahead.
    ASSERT_FALSE(scheduled.empty());
    // 13:00 today is later than the clock's 12:00, and the 13th lies within 7 days of the 16th, so
    // the first reminder falls today.
    EXPECT_EQ(scheduled.front().fireDate, testenv::localTime(2026, 12, 13, 13));

    ASSERT_TRUE(d.selectRow("Remind Before"));
    ASSERT_TRUE(d.selectRow("1 day"));
    EXPECT_EQ(setting("billLookForward"), "0");
    EXPECT_TRUE(d.exists("1 day"));
    // Due on the 16th: reminded only from the 15th on.
    ASSERT_FALSE(scheduled.empty());
    EXPECT_EQ(scheduled.front().fireDate, testenv::localTime(2026, 12, 15, 13));
    EXPECT_TRUE(testenv::backupComesBackWhole());
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, BillReminderOptionsTest, testenv::everyDeviceKind(), testenv::deviceKindName);

}  // namespace
