/*
 * Builds a table cell with two columns of caption, value and note, and places its parts by hand.
 * The hide and extend calls set flags and then lay the cell out again; layoutSubviews is the one
 * place that turns the flags into frames and visibility. The flags last until clearCell, so a
 * reused cell has to be cleared before it is filled.
 */
#include "Classes/screens/exchange/DataEntryCell1.h"

#include <algorithm>

#include "Classes/screens/look/AppPalette.h"
#include "Classes/screens/look/ImageCache.h"
#include "Platform/ui/Device.h"

namespace {

// The content view holds the label as a subview, while the returned pointer lets the cell keep it
// as a member for later text and frame changes.
std::shared_ptr<ui::Label> makeOutletLabel(ui::View& content, const char* outlet, double size, ui::Color color) {
    auto label = std::make_shared<ui::Label>();
    label->setOutletName(outlet);
    label->setBackgroundColor(ui::Color::clear());
    label->setFont(ui::Font::named(AppPalette::systemFontNameRegular(), size));
    label->setTextColor(color);
    content.addSubview(label);
    return label;
}

std::shared_ptr<ui::ImageView> makeArrow(ui::View& content) {
    auto arrow = std::make_shared<ui::ImageView>();
    if (auto image = ImageCache::getImage("HalfArrow.png")) arrow->setImage(*image);
    arrow->setContentMode(ui::ContentMode::ScaleAspectFit);
    content.addSubview(arrow);
    return arrow;
}

}  // namespace

DataEntryCell1::DataEntryCell1(const std::string& reuseIdentifier)
    : TableViewCell(ui::CellStyle::Default, reuseIdentifier) {
    ui::View& content = *contentView();
    label1 = makeOutletLabel(content, "label1", 13, ui::Color::gray());
    label11 = makeOutletLabel(content, "label11", 13, ui::Color::gray());
    label2 = makeOutletLabel(content, "label2", 15, ui::Color::black());
    label22 = makeOutletLabel(content, "label22", 15, ui::Color::black());
    label4 = makeOutletLabel(content, "label4", 8, ui::Color::lightGray());
    label44 = makeOutletLabel(content, "label44", 8, ui::Color::lightGray());
    leftArrow = makeArrow(content);
    rightArrow = makeArrow(content);
    setSelectionStyle(ui::SelectionStyle::None);
}

void DataEntryCell1::hideLeft() {
    hideLeft_ = true;
    layoutSubviews();
}

void DataEntryCell1::hideRight() {
    hideRight_ = true;
    layoutSubviews();
}

void DataEntryCell1::extendLeft() {
    extendLeft_ = true;
    layoutSubviews();
}

// Resetting the flags matters as much as emptying the texts: a cell last used with extendLeft
// would otherwise keep its right value hidden in its next row.
void DataEntryCell1::clearCell() {
    for (auto* label : {&label1, &label2, &label4, &label11, &label22, &label44}) (*label)->setText("");
    hideLeft_ = hideRight_ = extendLeft_ = false;
    layoutSubviews();
}

void DataEntryCell1::layoutSubviews() {
    TableViewCell::layoutSubviews();
    // The right column starts half of the room beyond 320 points further right, the right arrow
    // all of it (the tablet panel is 447 wide; a phone's form takes the screen's width).
    const bool tablet = ui::Device::isTablet();
    // At a width of 375, extra is 55, so p is 27.5 and q is 55: the right column starts at 197.5
    // and the right arrow at 342. At 320 or less both are 0 and the base positions apply.
    const double extra = std::max(0.0, bounds().width - 320);
    const double p = tablet ? 63 : extra / 2;
    const double q = tablet ? 127 : extra;
    label1->setFrame({10, 0, 140 + p, 20});
    label11->setFrame({170 + p, 0, 140 + p, 20});
    // Extended at a width of 320, the value runs from 10 to 260, across the left arrow and into
    // the right column. That is why the arrow and label22 are hidden below.
    label2->setFrame({10, 16, extendLeft_ ? 250 + q : 120 + p, 20});
    label22->setFrame({170 + p, 16, 120 + p, 20});
    label4->setFrame({10, 32, 98 + p, 10});
    label44->setFrame({170 + p, 32, 98 + p, 10});
    leftArrow->setFrame({132 + p, 20, 10, 14});
    rightArrow->setFrame({287 + q, 20, 10, 14});
    leftArrow->setHidden(hideLeft_ || extendLeft_);
    rightArrow->setHidden(hideRight_);
    label22->setHidden(extendLeft_);
}
