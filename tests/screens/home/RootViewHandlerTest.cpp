/*
 * Checks the frames that hold the app's screens: a menu behind the home screen on phones, a split
 * view on tablets, and the centred panel of PwVC. A frame builds its controllers on the first call
 * of view(), so the tests make that call before they look at any part of it. On the tablet a
 * number then chooses the detail screen, and both frames can pop back to their base screen.
 * Application and Device hold shared state, which the fixture resets around the tests.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Classes/screens/home/HomeViewController3.h"
#include "Classes/screens/home/HomeViewController9.h"
#include "Classes/screens/home/MenuViewController.h"
#include "Classes/screens/home/PwVC.h"
#include "Classes/screens/home/RootViewHandler_iPad.h"
#include "Classes/screens/home/RootViewHandler_iPhone.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/Device.h"
#include "support/CatalogueStandIn.h"
#include "support/ScreenName.h"
#include "support/TestEnv.h"

namespace {

class FrameTest : public testenv::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // The shared application object outlives a single test, so it is reset before and after
        // each one.
        ui::Application::shared().reset();
    }
    void TearDown() override {
        ui::Application::shared().reset();
        // Some tests set the device kind, which is shared too. The tablet frame tests set none, so
        // without this reset they would depend on what ran before them.
        ui::Device::reset();
        DbTest::TearDown();
    }
    // The catalogue name of the detail screen.
    static std::string detailName(RootViewHandler_iPad& frame) {
        return testenv::screenName(frame.detailController().get());
    }
};

// The common base works by itself: its getters answer null and its actions return although no view
// was built. Code that holds a frame through this base type has to expect null.
TEST_F(FrameTest, TheBaseFrameDoesNothing) {
    RootViewHandler_Common frame;
    EXPECT_EQ(frame.view(), nullptr);
    EXPECT_EQ(frame.getRootViewController(), nullptr);
    EXPECT_EQ(frame.setSecondVCinSVC(0), nullptr);
    frame.updateSection(0);
    frame.squishPopup();
    frame.popOutofSecureArea();
}

TEST_F(FrameTest, EachFrameIsBuiltOnceByItsFirstViewCall) {
    ui::Device::setKind(ui::DeviceKind::Phone);
    RootViewHandler_iPhone phone;
    RootViewHandler_iPad tablet;
    // The casts give both pointers one type, without which the braced list could not be looped
    // over.
    for (RootViewHandler_Common* frame :
         {static_cast<RootViewHandler_Common*>(&phone), static_cast<RootViewHandler_Common*>(&tablet)}) {
        // The root stays null until view() has run. After that, further calls have to return the
        // same objects, or the window and the frame would hold different screens.
        EXPECT_EQ(frame->getRootViewController(), nullptr);
        auto view = frame->view();
        ASSERT_NE(view, nullptr);
        auto root = frame->getRootViewController();
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->view(), view);
        EXPECT_EQ(frame->view(), view);
        EXPECT_EQ(frame->getRootViewController(), root);
    }
}

TEST_F(FrameTest, ThePhoneFrameHasTheMenuBehindTheHomeScreen) {
    ui::Device::setKind(ui::DeviceKind::Phone);
    RootViewHandler_iPhone frame;
    frame.view();
    auto& reveal = *frame.revealController();
    EXPECT_EQ(reveal.rearViewController(), frame.menuVC());
    EXPECT_EQ(reveal.frontViewController(), frame.navigationController());
    EXPECT_EQ(reveal.rearViewRevealWidth(), 275);
    EXPECT_EQ(frame.navigationController()->topViewController(), frame.hVC());
    // The home screen is the one told about a tapped menu row.
    EXPECT_EQ(frame.menuVC()->delegate(), frame.hVC().get());
    frame.squishPopup();  // nothing on phones
    // The home screen is alone on the stack, so there is nothing to pop and it has to stay.
    frame.popOutofSecureArea();
    EXPECT_EQ(frame.navigationController()->viewControllers().size(), 1u);
}

TEST_F(FrameTest, PhonePopOutOfTheSecureAreaReturnsToTheHomeScreen) {
    ui::Device::setKind(ui::DeviceKind::Phone);
    RootViewHandler_iPhone frame;
    frame.view();
    frame.navigationController()->pushViewController(std::make_shared<testenv::StandInScreen>("Institutions"), false);
    frame.popOutofSecureArea();
    EXPECT_EQ(frame.navigationController()->topViewController(), frame.hVC());
}

TEST_F(FrameTest, TheTabletFrameStartsWithTheExpensesAsDetail) {
    RootViewHandler_iPad frame;
    frame.view();
    auto& split = *frame.splitViewController2();
    EXPECT_TRUE(split.showsMasterInPortrait());
    EXPECT_EQ(split.masterViewController(), frame.leftNavigationController());
    EXPECT_EQ(split.detailViewController(), frame.rightNavigationController());
    EXPECT_EQ(frame.leftNavigationController()->topViewController(), frame.hVC3());
    EXPECT_EQ(frame.hVC3()->rootViewHandler(), &frame);
    EXPECT_EQ(frame.hVC3()->contentSizeForViewInPopover(), (ui::Size{320, 372}));
    // No code has been given yet, so this is the detail that the frame chooses by itself while it
    // is built.
    EXPECT_EQ(detailName(frame), "ExpenseViewController");
}

TEST_F(FrameTest, TabletDetailScreensByCode) {
    struct Case {
        int code;
        const char* monthlyView;
        const char* screen;
    };
    // Code 3 is the one that depends on a setting: "Y" gives the monthly screen, while "N" and an
    // empty text both give the plain one. The other codes are tried with "N" only.
    const Case cases[] = {
        {1, "N", "BillsViewController"},           {2, "N", "OneTimeIncomeViewController"},
        {3, "Y", "CategoryEditControllerMonthly"}, {3, "N", "CategoryEditController"},
        {3, "", "CategoryEditController"},         {4, "N", "AccountViewController2"},
        {5, "N", "PayeeViewController2"},          {6, "N", "FrontViewController"},
        {7, "N", "SearchExpenceViewController"},
    };
    RootViewHandler_iPad frame;
    frame.view();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        // Written after the frame was built, so code 3 has to follow the setting as it is at the
        // call. A value remembered from view() would give the same screen in all three rounds.
        exec(std::string("UPDATE Settings SET showMonthlyBudgetView = '") + c.monthlyView + "';");
        auto detail = frame.setSecondVCinSVC(c.code);
        EXPECT_EQ(detail, frame.detailController());
        EXPECT_EQ(detailName(frame), c.screen);
        // The chosen screen becomes the root of the right-hand stack and is not pushed onto it, so
        // the choices of earlier rounds do not pile up.
        EXPECT_EQ(frame.rightNavigationController()->viewControllers().size(), 1u);
        // Checked after each choice, because a new navigation controller on the right would lose
        // its delegate and its place in the split view unless both were set again.
        EXPECT_EQ(frame.rightNavigationController()->delegate(), &frame);
        EXPECT_EQ(frame.splitViewController2()->detailViewController(), frame.rightNavigationController());
    }
}

TEST_F(FrameTest, TabletPopOutOfTheSecureAreaReturnsToTheDetailRoot) {
    RootViewHandler_iPad frame;
    frame.view();
    auto detail = frame.setSecondVCinSVC(4);
    frame.rightNavigationController()->pushViewController(std::make_shared<testenv::StandInScreen>("Institutions"),
                                                          false);
    frame.popOutofSecureArea();
    // The same object as before the push: the pop returns to the chosen detail and does not build
    // another.
    EXPECT_EQ(frame.rightNavigationController()->topViewController(), detail);
}

// The panel has to stay in the middle both when the view is first built and when its width changes
// later, on a phone and on a tablet.
TEST_F(FrameTest, TheLockPanelStaysCentred) {
    struct Case {
        ui::DeviceKind kind;
        bool landscapeAllowed;
    };
    for (const Case& c : {Case{ui::DeviceKind::Phone, false}, Case{ui::DeviceKind::Tablet, true}}) {
        SCOPED_TRACE(ui::Device::kindName(c.kind));
        ui::Device::setKind(c.kind);
        auto panel = std::make_shared<ui::View>(ui::Rect{0, 0, 320, 480});
        auto container = std::make_shared<PwVC>();
        // The panel is handed over before the first view() call, and the checks after that call
        // expect it inside the view.
        container->setPView(panel);
        auto view = container->view();
        EXPECT_EQ(panel->superview(), view.get());
        EXPECT_DOUBLE_EQ(panel->frame().x, (view->bounds().width - 320) * 0.5);
        // Only the width changes. At 1000 the panel has to move to (1000 - 320) * 0.5 = 340 and
        // keep its own width of 320, so the margins alone take up the difference.
        view->setFrame({0, 0, 1000, view->frame().height});
        EXPECT_DOUBLE_EQ(panel->frame().x, (1000 - 320) * 0.5);
        EXPECT_EQ(panel->frame().width, 320);
        EXPECT_TRUE(container->shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation::Portrait));
        // Portrait is allowed on both kinds, but this landscape side on the tablet only.
        EXPECT_EQ(container->shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation::LandscapeLeft),
                  c.landscapeAllowed);
    }
}

}  // namespace
