/*
 * Checks how an opener screen shows a child screen through its ChildScreenHost and how that child
 * goes away again. SetUp puts the opener into a navigation controller and on screen; a test then
 * opens a child from the opener's field and looks for it on the opener's navigation stack (phones)
 * or in a popover (tablets). The child can leave through close(), through Back or through a tap
 * outside, and afterwards the opener has to be on top with no popover held. The opener must be
 * shown before open() is called, because the field that anchors the popover is created when its
 * view loads.
 */
#include <gtest/gtest.h>

#include "Classes/screens/entry/ChildScreenHost.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/Window.h"
#include "support/ScreenFixture.h"

namespace {

// An opener with one field on the right of its screen.
class Opener : public ui::ViewController {
public:
    void viewDidLoad() override {
        // The x is derived from the right edge: on a view 768 wide the field starts at 648 and
        // ends at 748, which leaves a popover room on its left.
        field =
            std::make_shared<ui::Button>(ui::ButtonType::System, ui::Rect{view()->bounds().width - 120, 200, 100, 30});
        field->setTitle("Field");
        view()->addSubview(field);
    }
    std::shared_ptr<ui::Button> field;
    ChildScreenHost children{*this};
};

class Child : public ui::ViewController {
public:
    Child() { setTitle("Child"); }
};

class ChildScreenHostTest : public testenv::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        opener = std::make_shared<Opener>();
        nav = ui::NavigationController::withRoot(opener);
        // The opener's field is null until viewDidLoad has run, so the opener has to be on screen
        // before a test dereferences the field.
        show(nav);
        d.layout();
    }
    // The child is on screen: pushed above the opener, or in the opener's popover.
    bool childShown(const std::shared_ptr<Child>& child) {
        d.layout();
        // Both halves are needed: an open popover could still hold another child, and the child's
        // own visibility does not tell where it is shown.
        if (ui::Device::isTablet()) return d.popoverVisible() && child->isVisible();
        return nav->topViewController() == child && child->isVisible();
    }
    std::shared_ptr<Opener> opener;
    std::shared_ptr<ui::NavigationController> nav;
};

TEST_P(ChildScreenHostTest, PhonesPushTheChildAndTabletsShowItInAPopoverOfItsOwnNavigationController) {
    auto child = std::make_shared<Child>();
    opener->children.open(child, *opener->field);
    ASSERT_TRUE(childShown(child));
    EXPECT_EQ(d.title(), "Child");
    if (ui::Device::isTablet()) {
        ui::PopoverController* popover = opener->children.popover();
        ASSERT_NE(popover, nullptr);
        // The child gets the room it was laid out for, with its navigation bar above it.
        EXPECT_EQ(child->contentSizeForViewInPopover(), (ui::Size{320, 416}));
        // The popover is 44 points taller than its content, 460 against 416, and that difference
        // is the navigation bar's share.
        EXPECT_EQ(popover->popoverContentSize(), (ui::Size{320, 460}));
        EXPECT_EQ(child->view()->frame().size(), (ui::Size{320, 416}));
        auto* childNav = child->navigationController();
        ASSERT_NE(childNav, nullptr);
        // The child is the root of a stack of its own, so the opener's stack must still hold one
        // controller, as checked below.
        EXPECT_NE(childNav, nav.get());
        EXPECT_EQ(childNav->viewControllers().size(), 1u);
        // The panel stands left of the field, its arrow pointing right at it.
        const ui::Rect panel = popover->panelFrame();
        // The field's bounds are converted to window coordinates so that they can be compared with
        // the panel's frame.
        const ui::Rect anchor = opener->field->convertRectToAncestor(opener->field->bounds(), &window());
        EXPECT_LE(panel.maxX(), anchor.x);
        EXPECT_EQ(nav->viewControllers().size(), 1u);
    } else {
        EXPECT_EQ(nav->viewControllers().size(), 2u);
        EXPECT_TRUE(nav->lastTransitionAnimated());
        EXPECT_EQ(opener->children.popover(), nullptr);
    }
}

TEST_P(ChildScreenHostTest, CloseAfterAnAnswerLeavesTheOpenerOnTop) {
    auto child = std::make_shared<Child>();
    opener->children.open(child, *opener->field);
    ASSERT_TRUE(childShown(child));
    opener->children.close();
    d.layout();
    EXPECT_FALSE(d.popoverVisible());
    EXPECT_EQ(opener->children.popover(), nullptr);
    EXPECT_EQ(nav->topViewController(), opener);
    EXPECT_TRUE(opener->isVisible());
    EXPECT_FALSE(child->isVisible());
}

// Leaving the child without an answer: Back on phones, a tap outside the popover on tablets.
TEST_P(ChildScreenHostTest, LeavingTheChildClosesItAndTheNextOneOpensAfresh) {
    auto first = std::make_shared<Child>();
    opener->children.open(first, *opener->field);
    ASSERT_TRUE(childShown(first));
    if (ui::Device::isTablet()) {
        // Nobody calls close() here: the host has to let go of its popover when the tap dismisses
        // it.
        ASSERT_TRUE(d.tapOutside());
        EXPECT_EQ(opener->children.popover(), nullptr);
    } else {
        ASSERT_TRUE(d.back());
    }
    EXPECT_FALSE(first->isVisible());
    EXPECT_EQ(nav->topViewController(), opener);

    auto second = std::make_shared<Child>();
    opener->children.open(second, *opener->field);
    EXPECT_TRUE(childShown(second));
    opener->children.close();
    EXPECT_EQ(nav->topViewController(), opener);
}

// A fixture type of its own lets the case below be instantiated for tablets alone, since it counts
// popovers.
class ChildScreenHostTabletTest : public ChildScreenHostTest {};

TEST_P(ChildScreenHostTabletTest, OpeningAnotherChildReleasesThePopoverStillHeld) {
    auto first = std::make_shared<Child>(), second = std::make_shared<Child>();
    opener->children.open(first, *opener->field);
    ASSERT_TRUE(childShown(first));
    // There is no close() in between, so the host itself must dismiss the first popover.
    opener->children.open(second, *opener->field);
    EXPECT_FALSE(first->isVisible());
    EXPECT_TRUE(childShown(second));
    std::size_t popovers = 0;
    // Each comparison adds 1 or 0, so a first popover left among the overlays would make the count
    // 2.
    for (auto& [view, level] : window().overlays()) popovers += level == ui::OverlayLevel::Popover;
    EXPECT_EQ(popovers, 1u);
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, ChildScreenHostTest, testenv::everyDeviceKind(), testenv::deviceKindName);
INSTANTIATE_TEST_SUITE_P(Tablet, ChildScreenHostTabletTest, ::testing::Values(ui::DeviceKind::Tablet),
                         testenv::deviceKindName);

}  // namespace
