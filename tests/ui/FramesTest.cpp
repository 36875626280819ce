#include <gtest/gtest.h>

#include "Platform/ui/NavigationController.h"
#include "Platform/ui/RevealViewController.h"
#include "Platform/ui/SplitViewController.h"
#include "Platform/ui/TableViewController.h"
#include "UiTestSupport.h"

using namespace ui;

class FramesTest : public ScreenTest {};

TEST_F(FramesTest, SideMenuTogglesPansAndClosesOnTap) {
    auto menu = std::make_shared<ViewController>();
    auto home = std::make_shared<ViewController>();
    home->setTitle("Home");
    auto nav = NavigationController::withRoot(home);
    auto reveal = std::make_shared<RevealViewController>(menu, nav);
    reveal->setRearViewRevealWidth(275);
    show(reveal);
    nav->view()->addGestureRecognizer(reveal->panGestureRecognizer());
    nav->view()->addGestureRecognizer(reveal->tapGestureRecognizer());
    EXPECT_EQ(home->revealViewController(), reveal.get());
    EXPECT_TRUE(home->isVisible());

    reveal->revealToggle(true);
    EXPECT_EQ(reveal->frontViewPosition(), FrontViewPosition::Right);
    EXPECT_EQ(nav->view()->frame().x, 275);
    EXPECT_TRUE(d.tap("Home"));  // a tap on the front closes the menu
    EXPECT_EQ(reveal->frontViewPosition(), FrontViewPosition::Left);

    EXPECT_TRUE(d.pan("Home", 200, 0));  // past half way: settles open
    EXPECT_EQ(reveal->frontViewPosition(), FrontViewPosition::Right);
    EXPECT_TRUE(d.pan("Home", -200, 0));  // back under half: closes
    EXPECT_EQ(reveal->frontViewPosition(), FrontViewPosition::Left);
}

TEST_F(FramesTest, SplitViewKeepsMasterInPortraitAndSwapsDetail) {
    Device::setKind(DeviceKind::Tablet);
    Device::setOrientation(InterfaceOrientation::Portrait);
    auto master = NavigationController::withRoot(std::make_shared<ViewController>());
    auto split = std::make_shared<SplitViewController>();
    auto first = std::make_shared<ViewController>();
    split->setViewControllers({master, NavigationController::withRoot(first)});
    show(split);
    EXPECT_FALSE(split->isMasterVisible());
    split->setShowsMasterInPortrait(true);
    EXPECT_TRUE(split->isMasterVisible());
    EXPECT_FALSE(master->view()->isHidden());
    EXPECT_TRUE(first->isVisible());

    auto second = std::make_shared<ViewController>();
    split->setViewControllers({master, NavigationController::withRoot(second)});
    EXPECT_FALSE(first->isVisible());
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(second->splitViewController(), split.get());
    EXPECT_EQ(split->viewControllers().size(), 2u);
    EXPECT_GT(split->detailViewController()->view()->frame().x, 300);
}

TEST_F(FramesTest, WhileTheMenuIsOpenATapOnARowOnlyClosesIt) {
    struct List : TableViewController {
        int selections = 0;
        int tableViewNumberOfRowsInSection(TableView&, int) override { return 1; }
        TableViewCellPtr tableViewCellForRow(TableView&, IndexPath) override {
            auto c = std::make_shared<TableViewCell>();
            c->textLabel()->setText("Row");
            return c;
        }
        void tableViewDidSelectRow(TableView&, IndexPath) override { ++selections; }
    };
    auto list = std::make_shared<List>();
    auto nav = NavigationController::withRoot(list);
    auto reveal = std::make_shared<RevealViewController>(std::make_shared<ViewController>(), nav);
    show(reveal);
    nav->view()->addGestureRecognizer(reveal->tapGestureRecognizer());
    EXPECT_TRUE(d.selectRow("Row"));  // closed: the tap reaches the row
    EXPECT_EQ(list->selections, 1);
    reveal->revealToggle(false);
    EXPECT_TRUE(d.selectRow("Row"));
    EXPECT_EQ(list->selections, 1);
    EXPECT_EQ(reveal->frontViewPosition(), FrontViewPosition::Left);
}
