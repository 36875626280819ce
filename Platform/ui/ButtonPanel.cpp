#include "Platform/ui/ButtonPanel.h"

#include <algorithm>
#include <cmath>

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
    b->addTarget([this, index](Control&) { pressed_(index); });
    buttons_.push_back(b);
    addSubview(b);
    return index;
}

std::string ButtonPanel::buttonTitle(int index) const {
    return index >= 0 && index < numberOfButtons() ? buttons_[index]->currentTitle() : std::string();
}

int ButtonPanel::indexOfButton(const std::string& title) const {
    for (int i = 0; i < numberOfButtons(); ++i)
        if (buttons_[i]->currentTitle() == title) return i;
    return -1;
}

double estimatedTextHeight(const std::string& text, double size, double width) {
    if (text.empty()) return 0;
    const double perLine = std::max(1.0, std::floor(width / (size * 0.52)));
    double lines = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines += std::max(1.0, std::ceil(static_cast<double>(end - start) / perLine));
        start = end + 1;
    }
    return std::ceil(lines * size * 1.25);
}

}  // namespace ui
