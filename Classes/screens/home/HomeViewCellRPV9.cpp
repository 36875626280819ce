/*
 * Arranges the gauge's views inside a wrapper view, which layoutSubviews moves as a whole before
 * placing its children. The layout depends on the device's screen height alone: two heights get
 * the side-by-side arrangement, the rest the stacked one.
 */
#include "Classes/screens/home/HomeViewCellRPV9.h"

#include "Classes/screens/look/AppPalette.h"
#include "Platform/ui/Device.h"

namespace {

double screenHeight() { return ui::Device::portraitScreenSize(ui::Device::kind()).height; }

// Phones below 1,136 pixels (480 points at twice the scale) get the smaller dial and percentage.
bool isSmallScreen() { return screenHeight() < 568; }

}  // namespace

HomeViewCellRPV9::HomeViewCellRPV9(std::string reuseIdentifier)
    : HomeGaugeCell(std::move(reuseIdentifier), "$14423.87"), wrapperView(std::make_shared<ui::View>()) {
    const std::string medium = AppPalette::systemFontNameMedium();
    title->setFont(ui::Font::named(medium, 11));
    availableCaption->setFont(ui::Font::named(medium, 11));
    availableAmount->setFont(ui::Font::named(medium, 20));
    // The amount has a fixed width of 140 points, so long ones shrink to fit.
    availableAmount->setAdjustsFontSizeToFitWidth(true);
    percentLabel->setFont(ui::Font::named(medium, isSmallScreen() ? 14 : 16));
    for (const auto& v : std::initializer_list<std::shared_ptr<ui::View>>{title, roundGauge, availableCaption,
                                                                          availableAmount, percentLabel})
        wrapperView->addSubview(v);
    contentView()->addSubview(wrapperView);
}

// Kept per class, so all cells of this class share it.
double& HomeViewCellRPV9::lastFraction() {
    static double fraction = 0;
    return fraction;
}

void HomeViewCellRPV9::layoutSubviews() {
    HomeGaugeCell::layoutSubviews();
    const double h = screenHeight();
    // The content width follows from the height: 414 for 736, 375 for 667 and 812, and 320 for any
    // other.
    const double w = h == 736 ? 414 : (h == 667 || h == 812) ? 375 : 320;
    if (h == 568 || h == 667) {
        const bool small = h == 568;
        // On 568-point screens the title and dial move up by 10 and the amount with its caption by
        // 16; the title's y, for example, goes from 12 to 2.
        const double d = small ? 10 : 0, e = small ? 16 : 0;
        // The 320-point block is centred in whole points, then nudged: at height 667, (375 - 320)
        // / 2 gives 27, plus 5 is x 32.
        wrapperView->setFrame(
            {static_cast<double>(static_cast<int>(w - 320) / 2) + (small ? 0 : 5), small ? 0.0 : -2.0, 320, 163});
        title->setFrame({24, 12 - d, 140, 18});
        roundGauge->setFrame({44, 33 - d, 160, isSmallScreen() ? 96.0 : 135.0});
        availableCaption->setFrame({165, 48 - e, 140, 25});
        availableAmount->setFrame({165, 60 - e, 140, 40});
        percentLabel->setFrame({25, small ? 50.0 : 60.0, 140, 40});
        return;
    }
    // Added to the wrapper and again to each child, so on 812-point screens the content sits 10
    // points lower in the cell, not 5.
    const double t = h == 812 ? 5 : 0;
    const double x = static_cast<int>(w - 140) / 2;
    wrapperView->setFrame({0, t, w, 183});
    availableCaption->setFrame({x, 10 + t, 140, 25});
    availableAmount->setFrame({x, 22 + t, 140, 40});
    title->setFrame({x, 65 + t, 140, 18});
    roundGauge->setFrame({static_cast<double>(static_cast<int>(w - 96) / 2 - 4), 85 + t, 180, 86});
    roundGauge->setBackgroundColor(ui::Color::whiteColor());
    percentLabel->setFrame({x, 113 + t, 140, 40});
}
