/*
 * Checks the date picker screen from opening to answer: the day it writes out, the minimum date,
 * and what its delegate receives from Select and Cancel. The fixture opens the screen from the
 * catalogue with its inputs already set and collects the answers in a recording delegate. Tests
 * then turn the wheel or type a date, read the written-out day in label2, and compare the date
 * that Select sends as extraParam2. The last case checks the layout and the wheel style.
 */
#include <gtest/gtest.h>

#include "Classes/screens/entry/DatePickerViewController.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "EntryTestSupport.h"
#include "Platform/foundation/Clock.h"
#include "Platform/ui/NavigationController.h"

namespace {

class DatePickerViewControllerTest : public testenv::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        // The expected day texts are English, such as "Tuesday, March 05, 2024", so the home
        // locale is fixed before a picker opens.
        entrytest::useHome("USD", "en_US");
    }
    std::shared_ptr<DatePickerViewController> openWith(std::optional<fnd::Date> date,
                                                       std::optional<fnd::Date> minimum = std::nullopt) {
        auto picker = ScreenCatalogue::open<DatePickerViewController>("DatePickerViewController");
        // The inputs are set before show(), so the view already finds its date, minimum and label
        // when it loads.
        picker->date = date;
        picker->minimumDate = minimum;
        picker->labelString = "Income Date";
        // The delegate is a plain pointer to a member of the fixture, which lives until the test
        // is over.
        picker->delegate = &answers;
        picker->delegateContext = "SelectDate";
        show(ui::NavigationController::withRoot(picker));
        d.layout();
        return picker;
    }
    static fnd::Date noonOf(int year, int month, int day) { return {testenv::localTime(year, month, day)}; }
    entrytest::Answers answers;
};

TEST_P(DatePickerViewControllerTest, OpenedWithoutADateItShowsTodayAndSelectAnswersThatMoment) {
    auto picker = openWith(std::nullopt);
    EXPECT_EQ(d.title(), "Pick Date");
    EXPECT_EQ(d.text("label1"), "Income Date");
    EXPECT_EQ(d.text("label2"), "Sunday, December 13, 2026");
    ASSERT_TRUE(d.tap("Select"));
    ASSERT_EQ(answers.all.size(), 1u);
    EXPECT_EQ(answers.last().controller, picker.get());
    EXPECT_FALSE(answers.last().parentNeedsReload);
    EXPECT_EQ(answers.last().extraParam.asString(), "SelectDate");
    ASSERT_TRUE(answers.last().extraParam2.isDate());
    // The picker takes its moment at opening and the clock is read again here, so this holds only
    // while the test clock stands still in between.
    EXPECT_DOUBLE_EQ(answers.last().extraParam2.date()->secondsSince1970, fnd::Clock::now());
    EXPECT_TRUE(answers.last().extraParam3.isNull());
}

TEST_P(DatePickerViewControllerTest, TheWrittenOutDayFollowsTheWheelAndSelectAnswersIt) {
    // The returned pointer can be dropped because the navigation controller on screen keeps the
    // picker.
    openWith(noonOf(2024, 3, 5));
    EXPECT_EQ(d.text("label2"), "Tuesday, March 05, 2024");
    ASSERT_TRUE(d.pickDate("datePicker", noonOf(2024, 2, 29).secondsSince1970));
    EXPECT_EQ(d.text("label2"), "Thursday, February 29, 2024");
    ASSERT_TRUE(d.tap("Select"));
    EXPECT_EQ(*answers.last().extraParam2.date(), noonOf(2024, 2, 29));
}

// A date typed into the field takes the wheel's path: a whole date rewrites the written-out day, a
// date still being typed leaves the day and the field's date as they were.
TEST_P(DatePickerViewControllerTest, ATypedDateRewritesTheWrittenOutDayOnceItIsWhole) {
    struct Case {
        const char* typed;
        const char* day;
        const char* field;
    };
    // The picker opens on 2024-03-05, so a refused text shows up as that date kept. 2024-02-29
    // exists and is taken, while 2025-02-29 does not, as 2025 is no leap year. 0202-12-10 is a day
    // in the calendar, yet it has to be refused as a year still being typed.
    const Case cases[] = {
        {"2024-02-29", "Thursday, February 29, 2024", "2024-02-29"},
        {"0002-02-29", "Tuesday, March 05, 2024", "2024-03-05"},
        {"0202-12-10", "Tuesday, March 05, 2024", "2024-03-05"},
        {"2025-02-29", "Tuesday, March 05, 2024", "2024-03-05"},
        {"", "Tuesday, March 05, 2024", "2024-03-05"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each case gets a picker of its own, otherwise the date taken by the first case would be
        // the starting point of the next.
        auto picker = openWith(noonOf(2024, 3, 5));
        picker->datePicker()->pickLocalText(c.typed);
        EXPECT_EQ(d.text("label2"), c.day);
        // The date is read back through the picker's own text form, which shows that a refused
        // text left the stored date alone and not just the label.
        EXPECT_EQ(picker->datePicker()->localText(picker->datePicker()->date()), c.field);
    }
}

// The wheel allows nothing before the minimum: a date before it opens on it and a turn back stops at it.
TEST_P(DatePickerViewControllerTest, TheWheelStopsAtTheMinimumDate) {
    // The opening date lies eleven days before the minimum, so the wheel must already stand on
    // December 1 when it appears.
    openWith(noonOf(2026, 11, 20), noonOf(2026, 12, 1));
    EXPECT_EQ(d.text("label2"), "Tuesday, December 01, 2026");
    ASSERT_TRUE(d.pickDate("datePicker", noonOf(2026, 11, 2).secondsSince1970));
    EXPECT_EQ(d.text("label2"), "Tuesday, December 01, 2026");
    // A date after the minimum still goes through, so the limit works in one direction only.
    ASSERT_TRUE(d.pickDate("datePicker", noonOf(2026, 12, 24).secondsSince1970));
    ASSERT_TRUE(d.tap("Select"));
    EXPECT_EQ(*answers.last().extraParam2.date(), noonOf(2026, 12, 24));
}

// Phones have a Cancel that answers no date; tablets show only "Select".
TEST_P(DatePickerViewControllerTest, CancelOnPhonesAnswersNoDate) {
    auto picker = openWith(noonOf(2026, 12, 13));
    // Tablets have nothing to tap, so the case ends here for them after checking that the button
    // is absent.
    if (kind() == ui::DeviceKind::Tablet) {
        EXPECT_EQ(picker->navigationItem().leftBarButtonItem(), nullptr);
        EXPECT_FALSE(d.exists("Cancel"));
        return;
    }
    ASSERT_TRUE(d.tap("Cancel"));
    ASSERT_EQ(answers.all.size(), 1u);
    EXPECT_EQ(answers.last().extraParam.asString(), "SelectDate");
    // A null date is what tells Cancel from Select; the context string arrives in both cases.
    EXPECT_TRUE(answers.last().extraParam2.isNull());
    EXPECT_TRUE(answers.last().extraParam3.isNull());
    EXPECT_TRUE(picker->isVisible()) << "the picker does not close itself";
}

TEST_P(DatePickerViewControllerTest, TheContainerIsCentredOnPhonesAndTheWheelIsADateWheel) {
    auto picker = openWith(std::nullopt);
    // Device kinds other than the large phone expect the container at x 0, tablets included.
    const double expectedX = kind() == ui::DeviceKind::LargePhone ? 47 : 0;  // (414 - 320) / 2 on whole points
    EXPECT_EQ(picker->datePicker()->superview()->frame(), (ui::Rect{expectedX, 0, 320, 750}));
    EXPECT_EQ(picker->datePicker()->frame(), (ui::Rect{0, 75, 320, 216}));
    EXPECT_EQ(picker->datePicker()->mode(), ui::DatePickerMode::Date);
    EXPECT_EQ(picker->datePicker()->preferredDatePickerStyle(), ui::DatePickerStyle::Wheels);
    EXPECT_EQ(picker->label1()->textColor(), ui::Color::rgb(76, 86, 108));
    EXPECT_EQ(picker->view()->backgroundColor(), ui::Color::white(0.97));
    // Version 13.3 is just below iOS 13.4, which introduced the date picker styles. The style is
    // checked on a newly opened picker, because the one above was set up under the earlier
    // version.
    ui::Device::setSystemVersion("13.3");
    EXPECT_EQ(openWith(std::nullopt)->datePicker()->preferredDatePickerStyle(), ui::DatePickerStyle::Automatic);
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, DatePickerViewControllerTest, testenv::everyDeviceKind(),
                         testenv::deviceKindName);

}  // namespace
