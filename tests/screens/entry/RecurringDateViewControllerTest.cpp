#include <gtest/gtest.h>

#include "Classes/screens/entry/RecurringDateRequest.h"
#include "Classes/screens/entry/RecurringDateViewController.h"
#include "EntryTestSupport.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/TableViewCell.h"

namespace {

// Keeps each answer of the picker.
struct Answers2 : ChildViewControllerDelegate2 {
    struct Answer {
        fnd::Value context, start, end, now, extra5;
    };
    void childControllerDone(ui::ViewController&, bool parentNeedsReload, const fnd::Value& p1, const fnd::Value& p2,
                             const fnd::Value& p3, const fnd::Value& p4, const fnd::Value& p5) override {
        EXPECT_FALSE(parentNeedsReload);
        all.push_back({p1, p2, p3, p4, p5});
    }
    std::vector<Answer> all;
};

constexpr double kDay = 86400;

class RecurringDateViewControllerTest : public testenv::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        entrytest::useHome("USD", "en_US");
    }
    std::shared_ptr<RecurringDateViewController> open(const std::string& nextDateText, std::optional<fnd::Date> end,
                                                      bool generateNow) {
        picker = std::dynamic_pointer_cast<RecurringDateViewController>(
            RecurringDateRequest::forForm(&answers, nextDateText, end, generateNow).open());
        EXPECT_NE(picker, nullptr);
        show(ui::NavigationController::withRoot(picker));
        d.layout();
        return picker;
    }
    std::string rowValue(int row) {
        auto cell = picker->myTableView()->cellForRow({0, row});
        if (!cell) return "(no row)";
        return cell->detailTextLabel()->text();
    }
    static fnd::Date day(int y, int m, int dd) { return {testenv::localTime(y, m, dd, 0)}; }
    bool turnWheel(fnd::Date date) { return d.pickDate("datePicker", date.secondsSince1970); }

    Answers2 answers;
    std::shared_ptr<RecurringDateViewController> picker;
};

// Opened for a new entry without an end: tomorrow as start and earliest start, "No end", and "Now"
// refused until an end date is turned in, which then proposes "Now".
TEST_P(RecurringDateViewControllerTest, NowGoesOnlyWithAnEndDate) {
    open("", std::nullopt, false);
    EXPECT_EQ(d.title(), "Recurring");
    EXPECT_EQ(picker->startDate, day(2026, 12, 14));
    EXPECT_EQ(rowValue(0), "Dec 14, 2026");
    EXPECT_EQ(rowValue(1), "No end (indefinite)");
    EXPECT_EQ(d.text("segmentLabel"), "Generate future entries");
    EXPECT_TRUE(picker->segControlNeedsDisabling());
    ASSERT_TRUE(d.selectSegment("segControl", 1));
    EXPECT_EQ(picker->segControl()->selectedSegmentIndex(), 0);

    ASSERT_TRUE(d.selectRow("End"));
    EXPECT_EQ(*picker->datePicker()->minimumDate(), day(2026, 12, 14).secondsSince1970);
    EXPECT_EQ(*picker->datePicker()->maximumDate(), day(2026, 12, 14).secondsSince1970 + 730 * kDay);
    ASSERT_TRUE(turnWheel(day(2027, 3, 1)));
    EXPECT_EQ(rowValue(1), "Mar 1, 2027");
    EXPECT_EQ(picker->segControl()->selectedSegmentIndex(), 1);
    ASSERT_TRUE(d.tap("Save"));
    ASSERT_EQ(answers.all.size(), 1u);
    EXPECT_EQ(answers.all[0].context.asString(), "SelectDate");
    EXPECT_EQ(*answers.all[0].start.date(), day(2026, 12, 14));
    EXPECT_EQ(*answers.all[0].end.date(), day(2027, 3, 1));
    EXPECT_TRUE(answers.all[0].now.asBool());
    EXPECT_TRUE(answers.all[0].extra5.isNull());
}

// The start comes from the form's field; moving it past the end moves the end along, and choosing
// "End" again clears the end and falls back to "On Due Date".
TEST_P(RecurringDateViewControllerTest, TheEndFollowsALaterStartAndSelectingEndClearsIt) {
    open("Jan 10, 2027", day(2027, 2, 1), false);
    EXPECT_EQ(picker->startDate, day(2027, 1, 10));
    EXPECT_EQ(picker->segControl()->selectedSegmentIndex(), 0);
    EXPECT_FALSE(picker->segControlNeedsDisabling());
    ASSERT_TRUE(turnWheel(day(2027, 3, 5)));
    EXPECT_EQ(rowValue(0), "Mar 5, 2027");
    EXPECT_EQ(rowValue(1), "Mar 5, 2027");
    ASSERT_TRUE(d.selectRow("End"));
    EXPECT_EQ(rowValue(1), "No end (indefinite)");
    ASSERT_TRUE(d.tap("Save"));
    EXPECT_TRUE(answers.all[0].end.isNull());
    EXPECT_FALSE(answers.all[0].now.asBool());
}

// A form that generates now: the choice is hidden, the open end shows the start, and Save reports
// "Now" with an end date and "On Due Date" once the end is cleared.
TEST_P(RecurringDateViewControllerTest, OpenedGeneratingNowTheChoiceFollowsTheEndDate) {
    open("Jan 10, 2027", day(2027, 6, 1), true);
    EXPECT_TRUE(picker->segControl()->isHidden());
    EXPECT_FALSE(d.exists("segmentLabel"));
    ASSERT_TRUE(d.tap("Save"));
    EXPECT_TRUE(answers.all.back().now.asBool());
    ASSERT_TRUE(d.selectRow("End"));
    EXPECT_EQ(rowValue(1), "Jan 10, 2027");
    ASSERT_TRUE(d.tap("Save"));
    EXPECT_FALSE(answers.all.back().now.asBool());
    EXPECT_TRUE(answers.all.back().end.isNull());
}

// Phones cancel with an empty answer; tablets have no Cancel (a tap outside the popover closes it).
TEST_P(RecurringDateViewControllerTest, CancelAnswersTheContextAlone) {
    open("", std::nullopt, false);
    if (kind() == ui::DeviceKind::Tablet) {
        EXPECT_FALSE(d.exists("Cancel"));
        return;
    }
    ASSERT_TRUE(d.tap("Cancel"));
    ASSERT_EQ(answers.all.size(), 1u);
    EXPECT_EQ(answers.all[0].context.asString(), "SelectDate");
    EXPECT_TRUE(answers.all[0].start.isNull());
    EXPECT_TRUE(answers.all[0].now.isNull());
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, RecurringDateViewControllerTest, testenv::everyDeviceKind(),
                         testenv::deviceKindName);

}  // namespace
