/*
 * Builds a scrolling grid of icon buttons and reports the chosen file name to the delegate.
 * viewDidLoad creates the ring first, then one button for each name, whose tag is its index in
 * allIcons(). A tap goes through buttonTapped to ringAround, which moves the single ring and
 * records the button in currentSelection. Select turns that button's tag back into a name, so the
 * tags and the order of allIcons() must stay in step.
 */
#include "Classes/screens/accounts/AccountIconSelectVC.h"

#include "Classes/screens/look/AppPalette.h"
#include "Classes/screens/look/ImageCache.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Classes/screens/look/Theme.h"
#include "Platform/foundation/Localize.h"
#include "Platform/ui/BarButtonItem.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/Layout.h"
#include "Platform/ui/NavigationController.h"

const std::array<std::string, 17>& AccountIconSelectVC::allIcons() {
    static const std::array<std::string, 17> icons{
        "Bank.png",      "CCard.png",    "Cash.png",       "Dollar.png",      "Euro.png",     "Pound.png",
        "Yen.png",       "BlueHome.png", "rally-car.png",  "student_hat.png", "MoneyBag.png", "NestEgg.png",
        "CheckBook.png", "Visa.png",     "MasterCard.png", "Amex.png",        "Discover.png"};
    return icons;
}

AccountIconSelectVC::AccountIconSelectVC() : ViewController(ui::Layout::forDevice("AccountIconSelectVC")) {
    outlet("scrollView", scrollView_);
    outlet("innerView", innerView_);
}

bool AccountIconSelectVC::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    return ScreenLook::allowsOrientation(o);
}

void AccountIconSelectVC::viewDidLoad() {
    ScreenLook::tintNavigationBar(*this);
    setTitle(L("Assign Icon"));
    navigationItem().setLeftBarButtonItem(
        ui::BarButtonItem::withSystemItem(ui::SystemItem::Cancel, [this](ui::BarButtonItem&) { cancelAndReturn(); }));
    navigationItem().setRightBarButtonItem(ui::BarButtonItem::withTitle(
        L("Select"), ui::BarButtonItemStyle::Plain, [this](ui::BarButtonItem&) { addAndReturn(); }));

    // The ring must exist before the loop, which may call ringAround for the current icon. It
    // stays hidden when currentIcon matches no stock name, and Select then answers nullopt.
    redRing_ = std::make_shared<ui::ImageView>(ui::Rect{0, 0, 38, 38});
    redRing_->setOutletName("redRing");
    if (auto ring = ImageCache::getImage("RedRing.png")) redRing_->setImage(*ring);
    redRing_->setHidden(true);
    scrollView_->addSubview(redRing_);

    // With no navigation controller the width counts as 320, which gives the narrow grid even on a
    // tablet.
    const double navWidth = navigationController() ? navigationController()->view()->bounds().width : 320;
    const bool wide = ui::Device::isTablet() && navWidth > 320;
    const double startX = wide ? 28 : 6, wrap = wide ? 400 : 320, contentWidth = wide ? 360 : 280;
    double x = startX, y = 6;
    for (std::size_t i = 0; i < allIcons().size(); ++i) {
        const std::string& name = allIcons()[i];
        auto button = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect{x, y, 32, 32});
        if (auto image = ImageCache::getTemplateImage(name)) button->setImage(*image);
        button->setTintColor(AppPalette::iconColor());
        button->setAccessibilityLabel(name);
        button->setBackgroundColor(ui::Color::clear());
        button->setTag(static_cast<int>(i));
        // The handler holds a plain pointer because a shared one would make the button own itself
        // and never be freed.
        button->addTarget([this, b = button.get()](ui::View&) { buttonTapped(*b); });
        scrollView_->addSubview(button);
        if (name == currentIcon) ringAround(button);
        x += 46;
        // Wraps when the next 46-point cell would pass the limit. The narrow grid places icons at
        // x = 6, 52, 98, 144, 190 and 236; then x is 282, and 282 + 46 = 328 exceeds 320, so a row
        // holds six. The wide grid holds eight.
        if (x + 46 > wrap) {
            y += 44;
            x = startX;
        }
    }
    // y is the top of the last row here, as 17 icons end partway through a row in both grids: 94 +
    // 44 gives a height of 138.
    scrollView_->setContentSize({contentWidth, allIcons().empty() ? 50 : y + 44});
    Theme::customizeFormView(*this, innerView_.get());
}

void AccountIconSelectVC::ringAround(const std::shared_ptr<ui::Button>& button) {
    const ui::Rect f = button->frame();
    // Three points more on each side turn the 32-point button into the 38-point ring.
    redRing_->setFrame({f.x - 3, f.y - 3, 38, 38});
    redRing_->setHidden(false);
    currentSelection = button;
}

void AccountIconSelectVC::buttonTapped(ui::Button& button) {
    if (currentSelection.get() == &button) return;
    // The handler has only a reference, so the owning pointer is looked up among the subviews. The
    // cast holds because the matched address is that of a ui::Button.
    for (const auto& v : scrollView_->subviews())
        if (v.get() == &button) ringAround(std::static_pointer_cast<ui::Button>(v));
}

void AccountIconSelectVC::cancelAndReturn() {
    if (delegate) delegate->accountIconSelectVCDone(*this, {}, std::nullopt, {});
}

void AccountIconSelectVC::addAndReturn() {
    if (!delegate) return;
    std::optional<std::string> icon;
    if (currentSelection) {
        // A negative tag becomes a huge number in this cast and fails the range check below.
        const auto tag = static_cast<std::size_t>(currentSelection->tag());
        if (tag < allIcons().size()) icon = allIcons()[tag];
    }
    delegate->accountIconSelectVCDone(*this, {}, icon, {});
}
