/*
 * Drives the picker screen through the UI driver, once per device kind. A test prepares accounts,
 * opens the screen with openFields, and then for each picker calls openField, answers or leaves
 * it, and calls pickerClosed before looking at the field's text. The helpers hide whether a picker
 * is pushed on a phone or shown in a popover on a tablet. The expected months rely on the test
 * clock standing in December 2026.
 */
#include <gtest/gtest.h>

#include "Classes/ledger/core/AccountBalanceCache.h"
#include "EntryTestSupport.h"
#include "PickerFieldsScreen.h"
#include "Platform/ui/NavigationController.h"

namespace {

using Field = PickerFieldsScreen::Field;

class PickerFieldsScreenTest : public testenv::ScreenFixture {
protected:
    // The home currency and locale are set because the tests compare formatted text such as
    // "$974.50" and "Dec 24, 2026".
    void SetUp() override {
        ScreenFixture::SetUp();
        entrytest::useHome("USD", "en_US");
    }
    // Builds a new screen and navigation controller on each call, so one test can open the fields
    // several times and start without answers each time.
    void openFields() {
        fields = std::make_shared<PickerFieldsScreen>();
        nav = ui::NavigationController::withRoot(fields);
        show(nav);
        d.layout();
    }
    // Taps the field's row and checks its picker is up, pushed or in a popover.
    void openField(const std::string& caption) {
        // ASSERT_TRUE returns from this helper only, not from the test that called it.
        ASSERT_TRUE(d.tap(caption));
        d.layout();
        if (kind() == ui::DeviceKind::Tablet) {
            ASSERT_TRUE(d.popoverVisible());
        } else {
            ASSERT_NE(nav->topViewController(), fields);
        }
    }
    // A tap outside the popover on tablets; on phones Back, or Cancel where the picker has one in its place.
    void leave() {
        if (kind() == ui::DeviceKind::Tablet) {
            ASSERT_TRUE(d.tapOutside());
        } else if (!d.back()) {
            ASSERT_TRUE(d.tap("Cancel"));
        }
    }
    // The picker is gone and the fields show again.
    void pickerClosed() {
        d.layout();
        EXPECT_FALSE(d.popoverVisible());
        EXPECT_EQ(nav->topViewController(), fields);
        EXPECT_TRUE(fields->isVisible());
    }
    std::shared_ptr<PickerFieldsScreen> fields;
    std::shared_ptr<ui::NavigationController> nav;
};

// All cases run on one screen, so each answer must find its own field while earlier answers are
// already there.
TEST_P(PickerFieldsScreenTest, EachPickerAnswersItsFieldAndTheOpenerClosesIt) {
    entrytest::addAccount("Visa", "CREDIT", 10);
    entrytest::addAccount("Savings", "SAVINGS", 10);
    openFields();
    const struct {
        const char* caption;
        Field field;
        std::function<void(ui::Driver&)> answer;
        std::string shown;
    } cases[] = {
        {"Repeat", Field::Choice, [](ui::Driver& driver) { ASSERT_TRUE(driver.selectRow("Every week")); },
         "Every week"},
        {"Email", Field::Email,
         [](ui::Driver& driver) {
             ASSERT_TRUE(driver.type("textField", "me@example.com"));
             ASSERT_TRUE(driver.tap("Save"));
         },
         "me@example.com"},
        {"Split", Field::Split,
         [](ui::Driver& driver) {
             // The argument is the segment's index, not a number of months: index 3 answers "6".
             ASSERT_TRUE(driver.selectSegment("periodSegementedControl", 3));
             ASSERT_TRUE(driver.tap("Save"));
         },
         "6"},
        {"Date", Field::Date,
         [](ui::Driver& driver) {
             // The title view is not stepped here, so the earliest date allowed is December 1,
             // 2026, and the 24th is within range.
             ASSERT_TRUE(driver.pickDate("datePicker", testenv::localTime(2026, 12, 24)));
             ASSERT_TRUE(driver.tap("Select"));
         },
         "Dec 24, 2026"},
        {"Account", Field::Account, [](ui::Driver& driver) { ASSERT_TRUE(driver.selectRow("Visa")); }, "Visa"},
        {"Transfer from", Field::TransferAccount, [](ui::Driver& driver) { ASSERT_TRUE(driver.selectRow("Savings")); },
         "Savings"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        openField(c.caption);
        c.answer(d);
        pickerClosed();
        EXPECT_EQ(fields->answerText(c.field), c.shown);
    }
    // The split picker opens on the months chosen last; the account picker's blank row empties its field.
    openField("Split");
    // Nothing is selected before Save, so the "6" can only come from the months the screen passed
    // in when it opened the picker.
    ASSERT_TRUE(d.tap("Save"));
    EXPECT_EQ(fields->answerText(Field::Split), "6");
    openField("Account");
    ASSERT_TRUE(d.selectRow("Select no account"));
    pickerClosed();
    EXPECT_EQ(fields->answerText(Field::Account), "");
}

// On phones the e-mail and date pickers have Cancel in place of Back: the e-mail screen leaves without
// an answer, the date picker answers no date; either way the field keeps what it had.
TEST_P(PickerFieldsScreenTest, LeavingAPickerWithoutAnAnswerKeepsItsField) {
    entrytest::addAccount("Visa", "CREDIT", 10);
    openFields();
    // Email gets an answer first, so that a kept field can be told from one that was emptied.
    openField("Email");
    ASSERT_TRUE(d.type("textField", "first@example.com"));
    ASSERT_TRUE(d.tap("Save"));
    for (const char* caption : {"Repeat", "Email", "Split", "Date", "Account", "Transfer from"}) {
        SCOPED_TRACE(caption);
        openField(caption);
        if (std::string(caption) == "Email") {
            // Text typed but not saved must be dropped when the picker is left.
            ASSERT_TRUE(d.type("textField", "second@example.com"));
        }
        leave();
        pickerClosed();
    }
    EXPECT_EQ(fields->answerText(Field::Email), "first@example.com");
    for (Field f : {Field::Choice, Field::Split, Field::Date, Field::Account, Field::TransferAccount})
        EXPECT_EQ(fields->answerText(f), "");
}

// The steps build on each other: the offsets run 0, -1, 0, 1, 2. They cross the year's end and
// finish in a 28-day February, which checks the computed last day of the month.
TEST_P(PickerFieldsScreenTest, TheTitleViewStepsThroughTheMonths) {
    openFields();
    const struct {
        const char* button;
        const char *month, *range;
    } steps[] = {
        {nullptr, "Dec 2026", "01-31 Dec 2026"},      {"prevButton", "Nov 2026", "01-30 Nov 2026"},
        {"nextButton", "Dec 2026", "01-31 Dec 2026"}, {"nextButton", "Jan 2027", "01-31 Jan 2027"},
        {"nextButton", "Feb 2027", "01-28 Feb 2027"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.month);
        if (s.button) {
            // The first step has no button and checks the month shown at the start.
            ASSERT_TRUE(d.tap(s.button));
        }
        EXPECT_EQ(d.text("label"), s.month);
        EXPECT_EQ(d.text("label2"), s.range);
    }
    // One step back and three forward: -1 + 3 = 2.
    EXPECT_EQ(fields->monthOffset(), 2);
}

// The last case tells rounding each account from rounding the sum: 0.004 is $0.00 twice, while the
// sum 0.008 would show as $0.01.
TEST_P(PickerFieldsScreenTest, AboveTheFieldsTheAccountsTotal) {
    const struct {
        std::vector<double> balances;
        const char* total;
    } cases[] = {{{}, "$0.00"},
                 {{1000, -25.5}, "$974.50"},
                 {{-2000.75}, "-$2,000.75"},
                 {{0.004, 0.004}, "$0.00"}};  // each account as its row shows it
    for (const auto& c : cases) {
        SCOPED_TRACE(c.total);
        exec("DELETE FROM Account;");
        for (double balance : c.balances) entrytest::addAccount("Account", "CHECKING", balance);
        // The accounts were deleted by plain SQL, so the cache has to be told; otherwise the total
        // of the case before could still show.
        AccountBalanceCache::invalidateAllAccounts();
        // Must follow the changes to the accounts, since the screen reads the total when it
        // appears.
        openFields();
        EXPECT_EQ(d.text("Accounts"), "Accounts");
        EXPECT_TRUE(d.exists(c.total));
    }
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, PickerFieldsScreenTest, testenv::everyDeviceKind(), testenv::deviceKindName);

}  // namespace
