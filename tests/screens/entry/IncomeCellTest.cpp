/*
 * Lays out an income cell at several widths and compares the frames of its labels and mark with
 * fixed numbers, then checks fonts, colours and text replacement on a second cell that needs no
 * layout. The suite runs once per device kind, so the table of widths names the kind of each row
 * and a run picks out its own.
 */
#include <gtest/gtest.h>

#include "Classes/screens/entry/IncomeCell.h"
#include "support/ScreenFixture.h"

namespace {

class IncomeCellTest : public testenv::ScreenFixture {};

// The right-hand column: 225 from the right on tablets, 220 on larger phones, x 70 on small phones.
TEST_P(IncomeCellTest, TheRightHandColumnFollowsTheDevice) {
    const struct {
        ui::DeviceKind kind;
        double width, column, nameWidth;
    } cases[] = {
        {ui::DeviceKind::Phone, 320, 70, 200},       {ui::DeviceKind::Phone, 600, 70, 200},
        {ui::DeviceKind::LargePhone, 375, 155, 200}, {ui::DeviceKind::LargePhone, 414, 194, 200},
        {ui::DeviceKind::Tablet, 703, 478, 500},
    };
    for (const auto& c : cases) {
        // The device kind is fixed for the whole run, so rows of other kinds are skipped. A new
        // kind needs a row here, or its run checks nothing.
        if (c.kind != kind()) continue;
        SCOPED_TRACE(c.width);
        IncomeCell cell("OneTimeIncomeCell");
        cell.setFrame({0, 0, c.width, 40});
        cell.layoutSubviews();
        EXPECT_EQ(cell.label1()->frame(), (ui::Rect{15, 0, c.nameWidth, 25}));
        // For example 703 - 225 = 478 on a tablet and 375 - 220 = 155 on a large phone.
        EXPECT_EQ(cell.label2()->frame(), (ui::Rect{c.column, 0, 205, 25}));
        EXPECT_EQ(cell.label4()->frame(), (ui::Rect{c.column, 22, 205, 15}));
        EXPECT_EQ(cell.label3()->frame(), (ui::Rect{15, 22, 280, 15}));
        EXPECT_EQ(cell.mark()->frame(), (ui::Rect{3, 12, 8, 15}));
    }
}

TEST_P(IncomeCellTest, FourLabelsInTheRegularFaceAndTheirColoursAndATextWriteReplacesAllFour) {
    IncomeCell cell("RecurringIncomeCell");
    EXPECT_EQ(cell.reuseIdentifier(), "RecurringIncomeCell");
    EXPECT_EQ(cell.label1()->font(), ui::Font::named("GoogleSansText-Regular", 14));
    EXPECT_EQ(cell.label3()->font(), ui::Font::named("GoogleSansText-Regular", 12));
    EXPECT_EQ(cell.label2()->textAlignment(), ui::TextAlignment::Right);
    EXPECT_EQ(cell.label4()->textAlignment(), ui::TextAlignment::Right);
    EXPECT_EQ(cell.label1()->textColor(), ui::Color::black());
    EXPECT_EQ(cell.label4()->textColor(), ui::Color::rgb(76, 86, 108));
    EXPECT_TRUE(cell.label1()->backgroundColor().isClear());
    cell.setTexts("Salary", "$1,000.00", "Every month", "$12,000.00");
    // The fourth text is left out here, and label4 must then be empty instead of keeping
    // $12,000.00 from the call before.
    cell.setTexts("Bonus", "$50.00", "Once");
    EXPECT_EQ(cell.displayedText(), "Bonus");
    EXPECT_EQ(cell.label4()->text(), "");
    const auto& parts = cell.contentView()->subviews();
    ASSERT_EQ(parts.size(), 5u);
    EXPECT_EQ(parts[0], cell.label1());
    EXPECT_EQ(parts[4], cell.mark());
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, IncomeCellTest, testenv::everyDeviceKind(), testenv::deviceKindName);

}  // namespace
