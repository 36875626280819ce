/*
 * Drives alerts, action sheets and popovers through the screen driver d and checks who gets the
 * input, what the delegates hear and where the panels stand. Each test shows a root controller
 * first and presents over it. The driver finds views by their visible text, and tap() tells
 * whether a control took the tap. The tablet cases set the device kind before presenting, because
 * it decides how a sheet is shown and closed.
 */
#include <gtest/gtest.h>

#include "Platform/ui/ActionSheet.h"
#include "Platform/ui/AlertView.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/PopoverController.h"
#include "Platform/ui/ScrollView.h"
#include "UiTestSupport.h"

using namespace ui;

namespace {
// Notes what the delegates are told without acting on it. Alerts and sheets share one list, in the
// order of the clicks: the second button of an alert tagged 7 adds {7, 1}.
struct Recorder : AlertViewDelegate, ActionSheetDelegate, PopoverControllerDelegate {
    std::vector<std::pair<int, int>> clicks;  // tag, index
    int popoverDismissed = 0;
    void alertViewClickedButtonAtIndex(AlertView& a, int i) override { clicks.emplace_back(a.tag(), i); }
    void actionSheetClickedButtonAtIndex(ActionSheet& s, int i) override { clicks.emplace_back(s.tag(), i); }
    void popoverControllerDidDismissPopover(PopoverController&) override { ++popoverDismissed; }
};
}  // namespace

class AlertPopoverTest : public ScreenTest {};

TEST_F(AlertPopoverTest, AlertButtonsTagsAndBlocking) {
    auto root = std::make_shared<ViewController>();
    auto button = std::make_shared<Button>(ButtonType::System, Rect{10, 10, 100, 44});
    button->setTitle("Below");
    int belowTaps = 0;
    button->addTarget([&](Control&) { ++belowTaps; });
    root->view()->addSubview(button);
    show(root);

    Recorder r;
    auto alert = AlertView::make("Delete?", "This cannot be undone.", &r, "Cancel", {"Delete"});
    alert->setTag(7);
    alert->show();
    EXPECT_EQ(d.alert()->title(), "Delete?");
    EXPECT_FALSE(d.tap("Below"));  // the alert takes all input
    EXPECT_TRUE(d.pressAlertButton("Delete"));
    // Index 1 is Delete, because an alert counts its cancel button first; the action sheets below
    // count it last.
    EXPECT_EQ(r.clicks, (std::vector<std::pair<int, int>>{{7, 1}}));
    EXPECT_EQ(d.alert(), nullptr);
    // The same tap now lands. The count of 1 shows that the blocked tap was dropped and not kept
    // for later.
    EXPECT_TRUE(d.tap("Below"));
    EXPECT_EQ(belowTaps, 1);
}

// A message longer than the screen scrolls inside the alert, whose buttons stay on the screen.
TEST_F(AlertPopoverTest, ALongAlertScrollsAndKeepsItsButtonsOnTheScreen) {
    show(std::make_shared<ViewController>());
    std::string message;
    // 40 copies of 59 characters make 2360, too many for the alert to show at once.
    for (int i = 0; i < 40; ++i) message += "Every device of the family sends its changes to the group. ";
    for (const auto& [text, scrolls] : std::vector<std::pair<std::string, bool>>{{"Short.", false}, {message, true}}) {
        SCOPED_TRACE(scrolls);
        auto alert = AlertView::make("Family Sync", text, nullptr, "OK", {});
        alert->show();
        d.layout();
        const Rect screen = window().bounds();
        const auto& button = *alert->panel().buttons().front();
        // The button's bounds are in its own coordinates; they can be compared with the screen's
        // edges only after conversion to the window's.
        const Rect ok = button.convertRectToAncestor(button.bounds(), &window());
        EXPECT_GE(ok.y, 0);
        EXPECT_LE(ok.maxY(), screen.height);
        // The scrolling body has to stay the panel's first subview. If that order changes, the
        // cast gives null and the assertion stops the test before it is used.
        auto body = std::dynamic_pointer_cast<ScrollView>(alert->panel().subviews().front());
        ASSERT_TRUE(body);
        EXPECT_EQ(body->isScrollEnabled(), scrolls);
        // Scrolling must be on exactly when the text is taller than its frame, so the short
        // message is checked for the opposite result.
        EXPECT_EQ(body->contentSize().height > body->frame().height, scrolls);
        EXPECT_TRUE(d.exists("Family Sync"));
        EXPECT_TRUE(d.pressAlertButton("OK"));
    }
}

TEST_F(AlertPopoverTest, AlertTextInput) {
    show(std::make_shared<ViewController>());
    auto alert = AlertView::make("Group", "Password", nullptr, "Cancel", {"Join"});
    alert->setAlertViewStyle(AlertViewStyle::SecureTextInput);
    std::string typed;
    alert->setHandler([&](AlertView& a, int i) {
        // Index 1 is Join; Cancel would leave the text empty. The field is read through the alert
        // passed in, so the handler needs no shared pointer to its own alert.
        if (i == 1) typed = a.textFieldAtIndex(0)->text();
    });
    alert->show();
    // Showing the alert gives the field the focus, so the user can type without tapping it first.
    EXPECT_TRUE(alert->textFieldAtIndex(0)->isFirstResponder());
    alert->textFieldAtIndex(0)->insertText("s3cret");
    EXPECT_TRUE(d.pressAlertButton("Join"));
    EXPECT_EQ(typed, "s3cret");
}

TEST_F(AlertPopoverTest, ActionSheetOrderAndTabletCancelByTapOutside) {
    show(std::make_shared<ViewController>());
    Recorder r;
    auto sheet =
        std::make_shared<ActionSheet>("Photo", &r, "Cancel", "Delete Photo", std::vector<std::string>{"Replace"});
    // Indices run in the order destructive, others, cancel; with one button of each kind that
    // gives 0, 1 and 2.
    EXPECT_EQ(sheet->destructiveButtonIndex(), 0);
    EXPECT_EQ(sheet->firstOtherButtonIndex(), 1);
    EXPECT_EQ(sheet->cancelButtonIndex(), 2);
    sheet->showInView(*window().rootViewController()->view());
    EXPECT_TRUE(d.pressSheetButton("Replace"));
    EXPECT_EQ(r.clicks.back().second, 1);

    Device::setKind(DeviceKind::Tablet);
    auto sheet2 =
        std::make_shared<ActionSheet>("Photo", &r, "Cancel", std::nullopt, std::vector<std::string>{"Replace"});
    sheet2->showFromRect({100, 100, 10, 10}, *window().rootViewController()->view());
    EXPECT_FALSE(d.exists("Cancel"));  // tablets show no cancel button
    EXPECT_TRUE(d.tapOutside());
    // A tap outside counts as Cancel: the delegate gets the cancel index although no such button
    // is on the screen.
    EXPECT_EQ(r.clicks.back().second, sheet2->cancelButtonIndex());
    EXPECT_EQ(d.sheet(), nullptr);
}

TEST_F(AlertPopoverTest, PopoverOpenedAnsweredAndClosedByTapOutside) {
    Device::setKind(DeviceKind::Tablet);
    auto root = std::make_shared<ViewController>();
    show(root);
    auto content = std::make_shared<ViewController>();
    auto pick = std::make_shared<Button>(ButtonType::System, Rect{0, 0, 100, 44});
    pick->setTitle("Pick me");
    content->view()->addSubview(pick);
    Recorder r;
    auto popover = PopoverController::make(content);
    popover->setDelegate(&r);
    int answers = 0;
    pick->addTarget([&](Control&) {
        ++answers;
        popover->dismissPopover(true);  // the opener closes it with an answer
    });
    popover->presentFromRect({200, 200, 40, 40}, *root->view());
    EXPECT_TRUE(d.popoverVisible());
    // No size is set in this test, so 320 by 416 is what a popover gets by default.
    EXPECT_EQ(popover->panelFrame().width, 320);
    EXPECT_EQ(popover->panelFrame().height, 416);
    EXPECT_TRUE(d.tap("Pick me"));
    EXPECT_EQ(answers, 1);
    // Closing through dismissPopover() is not reported to the delegate, since the opener did it
    // itself. A tap outside is reported, which makes the count 1 at the end.
    EXPECT_EQ(r.popoverDismissed, 0);
    EXPECT_FALSE(d.popoverVisible());

    // A dismissed popover can be presented again, with the same content and delegate.
    popover->presentFromRect({200, 200, 40, 40}, *root->view());
    EXPECT_TRUE(d.tapOutside());
    EXPECT_FALSE(d.popoverVisible());
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(r.popoverDismissed, 1);
}

// A screen shown in a popover inside a navigation controller gets the size it was laid out for:
// the popover adds the room of the bars.
TEST_F(AlertPopoverTest, APopoversNavigationBarComesOnTopOfTheScreensSize) {
    Device::setKind(DeviceKind::Tablet);
    auto root = std::make_shared<ViewController>();
    show(root);
    auto screen = std::make_shared<ViewController>();
    screen->setContentSizeForViewInPopover({320, 416});
    auto nav = NavigationController::withRoot(screen);
    auto popover = PopoverController::make(nav);
    popover->presentFromRect({200, 200, 40, 40}, *root->view());
    d.layout();
    // The screen's 416 plus 44 for the navigation bar make 460.
    EXPECT_EQ(popover->panelFrame().height, 460);
    // The screen keeps its full height; in a panel of 416 the bar would leave it only 372.
    EXPECT_EQ(screen->view()->frame().size(), (Size{320, 416}));
    nav->setToolbarHidden(false);
    // The toolbar adds another 44: 416 + 44 + 44 = 504.
    EXPECT_EQ(popover->popoverContentSize(), (Size{320, 504}));
}

TEST_F(AlertPopoverTest, TapsInsideAPopoverOrSheetPanelDoNotCloseIt) {
    Device::setKind(DeviceKind::Tablet);
    auto root = std::make_shared<ViewController>();
    show(root);
    auto content = std::make_shared<ViewController>();
    auto label = std::make_shared<Label>(Rect{0, 0, 100, 20}, "Just text");
    content->view()->addSubview(label);
    auto popover = PopoverController::make(content);
    popover->presentFromRect({10, 10, 10, 10}, *root->view());
    // The result is false because a label handles no taps. The touch still lands on the panel and
    // must not pass for one outside.
    EXPECT_FALSE(d.tap("Just text"));
    EXPECT_TRUE(popover->isPopoverVisible());

    Recorder r;
    auto sheet = std::make_shared<ActionSheet>("Choose one", &r, "Cancel", std::nullopt, std::vector<std::string>{"A"});
    sheet->showFromRect({10, 10, 10, 10}, *root->view());
    EXPECT_FALSE(d.tap("Choose one"));
    EXPECT_TRUE(sheet->isVisible());
    // A tap taken as outside would have been recorded as Cancel, so an empty list shows that the
    // sheet was left unanswered.
    EXPECT_TRUE(r.clicks.empty());
}

TEST_F(AlertPopoverTest, PopoversAndTabletSheetsOpenedFromABarItemAnchorOnIt) {
    Device::setKind(DeviceKind::Tablet);
    auto root = std::make_shared<ViewController>();
    root->setTitle("Home");
    auto share = BarButtonItem::withTitle("Share", BarButtonItemStyle::Plain, {});
    root->navigationItem().setRightBarButtonItem(share);
    show(NavigationController::withRoot(root));
    auto shareView = d.find("Share");
    ASSERT_TRUE(shareView);
    const Point at = shareView->convertToAncestor({0, 0}, &window());
    // An anchor is x, y, width and height in window coordinates. The view's frame is relative to
    // its superview, so only the size comes from it and the origin is the converted point.
    const fnd::ValueList drawnAt{at.x, at.y, shareView->frame().width, shareView->frame().height};
    // Gives the anchor from the first overlay of that kind, or an empty value when there is none.
    // Each popover is therefore dismissed before the next one is measured.
    auto anchorOf = [&](ViewKind kind) {
        for (auto& [view, level] : window().overlays())
            if (view->kind() == kind) {
                fnd::Value node;
                view->describe(node);
                return node["anchor"];
            }
        return fnd::Value();
    };

    auto popover = PopoverController::make(std::make_shared<ViewController>());
    popover->presentFromBarButtonItem(*share);
    EXPECT_EQ(*anchorOf(ViewKind::Popover).list(), drawnAt);
    EXPECT_GT(popover->panelFrame().y, at.y);
    // Taps on the bar that holds the item pass through the backdrop: the page is given its frame.
    View* bar = shareView.get();
    while (bar && bar->kind() != ViewKind::NavBar) bar = bar->superview();
    // The walk up from the item ends in null when no navigation bar holds it; the bar's frame is
    // needed below.
    ASSERT_NE(bar, nullptr);
    const Point barAt = bar->convertToAncestor({0, 0}, &window());
    for (auto& [view, level] : window().overlays()) {
        fnd::Value node;
        view->describe(node);
        EXPECT_EQ(*node["passthrough"].list(),
                  (fnd::ValueList{barAt.x, barAt.y, bar->frame().width, bar->frame().height}));
    }
    popover->dismissPopover(false);

    // An item no bar shows: the popover hangs from the middle of the top edge.
    auto elsewhere = BarButtonItem::withTitle("Elsewhere", BarButtonItemStyle::Plain, {});
    popover->presentFromBarButtonItem(*elsewhere);
    // A width and height of 0 make the anchor a point, halfway across the window.
    EXPECT_EQ(*anchorOf(ViewKind::Popover).list(), (fnd::ValueList{window().bounds().width / 2, 64.0, 0.0, 0.0}));
    popover->dismissPopover(false);

    auto sheet =
        std::make_shared<ActionSheet>("Share how?", nullptr, "Cancel", std::nullopt, std::vector<std::string>{"Mail"});
    sheet->showFromBarButtonItem(*share);
    EXPECT_TRUE(sheet->isVisible());
    // The panel is the sheet's first subview. Its frame is in the sheet's coordinates but is
    // compared with window ones, which holds only while the sheet starts at the window's origin.
    const Rect panel = sheet->subviews().front()->frame();
    EXPECT_EQ(panel.y, at.y + shareView->frame().height + 10);  // just below the item
}

namespace {
// A screen that owns its confirmation and closes itself on the confirming tap, as delete forms do.
struct ClosingScreen : ViewController, AlertViewDelegate, ActionSheetDelegate {
    // Points to the test's shared pointer, the last one that keeps this screen. Resetting it
    // inside a click lets the screen go in the middle of the call.
    std::shared_ptr<ViewController>* holder = nullptr;
    // The count lives in the test, so it can still be read after the screen is gone.
    int* dismissed = nullptr;
    std::shared_ptr<ActionSheet> sheet;
    std::shared_ptr<AlertView> alert;
    // This may drop the last reference, so no member may be used after it.
    void actionSheetClickedButtonAtIndex(ActionSheet&, int) override { holder->reset(); }
    void actionSheetDidDismissWithButtonIndex(ActionSheet&, int) override { ++*dismissed; }
    void alertViewClickedButtonAtIndex(AlertView&, int) override { holder->reset(); }
    void alertViewDidDismissWithButtonIndex(AlertView&, int) override { ++*dismissed; }
};
}  // namespace

TEST_F(AlertPopoverTest, AScreenThatClosesOnTheTapStillHearsTheDismissal) {
    show(std::make_shared<ViewController>());
    for (const bool useSheet : {true, false}) {
        auto closing = std::make_shared<ClosingScreen>();
        std::shared_ptr<ViewController> holder = closing;
        closing->holder = &holder;
        int dismissed = 0;
        closing->dismissed = &dismissed;
        std::weak_ptr<ClosingScreen> watched = closing;
        if (useSheet) {
            closing->sheet = std::make_shared<ActionSheet>("Delete?", closing.get(), "Cancel", "OK");
            closing->sheet->showInView(*window().rootViewController()->view());
        } else {
            closing->alert = AlertView::make("Delete?", "", closing.get(), "Cancel", {"OK"});
            closing->alert->show();
        }
        // Now holder alone keeps the screen, and the click resets it. The sheet or alert has to
        // hold its delegate itself until the dismissal has been told.
        closing.reset();
        EXPECT_TRUE(useSheet ? d.pressSheetButton("OK") : d.pressAlertButton("OK"));
        EXPECT_EQ(dismissed, 1) << "the closing screen is told of the dismissal after the tap";
        // That hold must end as well, or the closed screen would stay in memory.
        EXPECT_TRUE(watched.expired()) << "released once the telling is over";
    }
}
