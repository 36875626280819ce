#include <gtest/gtest.h>

#include "Platform/foundation/Clock.h"
#include "Platform/ui/DatePicker.h"
#include "UiTestSupport.h"

namespace {

class DatePickerTest : public ScreenTest {};

TEST_F(DatePickerTest, ANewPickerShowsTheClocksNowWithinItsBounds) {
    ui::DatePicker picker;
    EXPECT_DOUBLE_EQ(picker.date(), fnd::Clock::now());
    picker.setMinimumDate(fnd::Clock::now() + 86400);
    EXPECT_DOUBLE_EQ(picker.date(), fnd::Clock::now() + 86400);
    picker.pick(fnd::Clock::now() - 5 * 86400);
    EXPECT_DOUBLE_EQ(picker.date(), fnd::Clock::now() + 86400);
}

// The page hands over what its date field holds; only a whole valid date changes the picker, and
// then with a change event, so a year typed digit by digit never reaches the screen half-typed.
TEST_F(DatePickerTest, OnlyAWholeValidDateFromThePageIsPicked) {
    ui::DatePicker picker;
    picker.setMode(ui::DatePickerMode::Date);
    int changes = 0;
    picker.addTarget([&](ui::Control&) { ++changes; }, ui::ControlEvent::ValueChanged);
    ASSERT_TRUE(picker.pickLocalText("2026-12-10"));
    const struct {
        const char* text;
        bool picked;
        const char* shown;
    } cases[] = {
        {"0002-12-10", false, "2026-12-10"},  // the year's first digit typed
        {"0202-12-10", false, "2026-12-10"}, {"2026-00-10", false, "2026-12-10"}, {"2026-13-10", false, "2026-12-10"},
        {"2026-02-30", false, "2026-12-10"},  // no 30 February, and no roll into March
        {"2026-12-00", false, "2026-12-10"}, {"2026-12-1", false, "2026-12-10"},  {"", false, "2026-12-10"},
        {"2028-02-29", true, "2028-02-29"},  {"2028-10-29", true, "2028-10-29"},  // one part of the date edited
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(picker.pickLocalText(c.text), c.picked);
        EXPECT_EQ(picker.localText(picker.date()), c.shown);
    }
    EXPECT_EQ(changes, 3);

    picker.setMode(ui::DatePickerMode::DateAndTime);
    EXPECT_FALSE(picker.pickLocalText("0020-10-29T09:30"));
    EXPECT_TRUE(picker.pickLocalText("2028-10-30T09:30"));
    EXPECT_EQ(picker.localText(picker.date()), "2028-10-30T09:30");
}

}  // namespace
