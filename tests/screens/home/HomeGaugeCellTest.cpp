/*
 * Checks the budget gauge cells and the two-caption tile cell by building them directly, without a
 * home screen around them. Gauge progress is followed along both of its outputs, the percentage
 * label and the script sent to the gauge's web view. The gauge cells share the latest fraction
 * across instances, which matters when a page finishes loading after another cell was updated. The
 * layout tests compare frames per device kind, in points.
 */
#include <gtest/gtest.h>

#include "Classes/screens/home/HomeGaugeCell.h"
#include "Classes/screens/home/HomeViewCell9.h"
#include "Classes/screens/home/HomeViewCellRPV2.h"
#include "Classes/screens/home/HomeViewCellRPV9.h"
#include "support/ScreenFixture.h"

namespace {

class HomeGaugeCellTest : public testenv::ScreenFixture {
protected:
    // The gauge cell of the device's home screen, laid out.
    std::shared_ptr<HomeGaugeCell> gaugeCell() {
        // Held as the base type so that the tests can treat both cells alike. The tablet gets a
        // cell of a given size, the phones one that finds its own.
        std::shared_ptr<HomeGaugeCell> cell;
        if (kind() == ui::DeviceKind::Tablet)
            cell = std::make_shared<HomeViewCellRPV2>(ui::Rect{0, 0, 320, 280});
        else
            cell = std::make_shared<HomeViewCellRPV9>();
        // The cell is not put in a window here, so its layout is run by hand before frames are
        // read.
        cell->layoutSubviews();
        return cell;
    }
    // An empty result means that no script has been sent yet, which keeps a comparison from
    // touching back() of an empty list.
    static std::string lastScript(const HomeGaugeCell& cell) {
        const auto& scripts = cell.roundGauge->evaluatedScripts();
        return scripts.empty() ? "" : scripts.back();
    }
};

TEST_P(HomeGaugeCellTest, ProgressMovesTheNeedleAndShowsThePercentage) {
    struct Case {
        double fraction;
        const char* percent;
        const char* script;
    };
    // The percentage is cut off, not rounded: 0.29 * 100 is slightly below 29 in binary floating
    // point, so both outputs give 28. Above 1 the label stays at "100%+" while the needle still
    // gets the real figure, as 1.5 gives 150. At 1.005 the needle stands at 100, yet the label has
    // its plus sign because the fraction itself is over 1.
    const Case cases[] = {
        {1.0, "100%", "changeNeedlePosition(100);"},  {1.005, "100%+", "changeNeedlePosition(100);"},
        {1.5, "100%+", "changeNeedlePosition(150);"}, {0.29, "28%", "changeNeedlePosition(28);"},
        {-0.2, "-20%", "changeNeedlePosition(-20);"}, {0, "0%", "changeNeedlePosition(0);"},
    };
    auto cell = gaugeCell();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fraction);
        cell->setProgress(c.fraction);
        EXPECT_EQ(cell->percentLabel->text(), c.percent);
        EXPECT_EQ(lastScript(*cell), c.script);
    }
}

// Two cells are set before either page has loaded. The later 0.75 goes to the second cell, but
// once the first one's page is ready it takes that value too, in the needle and in the label, in
// place of its own 0.5.
TEST_P(HomeGaugeCellTest, TheLoadedPageTakesTheClassesLatestFraction) {
    auto first = gaugeCell();
    auto second = gaugeCell();
    EXPECT_NE(first->roundGauge->html().find("function changeNeedlePosition"), std::string::npos);
    EXPECT_TRUE(first->roundGauge->isLoading());
    first->setProgress(0.5);
    second->setProgress(0.75);
    // Lets the pending page loads finish; until then isLoading() holds for the first gauge.
    d.drain();
    EXPECT_FALSE(first->roundGauge->isLoading());
    EXPECT_EQ(lastScript(*first), "changeNeedlePosition(75);");
    EXPECT_EQ(first->percentLabel->text(), "75%");
}

TEST_P(HomeGaugeCellTest, GaugeLayoutByDevice) {
    auto cell = gaugeCell();
    // The casts to HomeViewCellRPV9 in the phone branches are valid because gaugeCell() builds
    // that class for each kind other than Tablet. A change there has to be carried over to this
    // switch.
    switch (kind()) {
        case ui::DeviceKind::Phone: {  // 568 points: side by side
            auto& phone = static_cast<HomeViewCellRPV9&>(*cell);
            EXPECT_EQ(phone.wrapperView->frame(), (ui::Rect{0, 0, 320, 163}));
            EXPECT_EQ(cell->title->frame(), (ui::Rect{24, 2, 140, 18}));
            EXPECT_EQ(cell->roundGauge->frame(), (ui::Rect{44, 23, 160, 135}));
            EXPECT_EQ(cell->availableAmount->frame(), (ui::Rect{165, 44, 140, 40}));
            EXPECT_EQ(cell->percentLabel->frame(), (ui::Rect{25, 50, 140, 40}));
            break;
        }
        case ui::DeviceKind::LargePhone: {  // 736 points: stacked, 414 wide
            auto& phone = static_cast<HomeViewCellRPV9&>(*cell);
            EXPECT_EQ(phone.wrapperView->frame(), (ui::Rect{0, 0, 414, 183}));
            EXPECT_EQ(cell->availableCaption->frame(), (ui::Rect{137, 10, 140, 25}));
            EXPECT_EQ(cell->title->frame(), (ui::Rect{137, 65, 140, 18}));
            EXPECT_EQ(cell->roundGauge->frame(), (ui::Rect{155, 85, 180, 86}));
            EXPECT_EQ(cell->percentLabel->frame(), (ui::Rect{137, 113, 140, 40}));
            break;
        }
        case ui::DeviceKind::Tablet:
            EXPECT_EQ(cell->availableCaption->frame().x, 60);
            EXPECT_EQ(cell->title->frame().x, 40);
            EXPECT_EQ(cell->roundGauge->frame(), (ui::Rect{109, 110, 180, 86}));
            EXPECT_EQ(cell->percentLabel->frame().x, 90);
            break;
    }
}

class HomeViewCell9Test : public testenv::ScreenFixture {};

TEST_P(HomeViewCell9Test, TilePairPushesTheRightCaptionDown) {
    HomeViewCell9 cell;
    cell.layoutSubviews();
    // The push is 11 points on both phones, from 1 to 12 on the small one and from 6 to 17 on the
    // large one.
    const double normal = kind() == ui::DeviceKind::Phone ? 1 : 6;
    const double pushed = kind() == ui::DeviceKind::Phone ? 12 : 17;
    EXPECT_EQ(cell.label11->frame().y, normal);
    cell.setPushDownLabel11(true);
    EXPECT_EQ(cell.label11->frame().y, pushed);
    EXPECT_EQ(cell.label22->frame().x, kind() == ui::DeviceKind::Phone ? 210 : 277);
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, HomeGaugeCellTest, testenv::everyDeviceKind(), testenv::deviceKindName);
// The tile cell is tried on the two phone kinds alone, which is why its test can treat "not Phone"
// as the large phone.
INSTANTIATE_TEST_SUITE_P(Phones, HomeViewCell9Test,
                         ::testing::Values(ui::DeviceKind::Phone, ui::DeviceKind::LargePhone), testenv::deviceKindName);

}  // namespace
