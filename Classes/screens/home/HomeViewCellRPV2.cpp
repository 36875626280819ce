/*
 * Styles and places the views made by HomeGaugeCell in a vertical stack. The width is taken once
 * from the constructor's frame, so a later change of the cell's frame does not move the content.
 */
#include "Classes/screens/home/HomeViewCellRPV2.h"

#include "Classes/screens/look/AppPalette.h"

// The amount given here shows until setAvailAmount replaces it.
HomeViewCellRPV2::HomeViewCellRPV2(ui::Rect frame, std::string reuseIdentifier)
    : HomeGaugeCell(std::move(reuseIdentifier), "$423.87"), width_(frame.width) {
    setFrame(frame);
    for (const auto& label : {title, availableCaption}) {
        label->setFont(ui::Font::named("GoogleSansText-Regular", 12));
        label->setTextColor(ui::Color::black());
    }
    availableAmount->setFont(ui::Font::named(AppPalette::systemFontNameRegular(), 18));
    availableAmount->setTextColor(AppPalette::themeColor2());
    percentLabel->setFont(ui::Font::named(AppPalette::systemFontNameMedium(), 18));
    percentLabel->setTextColor(AppPalette::themeColor2());
    for (const auto& label : {title, availableCaption, availableAmount}) {
        label->setShadowColor(ui::Color::whiteColor());
        label->setShadowOffset({0, 1});
    }
    // The percentage comes after the dial, so it is drawn on top where their frames overlap.
    for (const auto& v : std::initializer_list<std::shared_ptr<ui::View>>{title, availableCaption, availableAmount,
                                                                          roundGauge, percentLabel})
        contentView()->addSubview(v);
}

double& HomeViewCellRPV2::lastFraction() {
    // One value for all cells of this class, separate from that of other gauge classes, and 0
    // until the first setProgress.
    static double fraction = 0;
    return fraction;
}

void HomeViewCellRPV2::layoutSubviews() {
    HomeGaugeCell::layoutSubviews();
    // Left edge that centres something `less` points wide, in whole points: a width of 768 gives
    // half(200) = 284.
    const auto half = [this](int less) { return static_cast<double>(static_cast<int>(width_ - less) / 2); };
    availableCaption->setFrame({half(200), 22, 200, 25});
    availableAmount->setFrame({half(200), 37, 200, 40});
    title->setFrame({half(200) - 20, 85, 240, 20});
    roundGauge->setFrame({half(102), 110, 180, 86});
    percentLabel->setFrame({half(140), 138, 140, 40});
}
