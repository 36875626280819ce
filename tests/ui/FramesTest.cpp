/*
 * Checks how the container controllers size, show and hide the screens inside them: the side menu,
 * the split view, navigation, form sheets and popovers. Each test builds a container, puts it in
 * the window with `show`, then taps, pans, turns the device or swaps a child, and reads frames and
 * visibility back. Device kind and orientation are shared settings, so the tests that depend on
 * them set them before showing anything. A probe screen notes its size at each stage of its life,
 * which lets one loop hold all the containers to the same rule.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "Platform/ui/NavigationController.h"
#include "Platform/ui/PopoverController.h"
#include "Platform/ui/RevealViewController.h"
#include "Platform/ui/SplitViewController.h"
#include "Platform/ui/TableViewController.h"
#include "UiTestSupport.h"

using namespace ui;

class FramesTest : public ScreenTest {
protected:
    std::shared_ptr<PopoverController> keep_;  // a popover a case shows, held while it is checked
};

TEST_F(FramesTest, SideMenuTogglesPansAndClosesOnTap) {
    auto menu = std::make_shared<ViewController>();
    auto home = std::make_shared<ViewController>();
    home->setTitle("Home");
    auto nav = NavigationController::withRoot(home);
    auto reveal = std::make_shared<RevealViewController>(menu, nav);
    reveal->setRearViewRevealWidth(275);
    show(reveal);
    // The recognizers come from the side menu controller but work on the view they are added to,
    // so without these two lines taps and pans on the front would not move it.
    nav->view()->addGestureRecognizer(reveal->panGestureRecognizer());
    nav->view()->addGestureRecognizer(reveal->tapGestureRecognizer());
    EXPECT_EQ(home->revealViewController(), reveal.get());
    EXPECT_TRUE(home->isVisible());

    reveal->revealToggle(true);
    EXPECT_EQ(reveal->frontViewPosition(), FrontViewPosition::Right);
    // The front is moved aside by exactly the rear width set above.
    EXPECT_EQ(nav->view()->frame().x, 275);
    EXPECT_TRUE(d.tap("Home"));  // a tap on the front closes the menu
    EXPECT_EQ(reveal->frontViewPosition(), FrontViewPosition::Left);

    // Half of the 275 reveal width is 137.5. A pan of 200 from closed passes it and opens the
    // menu; a pan of -200 from open leaves the front at 75, which is below it, and closes the
    // menu.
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
    // In portrait the master is hidden unless asked for, so this line checks the default before
    // the setting changes it.
    EXPECT_FALSE(split->isMasterVisible());
    split->setShowsMasterInPortrait(true);
    EXPECT_TRUE(split->isMasterVisible());
    EXPECT_FALSE(master->view()->isHidden());
    EXPECT_TRUE(first->isVisible());

    auto second = std::make_shared<ViewController>();
    // The same master is passed again with a new detail, so the first detail must leave the screen
    // while the master stays.
    split->setViewControllers({master, NavigationController::withRoot(second)});
    EXPECT_FALSE(first->isVisible());
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(second->splitViewController(), split.get());
    EXPECT_EQ(split->viewControllers().size(), 2u);
    // The detail starts to the right of the visible master instead of lying under it.
    EXPECT_GT(split->detailViewController()->view()->frame().x, 300);
}

TEST_F(FramesTest, WhileTheMenuIsOpenATapOnARowOnlyClosesIt) {
    // Counts selections, so a tap that closes the menu can be told from one that reaches the row.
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
    // The driver still finds the row and reports the tap as made, but the open menu takes it: the
    // count stays at 1 and the front returns to the left.
    EXPECT_TRUE(d.selectRow("Row"));
    EXPECT_EQ(list->selections, 1);
    EXPECT_EQ(reveal->frontViewPosition(), FrontViewPosition::Left);
}

namespace {

// Keeps the size its view has when it loads and when it first appears, and hears turns and resizes.
class RoomProbe : public ViewController {
public:
    // A zero width in `appearing` means that the screen has not appeared yet, as the check in
    // `viewWillAppear` relies on.
    Size loaded, appearing;
    int turns = 0;
    std::vector<Size> resized;
    void viewDidLoad() override { loaded = view()->bounds().size(); }
    void viewWillAppear(bool) override {
        // Keeps the first size only, so a later appearance cannot hide a wrong size at the first
        // one.
        if (appearing.width == 0) appearing = view()->bounds().size();
    }
    void didRotateFromInterfaceOrientation(InterfaceOrientation) override { ++turns; }
    // Notes a size at each call, so the list also shows how often the screen was told to lay
    // itself out, not just the last size.
    void viewWillLayoutSubviews() override { resized.push_back(view()->bounds().size()); }
};

}  // namespace

// Every container tells a screen the room it gets before the screen's view loads, so viewDidLoad and
// viewWillAppear build in that room; a turn reaches every screen shown, and a screen whose room it
// changes lays itself out in the new one.
TEST_F(FramesTest, EveryContainerGivesAScreenItsRoomBeforeItLoadsAndTellsItOfATurn) {
    Device::setKind(DeviceKind::Tablet);
    struct Case {
        const char* how;
        std::function<void(const std::shared_ptr<RoomProbe>&)> show;
        bool hearsTurns;  // a popover keeps its size and place in the content's coordinates
    };
    // Shows the split with a placeholder detail first and swaps in the real one afterwards, so the
    // probe joins a split that is already on screen. The master is passed again unchanged.
    const auto splitWith = [this](std::shared_ptr<ViewController> detail) {
        auto split = std::make_shared<SplitViewController>();
        split->setShowsMasterInPortrait(true);
        split->setViewControllers({NavigationController::withRoot(std::make_shared<ViewController>()),
                                   NavigationController::withRoot(std::make_shared<ViewController>())});
        show(split);
        split->setViewControllers({split->masterViewController(), std::move(detail)});
    };
    // Each entry puts the probe on screen by another route. Except for the window's root, the
    // container or presenting screen is shown first and the probe is added to it afterwards.
    const Case cases[] = {
        {"the window's root", [this](const auto& p) { show(p); }, true},
        {"pushed",
         [this](const auto& p) {
             auto nav = NavigationController::withRoot(std::make_shared<ViewController>());
             show(nav);
             nav->pushViewController(p, true);
         },
         true},
        {"the split's new detail", [&](const auto& p) { splitWith(NavigationController::withRoot(p)); }, true},
        {"the side menu's new front",
         [this](const auto& p) {
             auto reveal = std::make_shared<RevealViewController>(std::make_shared<ViewController>(),
                                                                  std::make_shared<ViewController>());
             show(reveal);
             reveal->pushFrontViewController(NavigationController::withRoot(p), false);
         },
         true},
        {"presented as a form sheet",
         [this](const auto& p) {
             auto home = std::make_shared<ViewController>();
             show(home);
             p->setModalPresentationStyle(ModalPresentationStyle::FormSheet);
             home->presentViewController(p, true);
         },
         true},
        {"in a popover",
         [this](const auto& p) {
             auto home = std::make_shared<ViewController>();
             show(home);
             auto popover = PopoverController::make(p);
             popover->presentFromRect({10, 10, 20, 20}, *home->view());
             // The local pointer ends with this lambda, so the fixture's member holds the popover
             // until the loop has checked it.
             keep_ = popover;
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // The round before ended in portrait, so landscape is set again before the new probe is
        // shown. Otherwise the later turn to portrait would change nothing.
        Device::setOrientation(InterfaceOrientation::LandscapeLeft);
        auto probe = std::make_shared<RoomProbe>();
        c.show(probe);
        d.layout();
        // The size after layout is the measure: the sizes noted at loading and at first appearance
        // must already equal it, and no layout call may have come for a change of size.
        const Size room = probe->view()->bounds().size();
        EXPECT_EQ(probe->loaded, room);
        EXPECT_EQ(probe->appearing, room);
        EXPECT_TRUE(probe->resized.empty());

        Device::setOrientation(InterfaceOrientation::Portrait);
        d.layout();
        EXPECT_EQ(probe->turns, c.hearsTurns ? 1 : 0);
        const Size turned = probe->view()->bounds().size();
        // Some screens keep their size through a turn and must not be told to lay out. The others
        // must hear of it exactly once, with the new size: two calls, or one with an in-between
        // size, would make the vectors differ.
        if (turned == room)
            EXPECT_TRUE(probe->resized.empty());
        else
            EXPECT_EQ(probe->resized, std::vector<Size>{turned});
        // Takes the case's screens off the window and then lets go of the popover, so nothing of
        // this round is on show in the next.
        show(nullptr);
        keep_.reset();
    }
}

// The screens on show are both panes' tops and what a popover shows; a screen pushed under another
// or a pane's master hidden in portrait is not among them.
TEST_F(FramesTest, TheWindowNamesEveryScreenOnShow) {
    Device::setKind(DeviceKind::Tablet);
    Device::setOrientation(InterfaceOrientation::Portrait);
    auto home = std::make_shared<ViewController>();
    auto under = std::make_shared<ViewController>();
    auto pane = std::make_shared<ViewController>();
    auto detail = NavigationController::withRoot(under);
    auto split = std::make_shared<SplitViewController>();
    split->setViewControllers({NavigationController::withRoot(home), detail});
    show(split);
    // Pushed after the split is shown, so `pane` covers `under`, which stays in the navigation
    // stack but is no longer on show.
    detail->pushViewController(pane, false);
    auto picker = std::make_shared<ViewController>();
    keep_ = PopoverController::make(picker);
    keep_->presentFromRect({10, 10, 10, 10}, *pane->view());
    // Collects bare addresses for comparison. They stay valid because the test's own shared
    // pointers hold the four screens to the end.
    const auto shown = [&] {
        std::vector<ViewController*> screens;
        for (const auto& s : Application::shared().window().shownScreens()) screens.push_back(s.get());
        return screens;
    };
    // Asks the window anew at each call, so the check after the master is shown sees the changed
    // state, not an earlier list.
    const auto has = [&](const ViewController& s) {
        const auto all = shown();
        return std::find(all.begin(), all.end(), &s) != all.end();
    };
    EXPECT_FALSE(has(*home)) << "the master is hidden in portrait";
    EXPECT_TRUE(has(*pane));
    EXPECT_TRUE(has(*picker));
    EXPECT_FALSE(has(*under));
    split->setShowsMasterInPortrait(true);
    EXPECT_TRUE(has(*home));
}
