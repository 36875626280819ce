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

}  // namespace
