/*
 * Builds the header view of a collapsible section and hands it back with its total label. One
 * toggle callback serves both the button and a tap on the rest of the header; the open state is
 * passed in and only picks the arrow image, so a changed state needs a newly made header.
 */
#include "Classes/screens/entry/SectionHeader.h"

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/screens/look/ImageCache.h"
#include "Classes/screens/look/iOS7Theme.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/GestureRecognizer.h"

// Formats the total as a home amount and leaves the building to the overload that takes text.
SectionHeader SectionHeader::make(double width, double height, int section, bool expanded, const std::string& caption,
                                  double total, std::function<void()> toggle) {
    return make(width, height, section, expanded, caption, BVAppSettings::getPrintStringForAmount(total),
                std::move(toggle));
}

SectionHeader SectionHeader::make(double width, double height, int section, bool expanded, const std::string& caption,
                                  const std::string& totalText, std::function<void()> toggle) {
    auto header = std::make_shared<ui::View>(ui::Rect{0, 0, width, height});
    auto expand = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect{0, 0, 40, 40});
    if (auto image = ImageCache::getTemplateImage(expanded ? "LineDown.png" : "LineRight.png"))
        expand->setImage(*image);
    expand->setTag(section);
    expand->setAccessibilityLabel(caption);
    // The button takes a copy of the callback because the tap recognizer below moves the original
    // away; the order of the two matters.
    expand->addTarget([toggle](ui::View&) { toggle(); });
    header->addSubview(expand);
    // The caption and the total open and close the section as the button does.
    header->addGestureRecognizer(
        std::make_shared<ui::TapGestureRecognizer>([toggle = std::move(toggle)](ui::GestureRecognizer&) { toggle(); }));
    if (section > 0) {
        auto line = std::make_shared<ui::View>(ui::Rect{0, 0, width, 0.5});
        line->setBackgroundColor(ui::Color::white(0.8));
        header->addSubview(line);
    }
    // At a width of 320 the caption spans 38 to 280 and the right-aligned total 38 to 300, so a
    // long caption can run under the total.
    auto title = std::make_shared<ui::Label>(ui::Rect{38, 0, width - 78, height});
    title->setFont(iOS7Theme::getSectionHeaderFont());
    title->setText(caption);
    header->addSubview(title);
    auto amount = std::make_shared<ui::Label>(ui::Rect{38, 0, width - 58, height});
    amount->setFont(iOS7Theme::getSectionHeaderFont());
    amount->setTextAlignment(ui::TextAlignment::Right);
    amount->setText(totalText);
    header->addSubview(amount);
    return {header, amount};
}
