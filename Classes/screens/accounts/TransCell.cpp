/*
 * Builds and fills one register row and handles taps on its check button. showRow sets every part
 * that varies from row to row, because a cell is used again for other rows, and it stores the keys
 * of the row shown. checkedButtonPressed later uses those keys to write the new state, so showRow
 * has to run before the button can act on the right row.
 */
#include "Classes/screens/accounts/TransCell.h"

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/AccountSync.h"
#include "Classes/screens/look/ImageCache.h"
#include "Classes/screens/look/UIColor_myadditions.h"
#include "Platform/ui/Device.h"

namespace {

std::shared_ptr<ui::Label> cellLabel(ui::Rect frame, double size, ui::TextAlignment alignment, const char* outlet) {
    auto label = std::make_shared<ui::Label>(frame);
    label->setOutletName(outlet);
    label->setBackgroundColor(ui::Color::clear());
    label->setFont(ui::Font::system(size));
    label->setTextAlignment(alignment);
    return label;
}

// Decides whether a row can be checked off: a type that moves funds neither in nor out gets no
// check button and no arrow.
bool isStoredMovement(int type) { return AccountRegister::isFundsIn(type) || AccountRegister::isFundsOut(type); }

}  // namespace

TransCell::TransCell(const std::string& reuseIdentifier)
    : TableViewCell(ui::CellStyle::Default, reuseIdentifier),
      checkedButton_(std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect{0, 0, 40, 40})),
      label1_(cellLabel({40, 0, 120, 25}, 14, ui::TextAlignment::Left, "label1")),
      label2_(cellLabel({120, 0, 100, 25}, 14, ui::TextAlignment::Right, "label2")),
      label3_(cellLabel({40, 22, ui::Device::isTablet() ? 480.0 : 180.0, 15}, 12, ui::TextAlignment::Left, "label3")),
      label4_(cellLabel({180, 22, 100, 15}, 12, ui::TextAlignment::Right, "label4")) {
    checkedButton_->setOutletName("checkedButton");
    checkedButton_->addTarget([this](ui::View&) { checkedButtonPressed(); }, ui::ControlEvent::TouchUpInside);
    label3_->setTextColor(UIColor_myadditions::appTextColor2());
    label4_->setTextColor(UIColor_myadditions::appTextColor2());
    for (const std::shared_ptr<ui::View>& v :
         std::initializer_list<std::shared_ptr<ui::View>>{checkedButton_, label1_, label2_, label3_, label4_})
        contentView()->addSubview(v);
}

void TransCell::showRow(const AccountTrans& row, const std::string& currency, const AccountRegister::Labels& labels) {
    const int type = static_cast<int>(row.transType);
    // The arrow and the button are first put back, since the cell may last have shown a row
    // without them; the tests below take them away again.
    setAccessoryType(ui::AccessoryType::DisclosureIndicator);
    hideCheckedButton(false);
    const AccountRegister::Caption& caption = labels.caption;
    label1_->setText(caption.title);
    if (type == 7 || type == 8) setAccessoryType(ui::AccessoryType::None);
    if (!isStoredMovement(type)) {
        hideCheckedButton(true);
        setAccessoryType(ui::AccessoryType::None);
    }
    transType = type;
    transKey = row.transKey;
    accountKey = row.accountKey;
    rowKey = row.key;
    setCheckedVal(isStoredMovement(type) && labels.checked);

    const bool out = AccountRegister::isFundsOut(type);
    // Only the printed amount changes sign: a funds-out row that holds 25 shows as -25, and the
    // balance is printed as it is.
    auto [amountText, balanceText] = BVAppSettings::getPrintStringsForAccountAmounts(
        out ? -row.transAmount : row.transAmount, row.newBalance, currency);
    label2_->setText(std::move(amountText));
    ui::Color amountColor = ui::Color::black();
    if (out) amountColor = UIColor_myadditions::tangoScarletRedMedium();
    // Tested after the red, so green wins: type 1 with an amount below 0 is green even if it
    // counts as funds out.
    if ((type == 1 && row.transAmount < 0) || AccountRegister::isFundsIn(type))
        amountColor = UIColor_myadditions::textGreen2();
    label2_->setTextColor(amountColor);
    label3_->setText(Utilities::getLocaleDateFromDate(row.transDate) + ' ' + caption.detail);
    label4_->setText(std::move(balanceText));
}

void TransCell::hideCheckedButton(bool hide) { checkedButton_->setHidden(hide); }

void TransCell::setCheckedVal(bool value) {
    checked = value;
    // If the image can't be had, the flag still changes and the button keeps its former picture.
    if (auto image = ImageCache::getImage(value ? "Checked.png" : "Unchecked.png"))
        checkedButton_->setBackgroundImage(*image);
}

void TransCell::checkedButtonPressed() {
    const bool next = !checked;
    // The write comes first; if it fails, flag and picture keep the old state and the next tap
    // tries the same change.
    if (!AccountSync::reconcileTran(accountKey, static_cast<TransType>(transType), transKey, next, rowKey)) return;
    setCheckedVal(next);
}

void TransCell::layoutSubviews() {
    // The base class lays out first, so the content width read next is current. At a width of 320
    // the right-hand labels start at 210 and end at 310, 10 points from the edge.
    TableViewCell::layoutSubviews();
    const double width = contentView()->bounds().width;
    label2_->setFrame({width - 110, 0, 100, 25});
    label4_->setFrame({width - 110, 22, 100, 15});
}
