/*
 * Fills a panel with buttons, reports presses to one callback by index, and measures wrapped text.
 * addButton() hands out the index that the callback, buttonTitle() and indexOfButton() share.
 */
#include "Platform/ui/ButtonPanel.h"

#include <algorithm>
#include <cmath>

#include "Platform/ui/TextMeasure.h"

namespace ui {

void PanelButton::setRole(std::string role) {
    role_ = std::move(role);
    changed();
}

void PanelButton::describe(fnd::Value& node) const {
    Button::describe(node);
    if (!role_.empty()) node["role"] = role_;
}

ButtonPanel::ButtonPanel(ViewKind kind, std::function<void(int)> pressed) : kind_(kind), pressed_(std::move(pressed)) {}

int ButtonPanel::addButton(std::string title) {
    const int index = numberOfButtons();
    auto b = std::make_shared<PanelButton>(std::move(title));
    b->setTag(index);
    // The index is captured by value, so it matches buttons_ as long as the buttons keep their
    // order.
    b->addTarget([this, index](Control&) { pressed_(index); });
    buttons_.push_back(b);
    addSubview(b);
    return index;
}

std::string ButtonPanel::buttonTitle(int index) const {
    return index >= 0 && index < numberOfButtons() ? buttons_[index]->currentTitle() : std::string();
}

int ButtonPanel::indexOfButton(const std::string& title) const {
    // With equal titles the lowest index wins.
    for (int i = 0; i < numberOfButtons(); ++i)
        if (buttons_[i]->currentTitle() == title) return i;
    return -1;
}

double wrappedTextHeight(const std::string& text, const Font& font, double width) {
    // Three lines of 20.4 make 61.2, rounded up to 62 so the last line fits.
    return std::ceil(TextMeasure::lineCount(text, font, width) * TextMeasure::lineHeight(font));
}

}  // namespace ui
