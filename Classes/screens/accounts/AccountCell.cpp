/*
 * Adds an icon to the inherited two-line row: the constructor sets fonts and starting frames, and
 * each layout pass places the labels again from the icon and the content width.
 */
#include "Classes/screens/accounts/AccountCell.h"

#include "Classes/screens/look/AppPalette.h"
#include "Platform/ui/Device.h"

AccountCell::AccountCell(const std::string& reuseIdentifier)
    : IncomeCell(reuseIdentifier), imageView_(std::make_shared<ui::ImageView>(ui::Rect{11, 7, 26, 26})) {
    imageView_->setOutletName("imageView");
    contentView()->addSubview(imageView_);
    const double size = ui::Device::isTablet() ? 16 : 14;
    label1()->setFont(ui::Font::named(AppPalette::systemFontNameRegular(), size));
    label2()->setFont(ui::Font::named(AppPalette::systemFontNameRegular(), size));
    label1()->setFrame({44, 0, ui::Device::isTablet() ? 500.0 : 200.0, 25});
    label2()->setFrame({70, 0, 205, 25});
    label3()->setFrame({44, 22, 280, 15});
    mark()->setFrame({2, 12, 8, 15});
}

void AccountCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();  // the columns are this row's own
    // Without an image the left column starts at 15 instead of 44, so the image must be set or
    // cleared before the row is laid out.
    const double x = imageView_->image().empty() ? 15 : 44;
    const ui::Rect f1 = label1()->frame(), f3 = label3()->frame();
    label1()->setFrame({x, f1.y, f1.width, f1.height});
    label3()->setFrame({x, f3.y, f3.width, f3.height});
    // A content width of 320 puts the right column at 110 to 315.
    const double right = contentView()->bounds().width - 210;
    label2()->setFrame({right, 0, 205, 25});
    label4()->setFrame({right, 22, 205, 15});
}
