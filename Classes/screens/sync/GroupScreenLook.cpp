/*
 * Static helpers that the sync screens call, with no state of their own. A form passes its labels
 * and fields to styleForm once, then asks holdsBlockedCharacter about text being entered.
 * closeWhenTheGroupIsLeft is the one call with a lasting effect: it leaves an observer behind,
 * tied to the screen's address.
 */
#include "Classes/screens/sync/GroupScreenLook.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/sync/DbSync.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Classes/screens/look/Theme.h"
#include "Classes/screens/look/UIColor_myadditions.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/NotificationCenter.h"
#include "Platform/ui/AlertView.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/NavigationController.h"

namespace {

constexpr const char* kAllowed = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz1234567890 _-'.";

}  // namespace

bool GroupScreenLook::holdsBlockedCharacter(const std::string& text) {
    // strchr also finds the terminating zero of kAllowed, so a zero byte has to be blocked by its
    // own test. "a&b" gives true, "a-b" false, and empty text false.
    return std::any_of(text.begin(), text.end(), [](char c) { return c == '\0' || !std::strchr(kAllowed, c); });
}

void GroupScreenLook::styleForm(ui::ViewController& screen, const std::vector<std::shared_ptr<ui::Label>>& captions,
                                const std::vector<std::shared_ptr<ui::TextField>>& fields, ui::Label& status,
                                ui::TextFieldDelegate* delegate) {
    ScreenLook::tintNavigationBar(screen);
    const bool formColours = !BVAppSettings::doColorChange();
    auto colour = [&](ui::Label& label) {
        if (!formColours) return;
        label.setTextColor(UIColor_myadditions::bwTextColor());
        label.setShadowColor(UIColor_myadditions::shadowColor());
        label.setShadowOffset({0, 1});
    };
    for (const auto& caption : captions) {
        caption->setFont(ui::Font::system(14));
        colour(*caption);
    }
    colour(status);
    for (const auto& field : fields) {
        field->setFont(ui::Font::system(14));
        field->setDelegate(delegate);
    }
    Theme::customizePopupView(screen);
}

void GroupScreenLook::showNotice(const std::string& title, const std::string& message) {
    ui::AlertView::make(title, message, nullptr, std::nullopt, {L("OK")})->show();
}

// A 414 x 736 phone gets at736; 375 x 667 and 375 x 812 both get at667; 320 x 568 gets other, as
// does each tablet, whatever its size.
double GroupScreenLook::byScreen(double at736, double at667, double other) {
    if (ui::Device::isTablet()) return other;
    const ui::Size size = ui::Device::portraitScreenSize(ui::Device::kind());
    const double longer = std::max(size.width, size.height);
    if (longer == 736) return at736;
    if (longer == 667 || size.height == 812) return at667;
    return other;
}

void GroupScreenLook::closeWhenTheGroupIsLeft(ui::ViewController& screen) {
    fnd::NotificationCenter::defaultCenter().addObserver(&screen, DbSync::kGroupLeft, [weak = screen.weak_from_this()] {
        const auto self = weak.lock();  // alive until the closing is over
        auto* nav = self ? self->navigationController() : nullptr;
        if (!nav) return;
        const auto& stack = nav->viewControllers();
        const auto at = std::find(stack.begin(), stack.end(), self);
        // A screen that is off the stack has nothing to close, and the bottom one has no screen
        // below to return to.
        if (at == stack.end() || at == stack.begin()) return;
        // Popping to the screen below also removes those above. With settings, group and device
        // list stacked, the group screen's observer returns to settings; if the device list's
        // observer ran first, it has only gone back to the group screen, and the end is the same.
        nav->popToViewController(**std::prev(at), true);
    });
}
