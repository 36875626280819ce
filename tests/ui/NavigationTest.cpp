/*
 * Checks navigation: the order of life cycle calls on push and pop, presenting and dismissing, and
 * how the navigation bar and toolbar share out their room. Screens that write each call to a
 * shared log make the order checkable as one list. The tests act both through the controllers and
 * through the driver `d`, as a user would with the back button, and compare titles, visibility and
 * frames. Bar frames are read after `d.layout()`, since they are settled by layout.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Platform/ui/Button.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/NavigationBar.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/SegmentedControl.h"
#include "Platform/ui/TextMeasure.h"
#include "Platform/ui/Toolbar.h"
#include "UiTestSupport.h"

using namespace ui;

namespace {

// Records its life cycle.
class Screen : public ViewController {
public:
    // The log is held by reference, so the vector must outlive the screen; the tests declare it
    // first. The name is also the title, which lets `d.title()` tell which screen is on top.
    explicit Screen(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {
        setTitle(name_);
    }
    void viewDidLoad() override { log_.push_back(name_ + " load"); }
    void viewWillAppear(bool) override { log_.push_back(name_ + " will appear"); }
    void viewDidAppear(bool) override { log_.push_back(name_ + " did appear"); }
    void viewWillDisappear(bool) override { log_.push_back(name_ + " will disappear"); }
    void viewDidDisappear(bool) override { log_.push_back(name_ + " did disappear"); }

private:
    std::string name_;
    std::vector<std::string>& log_;
};

}  // namespace

class NavigationTest : public ScreenTest {};

TEST_F(NavigationTest, PushPopAndLifeCycleInOrder) {
    std::vector<std::string> log;
    auto home = std::make_shared<Screen>("Home", log);
    auto nav = NavigationController::withRoot(home);
    show(nav);
    EXPECT_EQ(log, (std::vector<std::string>{"Home load", "Home will appear", "Home did appear"}));
    EXPECT_EQ(d.title(), "Home");

    // Cleared so the next comparison holds the calls of the push alone.
    log.clear();
    auto detail = std::make_shared<Screen>("Detail", log);
    nav->pushViewController(detail, true);
    // The new screen loads only when pushed, after the old one hears that it will disappear. Both
    // "will" calls come before both "did" calls, and the leaving screen is told first in each
    // pair.
    EXPECT_EQ(log, (std::vector<std::string>{"Home will disappear", "Detail load", "Detail will appear",
                                             "Home did disappear", "Detail did appear"}));
    EXPECT_EQ(d.title(), "Detail");
    EXPECT_EQ(detail->navigationController(), nav.get());
    EXPECT_TRUE(nav->lastTransitionAnimated());

    log.clear();
    ASSERT_TRUE(d.back());
    // There is no "Home load" on the way back: the view was kept while the screen was covered.
    EXPECT_EQ(log, (std::vector<std::string>{"Detail will disappear", "Home will appear", "Detail did disappear",
                                             "Home did appear"}));
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_EQ(nav->popViewController(false), nullptr);  // the root stays
}

TEST_F(NavigationTest, PopToRootAndBarButtons) {
    std::vector<std::string> log;
    auto nav = NavigationController::withRoot(std::make_shared<Screen>("Home", log));
    show(nav);
    auto a = std::make_shared<Screen>("A", log), b = std::make_shared<Screen>("B", log);
    nav->pushViewController(a, false);
    nav->pushViewController(b, false);
    int saves = 0;
    b->navigationItem().setRightBarButtonItem(
        BarButtonItem::withSystemItem(SystemItem::Save, [&](BarButtonItem&) { ++saves; }));
    EXPECT_TRUE(d.tap("Save"));
    EXPECT_EQ(saves, 1);
    // The button is found by the name "Back", while the text it shows is the title of the screen
    // beneath, A.
    EXPECT_EQ(d.find("Back")->displayedText(), "A");
    // Returns the screens taken off, here A and B; the root is not among them.
    EXPECT_EQ(nav->popToRootViewController(false).size(), 2u);
    EXPECT_EQ(d.title(), "Home");
    EXPECT_FALSE(d.exists("Save"));
}

TEST_F(NavigationTest, ModalPresentationCoversAndReturns) {
    std::vector<std::string> log;
    auto home = std::make_shared<Screen>("Home", log);
    show(NavigationController::withRoot(home));
    auto modal = std::make_shared<Screen>("Modal", log);
    auto label = std::make_shared<Label>(Rect{0, 0, 100, 20}, "Inside");
    // Asking for the view loads it before the screen is presented, so the label is already in
    // place.
    modal->view()->addSubview(label);
    home->presentViewController(modal, true);
    EXPECT_EQ(home->presentedViewController(), modal);
    EXPECT_TRUE(d.exists("Inside"));
    // The presented screen covers home, which counts as not visible until the dismissal.
    EXPECT_FALSE(home->isVisible());
    modal->dismissViewController(true);
    EXPECT_FALSE(d.exists("Inside"));
    EXPECT_TRUE(home->isVisible());
}

TEST_F(NavigationTest, ScreenInsidePresentedNavigationDismissesIt) {
    std::vector<std::string> log;
    auto home = std::make_shared<Screen>("Home", log);
    show(NavigationController::withRoot(home));
    auto form = std::make_shared<Screen>("Form", log);
    auto modalNav = NavigationController::withRoot(form);
    home->presentViewController(modalNav, true);
    // What was presented is the navigation controller, yet a screen inside it finds the same
    // presenter. Dismissing from that screen therefore removes the whole presented stack.
    EXPECT_EQ(form->presentingViewController(), home.get());
    EXPECT_EQ(d.title(), "Form");
    form->dismissViewController(true);
    EXPECT_EQ(home->presentedViewController(), nullptr);
    EXPECT_EQ(d.title(), "Home");
    EXPECT_TRUE(home->isVisible());
}

TEST_F(NavigationTest, FlexibleMarginsKeepAPanelCentredOnResize) {
    auto container = std::make_shared<View>(Rect{0, 0, 320, 480});
    auto panel = std::make_shared<View>(Rect{0, 0, 200, 100});
    // Centred in 320, the panel starts at 60. Growing to 768 adds 448, which the two flexible
    // margins share, 224 each, so x becomes 60 + 224 = 284. The vertical margins are not flexible,
    // so y stays at 50 although the height grows too.
    panel->setFrame({(320 - 200) * 0.5, 50, 200, 100});
    panel->setAutoresizingMask(FlexibleLeftMargin | FlexibleRightMargin);
    container->addSubview(panel);
    container->setFrame({0, 0, 768, 1004});
    EXPECT_EQ(panel->frame(), (Rect{284, 50, 200, 100}));
}

// The bar is 320 wide on a phone: the title of the screen shown keeps its room, and the back
// button gives way, from the previous screen's whole title to "Back" to its chevron alone.
TEST_F(NavigationTest, TheBackButtonGivesWayToTheTitle) {
    std::vector<std::string> log;
    struct Case {
        const char* previous;
        const char* title;
        const char* back;
    } cases[] = {
        {"Recurring Expenses", "Bills", "Recurring Expenses"},  // longer than 14 characters, and it fits
        {"Recurring Expenses", "Select Category", "Back"},
        {"Home", "Select a Category and a Subcategory", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        auto nav = NavigationController::withRoot(std::make_shared<Screen>(c.previous, log));
        show(nav);
        auto shown = std::make_shared<Screen>(c.title, log);
        nav->pushViewController(shown, false);
        // The button takes room on the right, which leaves less for the title and the back button.
        // It is set after the push, so the bar has to be laid out again before its frames are
        // read.
        shown->navigationItem().setRightBarButtonItem(BarButtonItem::withSystemItem(SystemItem::Save, {}));
        d.layout();
        auto& bar = nav->navigationBar();
        // An empty title stands for the chevron alone.
        EXPECT_EQ(bar.backButton()->currentTitle(), c.back);
        const Rect title = bar.titleLabel()->frame();
        EXPECT_GE(title.x, bar.backButton()->frame().maxX());
        // With just the chevron left, the back button has nothing more to give and the title may
        // be cut, so its full width is required in the other cases only.
        if (std::string(c.back) != "") {
            EXPECT_GE(title.width, TextMeasure::width(c.title, bar.titleFont()));
        }
    }
}

// Segmented controls made without a frame (a title view, a toolbar's custom view) show at the size
// their titles need, centred, at a control's height inside the bar.
TEST_F(NavigationTest, ASegmentedControlMadeWithoutAFrameTakesItsNaturalSizeInTheBars) {
    std::vector<std::string> log;
    auto screen = std::make_shared<Screen>("Reports", log);
    auto nav = NavigationController::withRoot(screen);
    // Made with titles and no frame, so any size it has later comes from the bar.
    auto mode = std::make_shared<SegmentedControl>(std::vector<std::string>{"Email", "WiFi"});
    screen->navigationItem().setTitleView(mode);
    auto order = std::make_shared<SegmentedControl>(std::vector<std::string>{"Descending", "Ascending"});
    screen->setToolbarItems(
        {BarButtonItem::flexibleSpace(), BarButtonItem::withCustomView(order), BarButtonItem::flexibleSpace()});
    nav->setToolbarHidden(false);
    show(nav);
    d.layout();
    const Rect bar = nav->navigationBar().bounds();
    const Rect title = mode->frame();
    // Two segments need at least twice the width of "Email"; staying under half the bar shows that
    // the control was not stretched to fill it.
    EXPECT_GT(title.width, 2 * std::ceil(TextMeasure::width("Email", Font::system(13))));
    EXPECT_LT(title.width, bar.width / 2);
    EXPECT_EQ(title.height, 29);
    EXPECT_DOUBLE_EQ(title.x + title.width / 2, bar.width / 2);
    EXPECT_DOUBLE_EQ(title.y, (bar.height - 29) / 2);
    const Rect tools = nav->toolbar().bounds();
    const Rect sort = order->frame();
    EXPECT_GE(sort.width, 2 * std::ceil(TextMeasure::width("Descending", Font::system(13))));
    // The flexible spaces on both sides take equal shares of the free room, which centres the
    // control; half a point is allowed for rounding.
    EXPECT_NEAR(sort.x + sort.width / 2, tools.width / 2, 0.5);
    // The custom view sits directly in the toolbar, so its frame is in the toolbar's coordinates
    // and the centre check above compares like with like.
    EXPECT_EQ(order->superview(), &nav->toolbar());
}
