/*
 * Turns an exception into a log line that names a screen by its class. The screen comes from
 * walking up a view's superviews or, when that finds none, from searching the window's layers from
 * the top down. Run loop tasks have no view to start from, so they use the layer search directly.
 */
#include "Platform/ui/ScreenFaults.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "Platform/foundation/Log.h"
#include "Platform/foundation/RunLoop.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/Window.h"

namespace ui {

namespace {

// The screen met last in drawing order among the shown views of `view`'s tree: the one on top.
const ViewController* topScreenIn(const View& view) {
    // A hidden view rules out its whole subtree, shown children included.
    if (view.isHidden()) return nullptr;
    const ViewController* top = view.viewController();
    for (const auto& sub : view.subviews())
        if (const ViewController* found = topScreenIn(*sub)) top = found;
    return top;
}

std::string describe(const std::exception_ptr& fault) {
    try {
        // Rethrowing is how the exception's type and message are reached through an exception_ptr.
        std::rethrow_exception(fault);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "an exception of an unknown kind";
    }
}

}  // namespace

std::string screenName(const ViewController& screen) {
    const char* mangled = typeid(screen).name();
    int status = 0;
    // The demangler allocates its result with malloc, hence std::free as the deleter. If it fails,
    // the raw type name is returned.
    std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     &std::free);
    return status == 0 && name ? name.get() : mangled;
}

std::string screenNameOf(const View* view) {
    // A null view skips the loop and falls through to the screen shown.
    for (const View* v = view; v; v = v->superview())
        if (const ViewController* screen = v->viewController()) return screenName(*screen);
    return currentScreenName();
}

std::string currentScreenName() {
    const auto& layers = Application::shared().window().subviews();
    // Later subviews lie on top, so the reverse walk meets the topmost layer first; layers without
    // a screen are passed over.
    for (auto it = layers.rbegin(); it != layers.rend(); ++it)
        if (const ViewController* screen = topScreenIn(**it)) return screenName(*screen);
    return "no screen";
}

void logScreenFault(const std::string& screen, std::string_view doing, const std::exception_ptr& fault) {
    fnd::logf("Screen %@ failed during %@ and goes on: %@", screen, doing, describe(fault));
}

void catchScreenFaultsInRunLoop() {
    fnd::RunLoop::main().setExceptionHandler(
        [](std::exception_ptr fault) { logScreenFault(currentScreenName(), "a task of the run loop", fault); });
}

}  // namespace ui
