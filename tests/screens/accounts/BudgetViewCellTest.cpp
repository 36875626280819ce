/*
 * Checks how a budget row turns its amounts into a bar, texts and colours. The first two tests
 * call the bar's arithmetic and drawing directly; the others run once per device kind and go
 * through laidOut, which fills a cell as its owner would and lays it out. Expectations are then
 * read from the cell's labels, its progress view and its available amount, which is handed in as a
 * value of its own beside budget and spending.
 */
#include <gtest/gtest.h>

#include "BudgetTestSupport.h"
#include "Classes/ledger/core/HomeCurrency.h"
#include "Classes/screens/accounts/BudgetViewCell.h"
#include "Classes/screens/look/PaletteColors.h"
#include "Classes/screens/look/UIColor_myadditions.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/DrawingContext.h"
#include "support/ScreenFixture.h"

namespace {

// Money in, bar out, for a full width of 150. With total = budget + rollover, a row within its
// total splits at 150 × spent / total (total 150, spent 120: 120), an overspent one at 150 × total
// / spent (total 50, spent 80: 93.75). A negative total keeps the full length but has no first
// part; a total of 0 has no bar and is overspent only if something was spent.
struct BarCase {
    const char* name;
    double budget, rollover, spent;
    double length, firstPart;
    bool overspent;
};

// clang-format off
const BarCase kBars[] = {
    {"a quarter spent",                      100,   0,  25, 150,  37.5, false},
    {"twice the budget spent",               100,   0, 200, 150,  75,   true},
    {"within budget plus rollover",          100,  50, 120, 150, 120,   false},
    {"negative rollover overspent",          100, -50,  80, 150,  93.75, true},
    {"no budget: no bar",                      0,   0,  40,   0,   0,   true},
    {"nothing at all",                         0,   0,   0,   0,   0,   false},
    {"budget and rollover add up to 0",      100, -100,  0,   0,   0,   false},
    {"negative budget, nothing spent",       100, -150,  0, 150,   0,   true},
    {"negative budget, something spent",     100, -150, 30, 150,   0,   true},
};
// clang-format on

TEST(BudgetViewCellBar, SharesOfTheBarFollowBudgetRolloverAndSpending) {
    for (const BarCase& c : kBars) {
        SCOPED_TRACE(c.name);
        const BudgetViewCell::Bar bar = BudgetViewCell::barFor(c.budget, c.rollover, c.spent, 150);
        EXPECT_DOUBLE_EQ(bar.length, c.length);
        EXPECT_DOUBLE_EQ(bar.firstPart, c.firstPart);
        EXPECT_EQ(bar.overspent, c.overspent);
    }
}

TEST(BudgetViewCellBar, APartBelowOnePointIsDrawnFromZeroWithTheGapAtTheStart) {
    ProgressView bar({0, 0, 150, 5});
    // Less than one point of first part reads back as 0, and the gap, drawn last, then sits at x 0
    // with a width of 1.
    bar.setMidx(0.6f);
    bar.setEndx(150);
    EXPECT_EQ(bar.midx(), 0);
    ui::DrawingContext g;
    bar.draw(g);
    const auto& gap = g.commands().back();
    EXPECT_EQ((*gap["rect"].list())[0].asReal(), 0);
    EXPECT_EQ((*gap["rect"].list())[2].asReal(), 1);
}

class BudgetViewCellTest : public budgettest::BudgetScreenTest {
protected:
    // The labels and the bar are read after layoutSubviews, so every input has to be in place
    // before that call.
    std::shared_ptr<BudgetViewCell> laidOut(double budget, double rollover, double spent, double available,
                                            int cycle = 0, int position = 0) {
        auto cell = std::make_shared<BudgetViewCell>();
        cell->setFrame({0, 0, 320, 45});
        cell->label1Str = "Groceries";
        cell->icon = "Lunch.png";
        cell->budgetAmount = budget;
        cell->rolloverBalance = rollover;
        cell->expAmount = spent;
        cell->availableAmount = available;
        cell->budgetCycle = cycle;
        cell->position = position;
        cell->layoutSubviews();
        return cell;
    }
};

TEST_P(BudgetViewCellTest, ShowsBudgetWithRolloverSpendingAvailableAndTheBar) {
    auto cell = laidOut(100, 50, 120, 30, 0, 7);
    EXPECT_EQ(cell->label1()->text(), "Groceries");
    EXPECT_EQ(cell->label2()->text(), "$150.00");
    EXPECT_EQ(cell->labelCycle()->text(), "Monthly");
    EXPECT_EQ(cell->label3()->text(), "$120.00");
    EXPECT_EQ(cell->label4()->text(), "$30.00");
    EXPECT_EQ(cell->label4()->textColor(), UIColor_myadditions::textGreen2());
    EXPECT_EQ(cell->iconImage()->tintColor(), paletteColors[2]) << "position 7 takes palette entry 2";
    // The split is kept as a float, hence the cast: 300 × 120 / 150 = 240 on a tablet, 120
    // elsewhere.
    const double length = ui::Device::isTablet() ? 300 : 150;
    EXPECT_DOUBLE_EQ(cell->progressView()->frame().width, length);
    EXPECT_FLOAT_EQ(cell->progressView()->midx(), static_cast<float>(length * 120 / 150));
    EXPECT_EQ(cell->progressView()->secondPartColor(), paletteColors[2]);
}

TEST_P(BudgetViewCellTest, TextsFollowWhatTheOwnerHandsIt) {
    struct Case {
        const char* name;
        double budget, rollover, spent, available;
        int cycle;
        const char *budgetText, *cycleText, *spentText, *availableText;
        ui::Color availableColor;
    };
    // A row with neither budget nor spending stays blank, while spending alone brings back $0.00
    // as the budget but no cycle name. 99.996 prints as $100.00, so the 0.004 left over has to
    // look like zero in colour as well as in text.
    const Case cases[] = {
        {"no budget, spending", 0, 0, 40, -40, 0, "$0.00", "", "$40.00", "-$40.00",
         UIColor_myadditions::tangoScarletRedMedium()},
        {"nothing at all", 0, 0, 0, 0, 0, "", "", "", "", UIColor_myadditions::appTextColor2()},
        {"a tiny available amount is zero", 100, 0, 99.996, 0.004, 0, "$100.00", "Monthly", "$100.00", "$0.00",
         UIColor_myadditions::appTextColor2()},
        {"no cycle name for -1", 100, 0, 10, 90, -1, "$100.00", "", "$10.00", "$90.00",
         UIColor_myadditions::textGreen2()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto cell = laidOut(c.budget, c.rollover, c.spent, c.available, c.cycle);
        EXPECT_EQ(cell->label2()->text(), c.budgetText);
        EXPECT_EQ(cell->labelCycle()->text(), c.cycleText);
        EXPECT_EQ(cell->label3()->text(), c.spentText);
        EXPECT_EQ(cell->label4()->text(), c.availableText);
        EXPECT_EQ(cell->label4()->textColor(), c.availableColor);
        EXPECT_EQ(cell->label1()->text(), "Groceries");
    }
    // Layout writes the zero back into the cell's own field, not only into the label.
    EXPECT_EQ(laidOut(0, 0, 0, 0.004)->availableAmount, 0);
}

// Less than the home currency's smallest unit is nothing available; a whole unit is kept, be it a
// cent, a fils or a yen.
TEST_P(BudgetViewCellTest, WhatIsBelowTheHomeCurrencysSmallestUnitIsNone) {
    struct Case {
        const char* home;
        const char* locale;
        double budget, spent;
        double shown;  // the available amount laid out
    };
    // As doubles, 12.346 - 12.345 only comes close to 0.001, yet it has to count as a whole fils;
    // a bare comparison with the unit could lose it. Overspending by 0.0004 dinars, 0.004 dollars
    // or 0.4 yen is below the unit and becomes 0.
    const Case cases[] = {
        {"KWD", "ar_KW", 12.341, 12.345, 12.341 - 12.345},
        {"KWD", "ar_KW", 12.345, 12.341, 12.345 - 12.341},
        {"KWD", "ar_KW", 12.3450, 12.3454, 0},
        {"KWD", "ar_KW", 12.346, 12.345, 12.346 - 12.345},
        {"USD", "en_US", 12.34, 12.344, 0},
        {"USD", "en_US", 12.34, 12.35, 12.34 - 12.35},
        {"JPY", "ja_JP", 1200, 1200.4, 0},
        {"JPY", "ja_JP", 1200, 1201, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.home) + " " + std::to_string(c.spent));
        // The home currency has to be set before the cell is laid out, since its smallest unit
        // decides what counts as nothing.
        ASSERT_TRUE(HomeCurrency::change(c.home, c.locale, c.home));
        auto cell = laidOut(c.budget, 0, c.spent, c.budget - c.spent);
        EXPECT_DOUBLE_EQ(cell->availableAmount, c.shown);
        // The colour goes by the amount after the cut: -0.0004 dinars is neutral, not red.
        EXPECT_EQ(cell->label4()->textColor(), c.shown > 0   ? UIColor_myadditions::textGreen2()
                                               : c.shown < 0 ? UIColor_myadditions::tangoScarletRedMedium()
                                                             : UIColor_myadditions::appTextColor2());
    }
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, BudgetViewCellTest, testenv::everyDeviceKind(), testenv::deviceKindName);

}  // namespace
