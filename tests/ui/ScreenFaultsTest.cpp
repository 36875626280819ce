#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "Platform/foundation/RunLoop.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/ScreenFaults.h"
#include "UiTestSupport.h"

namespace {

class LedgerScreen : public ui::ViewController {};
class RatesScreen : public ui::ViewController {};

class ScreenFaultsTest : public ScreenTest {};

// The screen a fault is logged against is the one the person sees: the top of the root's
// navigation, or the modal screen above it.
TEST_F(ScreenFaultsTest, TheScreenShownIsTheTopOfTheRootOrTheModalAboveIt) {
    auto nav = ui::NavigationController::withRoot(std::make_shared<ui::ViewController>());
    show(nav);
    nav->pushViewController(std::make_shared<LedgerScreen>(), false);
    EXPECT_NE(ui::currentScreenName().find("LedgerScreen"), std::string::npos) << ui::currentScreenName();
    nav->presentViewController(ui::NavigationController::withRoot(std::make_shared<RatesScreen>()), false);
    EXPECT_NE(ui::currentScreenName().find("RatesScreen"), std::string::npos) << ui::currentScreenName();
}

// With the app's handler in place, a task or a timer that throws is logged with the screen shown,
// and the run loop goes on with the rest.
TEST_F(ScreenFaultsTest, ATimerThatThrowsIsLoggedWithTheScreenShownAndTheLoopGoesOn) {
    show(ui::NavigationController::withRoot(std::make_shared<LedgerScreen>()));
    ui::catchScreenFaultsInRunLoop();
    auto& loop = fnd::RunLoop::main();
    bool later = false;
    loop.after(1, [] { throw std::runtime_error("rates unreadable"); });
    loop.after(2, [&] { later = true; });
    testing::internal::CaptureStderr();
    d.advance(3);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("LedgerScreen"), std::string::npos) << log;
    EXPECT_NE(log.find("rates unreadable"), std::string::npos) << log;
    EXPECT_TRUE(later);
}

}  // namespace
