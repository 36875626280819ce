/*
 * Runs the application object through its life cycle, its window, local notifications, web views
 * and custom drawing. The tests act through the fixture's driver `d`, which moves the app between
 * foreground and background and moves the clock forward, and then read what reached a recording
 * delegate or what a view describes of itself. `Application::shared()` is one object for the whole
 * process, so each test that checks delegate events sets its own delegate before launching. Time
 * passes in a test when `d.advance` is called, so the waits of hours cost nothing.
 */
#include <gtest/gtest.h>

#include "Platform/foundation/Clock.h"
#include "Platform/ui/Banner.h"
#include "Platform/ui/DrawingContext.h"
#include "Platform/ui/WebView.h"
#include "UiTestSupport.h"

using namespace ui;

namespace {
// Turns each callback into a string, so one vector comparison checks both which calls came and in
// what order.
struct Delegate : ApplicationDelegate {
    std::vector<std::string> events;
    void applicationDidFinishLaunching(Application&) override { events.push_back("launch"); }
    void applicationDidBecomeActive(Application&) override { events.push_back("active"); }
    void applicationDidEnterBackground(Application&) override { events.push_back("background"); }
    void applicationSignificantTimeChange(Application&) override { events.push_back("time change"); }
    void applicationDidReceiveLocalNotification(Application&, const LocalNotification& n) override {
        events.push_back("notification " + n.alertBody);
    }
};
}  // namespace

class ApplicationTest : public ScreenTest {};

TEST_F(ApplicationTest, LifeCycleAndMidnightThroughTheRunLoop) {
    Delegate del;
    auto& app = Application::shared();
    app.setDelegate(&del);
    app.launch();
    d.enterBackground();
    d.becomeActive();
    EXPECT_EQ(del.events, (std::vector<std::string>{"launch", "active", "background", "active"}));
    del.events.clear();
    // Noon plus 12 hours is midnight, and the extra second puts the clock past it, so exactly one
    // time change is due.
    d.advance(12 * 3600 + 1);  // the clock stands at noon
    EXPECT_EQ(del.events, (std::vector<std::string>{"time change"}));
    del.events.clear();
    d.enterBackground();
    d.advance(24 * 3600);
    EXPECT_EQ(del.events, (std::vector<std::string>{"background"}));  // held until active again
    d.becomeActive();
    // The held event follows the activation: the list now ends with the time change, after
    // "background" from before.
    EXPECT_EQ(del.events.back(), "time change");
}

TEST_F(ApplicationTest, ClosingTheWindowEndsItsScreens) {
    auto root = std::make_shared<ViewController>();
    auto alert = std::make_shared<View>();
    auto& app = Application::shared();
    app.window().setRootViewController(root);
    app.window().addOverlay(alert, OverlayLevel::Alert);
    // Weak pointers watch the two objects without keeping them alive. Once the local shared
    // pointers are reset, whatever still holds the screen and the alert must let go in
    // `closeWindow`, or `expired()` stays false.
    const std::weak_ptr<ViewController> rootLeft = root;
    const std::weak_ptr<View> alertLeft = alert;
    root.reset();
    alert.reset();
    app.closeWindow();
    EXPECT_TRUE(rootLeft.expired());
    EXPECT_TRUE(alertLeft.expired());
    EXPECT_EQ(app.window().rootViewController(), nullptr);
}

TEST_F(ApplicationTest, NotificationsFireAtTheirTimeWithBannerAndBadge) {
    Delegate del;
    auto& app = Application::shared();
    app.setDelegate(&del);
    app.launch();
    show(std::make_shared<ViewController>());
    LocalNotification n;
    n.fireDate = fnd::Clock::now() + 60;
    n.alertBody = "2 bills due";
    n.applicationIconBadgeNumber = 2;
    app.scheduleLocalNotification(n);
    // A copy with the same fire date, so the cancelled one would show up at the same moment as the
    // other if cancelling failed. The id is read back from the end of the scheduled list, where
    // the latest notification stands.
    LocalNotification cancelled = n;
    cancelled.alertBody = "never";
    app.scheduleLocalNotification(cancelled);
    app.cancelLocalNotification(app.scheduledLocalNotifications().back().id);
    // At 59 seconds the notification due at 60 has not fired and the badge is still 0; one more
    // second fires it and sets the badge to 2.
    d.advance(59);
    EXPECT_EQ(app.applicationIconBadgeNumber(), 0);
    d.advance(1);
    EXPECT_EQ(app.applicationIconBadgeNumber(), 2);
    EXPECT_TRUE(d.exists("2 bills due"));
    EXPECT_EQ(del.events.back(), "notification 2 bills due");
    EXPECT_FALSE(d.exists("never"));
    d.advance(10);
    EXPECT_FALSE(d.exists("2 bills due"));  // the banner goes by itself
}

TEST_F(ApplicationTest, BannerTappedInBackgroundOpensTheApp) {
    Delegate del;
    auto& app = Application::shared();
    app.setDelegate(&del);
    app.launch();
    show(std::make_shared<ViewController>());
    d.enterBackground();
    del.events.clear();
    LocalNotification n;
    n.alertBody = "Bills Due";
    app.presentLocalNotificationNow(n);
    // In the background the banner alone is shown. The delegate hears of the notification after
    // the tap, and after it has been told that the app is active.
    EXPECT_TRUE(del.events.empty());
    EXPECT_TRUE(d.tap("Bills Due"));
    EXPECT_EQ(del.events, (std::vector<std::string>{"active", "notification Bills Due"}));
}

TEST_F(ApplicationTest, WebViewFinishesLoadOnTheNextTurn) {
    struct Loader : WebViewDelegate {
        int finished = 0;
        void webViewDidFinishLoad(WebView&) override { ++finished; }
    } loader;
    auto web = std::make_shared<WebView>(Rect{0, 0, 300, 200});
    web->setDelegate(&loader);
    web->loadHTMLString("<p>gauge</p>", "file:///res/");
    // Loading does not call the delegate from inside `loadHTMLString`; the call waits until the
    // run loop is drained, so a caller can finish its own setup first.
    EXPECT_EQ(loader.finished, 0);
    d.drain();
    EXPECT_EQ(loader.finished, 1);
    web->evaluateJavaScript("changeNeedlePosition(40);");
    fnd::Value node;
    web->describe(node);
    // The script's text is looked for in the described HTML, so this checks that the call is
    // handed on to the page, not what it does there.
    EXPECT_NE(node["html"].asString().find("changeNeedlePosition(40);"), std::string::npos);
}

TEST_F(ApplicationTest, CustomDrawingIsPartOfWhatTheViewShows) {
    struct Gauge : View {
        double value = 0.25;
        void draw(DrawingContext& g) const override {
            g.fillRect({0, 0, 100 * value, 10}, Color::rgb(52, 170, 220));
            g.text("25%", {50, 0}, Font::system(12), Color::black(), TextAlignment::Center);
        }
    };
    auto gauge = std::make_shared<Gauge>();
    fnd::Value node;
    gauge->describe(node);
    ASSERT_EQ(node["drawing"].list()->size(), 2u);
    EXPECT_EQ((*node["drawing"].list())[0]["op"].asString(), "rect");
    // Index 2 of a rect is its width: 100 * 0.25 gives 25. The operations are listed in the order
    // they were drawn, the rectangle first and the text second.
    EXPECT_EQ((*(*node["drawing"].list())[0]["rect"].list())[2].asReal(), 25);
    EXPECT_EQ((*node["drawing"].list())[1]["text"].asString(), "25%");
    fnd::Value plain;
    // A view that draws nothing leaves the key out altogether instead of giving an empty list.
    View().describe(plain);
    EXPECT_FALSE(plain.contains("drawing"));
}
