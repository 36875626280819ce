#include "Platform/ui/Label.h"

#include <cmath>

namespace ui {

void describeText(fnd::Value& node, const std::string& text, const Font& font, Color color, TextAlignment alignment) {
    node["text"] = text;
    node["fontSize"] = font.size;
    if (font.bold || font.name.find("Bold") != std::string::npos) node["bold"] = true;
    if (font.name.find("Light") != std::string::npos) node["light"] = true;
    node["color"] = color.css();
    if (alignment != TextAlignment::Left) node["align"] = alignment == TextAlignment::Center ? "center" : "right";
}

void Label::setText(std::string text) {
    text_ = std::move(text);
    changed();
}
void Label::setFont(Font f) {
    font_ = std::move(f);
    changed();
}
void Label::setTextColor(Color c) {
    textColor_ = c;
    changed();
}
void Label::setTextAlignment(TextAlignment a) {
    alignment_ = a;
    changed();
}
void Label::setNumberOfLines(int n) {
    lines_ = n;
    changed();
}

void Label::sizeToFit() {
    std::size_t characters = 0;
    for (unsigned char c : text_)
        if ((c & 0xC0) != 0x80) ++characters;
    const Rect f = frame();
    setFrame({f.x, f.y, std::ceil(0.6 * font_.size * static_cast<double>(characters)), std::ceil(1.2 * font_.size)});
}

void Label::setShadowColor(Color c) {
    shadowColor_ = c;
    changed();
}
void Label::setShadowOffset(Size s) {
    shadowOffset_ = s;
    changed();
}

void Label::describe(fnd::Value& node) const {
    View::describe(node);
    describeText(node, text_, font_, textColor_, alignment_);
    if (!shadowColor_.isClear()) {
        node["shadow"] = fnd::ValueList{shadowOffset_.width, shadowOffset_.height};
        node["shadowColor"] = shadowColor_.css();
    }
    if (lines_ != 1) node["lines"] = lines_;
}

}  // namespace ui
