/*
 * Draws one budget line from the figures its owner has put into the public fields. The constructor
 * creates the subviews once and sets what stays the same, while layoutSubviews fills in texts,
 * colours and frames on each layout, so a changed field shows only after the next one. The bar's
 * measures come from barFor, which works on its arguments alone, and are handed to the progress
 * view as an end point and the point where the first part stops.
 */
#include "Classes/screens/accounts/BudgetViewCell.h"

#include <cmath>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/Money.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/look/ImageCache.h"
#include "Classes/screens/look/PaletteColors.h"
#include "Classes/screens/look/UIColor_myadditions.h"
#include "Classes/screens/look/iOS7Theme.h"
#include "Platform/ui/Device.h"

namespace {

std::shared_ptr<ui::Label> rowLabel(const std::string& outlet, const ui::Font& font, ui::Color color) {
    auto label = std::make_shared<ui::Label>();
    label->setOutletName(outlet);
    label->setFont(font);
    label->setTextColor(color);
    label->setBackgroundColor(ui::Color::clear());
    return label;
}

// An amount available below the home currency's smallest unit (a cent, a fils, a yen) is what adding
// and subtracting amounts leaves over, and shows as none; the margin keeps a whole unit whole.
bool belowSmallestUnit(double amount) { return std::fabs(amount) * std::pow(10.0, Money::decimalsOf("")) < 1 - 1e-6; }

}  // namespace

BudgetViewCell::BudgetViewCell(const std::string& reuseIdentifier)
    : TableViewCell(ui::CellStyle::Default, reuseIdentifier),
      iconView_(std::make_shared<ui::View>()),
      iconImage_(std::make_shared<ui::ImageView>(ui::Rect{0, 0, 28, 28})),
      label1_(rowLabel("label1", iOS7Theme::getLineItem15Font(), UIColor_myadditions::appTextColor())),
      label2_(rowLabel("label2", iOS7Theme::getLineItem15Font(), UIColor_myadditions::appTextColor())),
      label3_(rowLabel("label3", iOS7Theme::getLineItem25Font(), UIColor_myadditions::appTextColor2())),
      label4_(rowLabel("label4", iOS7Theme::getLineItem25Font(), UIColor_myadditions::appTextColor2())),
      progressView_(std::make_shared<ProgressView>()),
      labelCycle_(rowLabel("labelCycle", ui::Font::system(9), ui::Color::lightGray())) {
    label2_->setTextAlignment(ui::TextAlignment::Right);
    label4_->setTextAlignment(ui::TextAlignment::Right);
    labelCycle_->setTextAlignment(ui::TextAlignment::Right);
    progressView_->setBackgroundColor(ui::Color::clear());
    progressView_->setOutletName("progressView");
    iconImage_->setContentMode(ui::ContentMode::Center);
    // The image sits inside iconView_, so hiding or moving that view takes the image with it.
    iconView_->addSubview(iconImage_);
    // The element type is spelled out because the members point to different view classes, from
    // which a braced list cannot deduce a common one.
    for (const auto& v : std::initializer_list<std::shared_ptr<ui::View>>{iconView_, label1_, label2_, label3_, label4_,
                                                                          progressView_, labelCycle_})
        contentView()->addSubview(v);
}

BudgetViewCell::Bar BudgetViewCell::barFor(double budgetAmount, double rolloverBalance, double expAmount,
                                           double fullLength) {
    const double budget = budgetAmount + rolloverBalance;
    Bar bar;
    // With a budget of 200, spending of 50 and a full length of 150, the first part is 50 / 200 *
    // 150 = 37.5. The inner test keeps a budget of 0 from being divided by and leaves the bar
    // empty.
    if (expAmount <= budget) {
        if (budget > 0) bar = {fullLength, expAmount / budget * fullLength, false};
    } else {
        // The spending is above the budget, so it is above 0 unless the budget is negative.
        const double covered = expAmount > 0 ? std::max(0.0, budget) / expAmount : 0;
        // With a budget of 200 and spending of 250, covered is 0.8, so the first part is 120 of
        // 150 points and the other 30 show the excess. A negative budget covers nothing.
        bar = {fullLength, covered * fullLength, true};
    }
    // Spending without a budget or rollover would otherwise draw a full overspent bar. The test
    // looks at both amounts and not at their sum: a budget of 100 with a rollover of -100 still
    // shows its overspending.
    if (budgetAmount == 0 && rolloverBalance == 0) {
        bar.length = 0;
        bar.firstPart = 0;
    }
    return bar;
}

void BudgetViewCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    const double width = contentView()->bounds().width;
    // A row without any figures keeps its name but shows no amounts, instead of a line of zeros.
    const bool nothing = budgetAmount == 0 && rolloverBalance == 0 && expAmount == 0;

    const std::optional<ui::Image> image = icon ? ImageCache::getImage(*icon) : std::nullopt;
    iconView_->setHidden(!icon);
    if (icon) {
        iconView_->setFrame({5, 9, 28, 28});
        iconView_->setCornerRadius(7);
        // A name without an image sets an empty one, so a reused row does not keep the icon of the
        // line it showed before. The template form lets the tint below colour the icon.
        iconImage_->setImage(image ? image->asTemplate() : ui::Image{});
        // The tints repeat every five rows: position 7 takes colour 2. The absolute value keeps a
        // negative position from giving a negative index.
        iconImage_->setTintColor(paletteColors[static_cast<std::size_t>(std::abs(position) % 5)]);
    }
    // Has to come before label4 gets its text and colour, or a remainder such as -0.004 would show
    // in red. With two decimals 0.004 becomes 0, while 0.01 stays.
    if (belowSmallestUnit(availableAmount)) availableAmount = 0;

    // Only the origin matters here; sizeToFit sets the size once the text is in.
    label1_->setFrame({45, 2, 0, 0});
    label1_->setText(label1Str);
    label1_->sizeToFit();
    label2_->setFrame({width - 130, 2, 130, 20});
    label2_->setText(nothing ? "" : BVAppSettings::getPrintStringForAmount(budgetAmount + rolloverBalance));

    const auto& cycles = Utilities::getBudgetCycleOptions();
    const bool showCycle = budgetCycle >= 0 && budgetCycle < static_cast<int>(cycles.size()) &&
                           (budgetAmount != 0 || rolloverBalance != 0);
    labelCycle_->setFrame({width - 130, 13, 130, 21});
    labelCycle_->setText(showCycle ? cycles[static_cast<std::size_t>(budgetCycle)] : "");

    const Bar bar = barFor(budgetAmount, rolloverBalance, expAmount, ui::Device::isTablet() ? 300 : 150);

    label3_->setFrame({45, 28, 0, 0});
    label3_->setText(nothing ? "" : BVAppSettings::getPrintStringForAmount(expAmount));
    label3_->sizeToFit();
    label4_->setFrame({width - 110, 28, 110, 13});
    label4_->setText(nothing ? "" : BVAppSettings::getPrintStringForAmount(availableAmount));
    label4_->setTextColor(availableAmount > 0   ? UIColor_myadditions::textGreen2()
                          : availableAmount < 0 ? UIColor_myadditions::tangoScarletRedMedium()
                                                : UIColor_myadditions::appTextColor2());

    // Both points are measured from the bar's own left edge, and a bar of length 0 leaves the view
    // without width. The overspent flag only picks the second part's colour.
    progressView_->setFrame({45, 21, bar.length, 5});
    progressView_->setMidx(static_cast<float>(bar.firstPart));
    progressView_->setEndx(static_cast<float>(bar.length));
    progressView_->setSecondPartColor(paletteColors[bar.overspent ? 3 : 2]);
    setSeparatorInset({0, 45, 0, 0});
}
