/*
 * Checks that controls take the shared Appearance at the moment they are made. The tests set
 * fields of the look, make controls and compare them with ones made earlier or without a look. For
 * tables the effect is measured by where the first row lands under its header.
 */
#include <gtest/gtest.h>

#include "Platform/ui/Appearance.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/SegmentedControl.h"
#include "Platform/ui/Switch.h"
#include "Platform/ui/TableView.h"
#include "UiTestSupport.h"

using namespace ui;

namespace {

class AppearanceTest : public ScreenTest {
protected:
    void TearDown() override {
        // The look is shared by the whole process; left set, it would colour the controls of later
        // tests, such as the one that expects none.
        Appearance::reset();
        ScreenTest::TearDown();
    }
    static const Color kAccent;
};
const Color AppearanceTest::kAccent = Color::rgb(52, 170, 220);

// A table with one titled section: where its first header stands.
class OneSection : public TableViewDataSource {
public:
    int tableViewNumberOfRowsInSection(TableView&, int) override { return 1; }
    TableViewCellPtr tableViewCellForRow(TableView&, IndexPath) override { return std::make_shared<TableViewCell>(); }
    std::optional<std::string> tableViewTitleForHeaderInSection(TableView&, int) override { return "Section"; }
};

// Only the header stands above row 0, so its y is the top padding plus the header height. Layout
// runs first so that the position is current.
double firstRowTop(TableView& table) {
    table.layoutIfNeeded();
    return table.rectForRow({0, 0}).y;
}

TEST_F(AppearanceTest, ControlsMadeAfterTheLookIsSetTakeItAndThoseMadeBeforeKeepTheirs) {
    // These two are made before the look is set, to show that it does not reach back to them.
    auto earlierSwitch = std::make_shared<Switch>();
    auto earlierNav = NavigationController::withRoot(std::make_shared<ViewController>());
    NavigationBar& earlierBar = earlierNav->navigationBar();
    Appearance& look = Appearance::shared();
    look.segmentedControlTint = kAccent;
    look.switchOnTint = kAccent;
    look.navigationBarTitleFont = Font::named("Regular", 18);
    look.navigationBarStandard = NavigationBarAppearance{true, Color::whiteColor(), Font::named("Medium", 20)};
    look.navigationBarScrollEdge = look.navigationBarStandard;
    look.tableSectionHeaderTopPadding = 6;

    EXPECT_EQ(SegmentedControl({"1", "2"}).tintColor(), kAccent);
    EXPECT_EQ(Switch().onTintColor(), kAccent);
    EXPECT_TRUE(earlierSwitch->onTintColor().isClear());
    auto nav = NavigationController::withRoot(std::make_shared<ViewController>());
    NavigationBar& bar = nav->navigationBar();
    EXPECT_EQ(bar.backgroundColor(), Color::whiteColor());
    EXPECT_EQ(bar.titleFont(), Font::named("Medium", 20));  // the bar appearance's font wins
    EXPECT_FALSE(bar.isTranslucent());
    EXPECT_EQ(bar.scrollEdgeAppearance(), look.navigationBarStandard);
    EXPECT_EQ(earlierBar.backgroundColor(), Color::rgb(247, 247, 247));

    OneSection rows;
    TableView table({0, 0, 320, 400});
    table.setDataSource(&rows);
    EXPECT_EQ(table.sectionHeaderTopPadding(), 6);
    // The padding of 6 pushes the row down; without a look the row starts at the header height
    // alone.
    EXPECT_EQ(firstRowTop(table), 6 + table.sectionHeaderHeight());
}

TEST_F(AppearanceTest, ABarTintSetOnTheBarWinsAndNoTintGivesTheLookBack) {
    // This appearance names no font, so the title takes the look's separate title font, Regular
    // 18.
    Appearance::shared().navigationBarStandard = NavigationBarAppearance{true, Color::whiteColor(), std::nullopt};
    Appearance::shared().navigationBarTitleFont = Font::named("Regular", 18);
    auto nav = NavigationController::withRoot(std::make_shared<ViewController>());
    NavigationBar& bar = nav->navigationBar();
    EXPECT_EQ(bar.titleFont(), Font::named("Regular", 18));
    bar.setBarTintColor(Color::redColor());
    EXPECT_EQ(bar.backgroundColor(), Color::redColor());
    // Without a tint the bar returns to the look's white; the platform's gray comes back only once
    // the standard appearance is removed too.
    bar.setBarTintColor(std::nullopt);
    EXPECT_EQ(bar.backgroundColor(), Color::whiteColor());
    bar.setStandardAppearance(std::nullopt);
    EXPECT_EQ(bar.backgroundColor(), Color::rgb(247, 247, 247));
}

TEST_F(AppearanceTest, WithoutALookControlsKeepThePlatformsOwn) {
    // A clear tint is how a switch shows that no look has coloured it.
    EXPECT_TRUE(Switch().onTintColor().isClear());
    auto nav = NavigationController::withRoot(std::make_shared<ViewController>());
    EXPECT_EQ(nav->navigationBar().titleFont(), Font::boldSystem(17));
    EXPECT_EQ(nav->navigationBar().backgroundColor(), Color::rgb(247, 247, 247));
    OneSection rows;
    TableView table({0, 0, 320, 400});
    table.setDataSource(&rows);
    EXPECT_EQ(firstRowTop(table), table.sectionHeaderHeight());
}

}  // namespace
