#pragma once
// Faults met while a screen is drawn or handles input: each is logged with the name of the screen
// it happened on, and the app goes on. Main thread only.
//
//   if (!ui::guarded("a tap", &button, [&] { return driver.tap(button); })) ...
//   ui::catchScreenFaultsInRunLoop();     // the app, once: tasks and timers too
#include <exception>
#include <string>
#include <string_view>

namespace ui {

class View;
class ViewController;

// The class name of a screen.
std::string screenName(const ViewController& screen);
// The screen `view` belongs to (the nearest screen up its superviews), else the screen shown.
std::string screenNameOf(const View* view);
// The screen the person sees: the topmost popover's or modal screen's innermost shown screen, else
// the root's.
std::string currentScreenName();

// Logs `fault`, raised on `screen` while the app was `doing` something ("a tap", "drawing").
void logScreenFault(const std::string& screen, std::string_view doing, const std::exception_ptr& fault);

// Runs `work` (answering bool); an exception it raises is logged against the screen of `near` (the
// screen shown when null) and answered as false.
template <typename Work>
bool guarded(std::string_view doing, const View* near, Work&& work) {
    try {
        return work();
    } catch (...) {
        logScreenFault(screenNameOf(near), doing, std::current_exception());
        return false;
    }
}

// From now on an exception that a task or a timer of the main run loop raises is logged with the
// screen shown, and the loop goes on.
void catchScreenFaultsInRunLoop();

}  // namespace ui
