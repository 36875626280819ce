/*
 * Holds what a label shows and turns it into the keys of a description node. Setters store a value
 * and then call changed(). describe() lets View write its keys first, then adds the text keys
 * through describeText, which other views that draw text can call too.
 */
#include "Platform/ui/Label.h"

#include <cmath>

#include "Platform/ui/FontChain.h"
#include "Platform/ui/TextMeasure.h"

namespace ui {

void describeText(fnd::Value& node, const std::string& text, const Font& font, Color color, TextAlignment alignment) {
    node["text"] = text;
    node["fontSize"] = font.size;
    if (drawsBold(font)) node["bold"] = true;
    if (drawsLight(font)) node["light"] = true;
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

// Rounds up so a fractional measure still fits: 41.2 wide becomes 42. The number of lines plays no
// part.
Size Label::naturalSize() const {
    return {std::ceil(TextMeasure::width(text_, font_)), std::ceil(TextMeasure::lineHeight(font_))};
}

void Label::sizeToFit() {
    const Rect f = frame();
    const Size s = naturalSize();
    setFrame({f.x, f.y, s.width, s.height});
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
    // An absent key stands for one line, so 0 is written out.
    if (lines_ != 1) node["lines"] = lines_;
}

}  // namespace ui
