/*
 * Draws one expense as a list row. setExpense stores the record and fills the labels, icon and
 * paper clip, with secondLine composing the lower text; layoutSubviews later places them from the
 * label sizes and the device kind. Since layout reads the stored record and the texts already set,
 * it gives the right positions only after setExpense has run.
 */
#include "Classes/screens/entry/ExpenseViewCell.h"

#include <cmath>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/look/ImageCache.h"
#include "Classes/screens/look/PaletteColors.h"
#include "Classes/screens/look/UIColor_myadditions.h"
#include "Classes/screens/look/iOS7Theme.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/Utf8.h"
#include "Platform/ui/Device.h"

namespace {

// Longest description shown on the second line, in characters; a note of 40 keeps its first 25.
constexpr std::size_t kDescriptionLength = 25;

std::shared_ptr<ui::Label> expenseRowLabel(const ui::Font& font, ui::Color color, const std::string& name) {
    auto label = std::make_shared<ui::Label>();
    label->setOutletName(name);
    label->setFont(font);
    label->setTextColor(color);
    label->setBackgroundColor(ui::Color::clear());
    return label;
}

}  // namespace

ExpenseViewCell::ExpenseViewCell(const std::string& reuseIdentifier)
    : TableViewCell(ui::CellStyle::Default, reuseIdentifier),
      label1_(expenseRowLabel(iOS7Theme::getLineItem2Font(), UIColor_myadditions::appTextColor(), "label1")),
      label2_(expenseRowLabel(iOS7Theme::getLineItem2Font(), UIColor_myadditions::appTextColor(), "label2")),
      label3_(expenseRowLabel(iOS7Theme::getLineItem3Font(), UIColor_myadditions::appTextColor2(), "label3")),
      imageView_(std::make_shared<ui::ImageView>()),
      receiptView_(std::make_shared<ui::ImageView>(ui::Image::named("SymbolPaperclip.png").asTemplate())) {
    label2_->setTextAlignment(ui::TextAlignment::Right);
    receiptView_->setOutletName("receipt");
    receiptView_->setContentMode(ui::ContentMode::ScaleAspectFit);
    receiptView_->setTintColor(UIColor_myadditions::appTextColor2());
    for (const auto& view :
         std::initializer_list<std::shared_ptr<ui::View>>{label1_, label2_, label3_, imageView_, receiptView_})
        contentView()->addSubview(view);
}

void ExpenseViewCell::setExpense(Expense expense, int position, bool isIncome, bool isExpense) {
    expense_ = std::move(expense);
    position_ = position;
    isIncome_ = isIncome;
    isExpense_ = isExpense;
    // An empty image is set when there is no icon, which also clears the one a reused row still
    // carries. Template images take their colour from the tint set next.
    const auto icon = expense_.icon.empty() ? std::nullopt : ImageCache::getImage(expense_.icon);
    imageView_->setImage(icon ? icon->asTemplate() : ui::Image{});
    // Position 7 takes palette entry 2. A negative position would give a negative remainder, which
    // the cast turns into a huge index.
    imageView_->setTintColor(paletteColors[static_cast<std::size_t>(position_ % 5)]);
    label1_->setText(expense_.subCatName);
    receiptView_->setHidden(!expense_.includesReceipt);
    label2_->setText(BVAppSettings::getPrintStringForAmount(expense_.amount));
    label2_->setTextColor(isExpense_  ? UIColor_myadditions::tangoScarletRedMedium()
                          : isIncome_ ? UIColor_myadditions::textGreen2()
                                      : UIColor_myadditions::appTextColor());
    label3_->setText(secondLine());
}

std::string ExpenseViewCell::secondLine() const {
    // Without a date the whole line stays blank, even when there are notes.
    if (expense_.date.empty()) return {};
    std::string description = expense_.notes;
    // Notes win over the payee, and the payee over the account. The branch is chosen by key, so a
    // payee key of 1 or more whose name comes back empty does not fall through to the account.
    if (description.empty() && expense_.payeeKey >= 1)
        description = Utilities::getSingleValueFromSql(
            fnd::sql("SELECT name FROM Payee WHERE key = %d;", expense_.payeeKey), "Couldn't get payee name");
    else if (description.empty() && expense_.payFrom >= 1)
        description = Utilities::getSingleValueFromSql(
            fnd::sql("SELECT name FROM Account WHERE key = %d;", expense_.payFrom), "Couldn't get account name");
    return fnd::format("%@ %@", Utilities::getLocaleDateFromDate(expense_.date),
                       fnd::firstCharacters(description, kDescriptionLength));
}

void ExpenseViewCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    const bool tablet = ui::Device::isTablet();
    const double t = tablet ? 5 : 4;
    const double width = contentView()->bounds().width;
    // A row without an icon gets an empty frame, while the texts stay at x 48 so names line up
    // down the list.
    imageView_->setFrame(expense_.icon.empty() ? ui::Rect{} : ui::Rect{15, t + 5, 24, 24});
    label1_->setFrame({48, t, 0, 0});
    // The name must be sized before its frame is read below, because the clip is placed from its
    // right edge.
    label1_->sizeToFit();
    // The paper clip follows the name.
    const ui::Rect name = label1_->frame();
    // The clip is 0.8 of the name's height and centred on it: a name 20 high gives a clip of 16,
    // set 2 below the name's top.
    const double clip = std::round(name.height * 0.8);
    receiptView_->setFrame({name.maxX() + 4, name.y + (name.height - clip) / 2, clip, clip});
    // With the label 110 wide, the amount ends 10 points from the right edge on tablets, 5 on
    // large phones and at x 280 on other devices.
    const double amountX = tablet ? width - 120 : ui::Device::kind() == ui::DeviceKind::LargePhone ? width - 115 : 170;
    label2_->setFrame({amountX, t, 110, 20});
    label3_->setFrame({48, t + 18, 0, 0});
    label3_->sizeToFit();
}
