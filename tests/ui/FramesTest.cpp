#include <gtest/gtest.h>

#include "Platform/ui/NavigationController.h"
#include "Platform/ui/RevealViewController.h"
#include "Platform/ui/SplitViewController.h"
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
