/*
 * Keeps a button's title, title colour, image and background per control state and works out which
 * of them show now. Setters store a value and call changed(); currentState() picks a single state,
 * and forState() takes that state's entry or else the Normal one. describe() and naturalSize()
 * both go through this lookup, and pressWithKey() turns a named key into a tap made by the Driver.
 */
#include "Platform/ui/Button.h"

#include <algorithm>
#include <cmath>

#include "Platform/ui/Driver.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/TextMeasure.h"

namespace ui {

void Button::setTitle(std::string title, ControlState state) {
    // An empty title is still an entry: setting "" for Selected shows no text in that state
    // instead of falling back to the Normal title.
    titles_[state] = std::move(title);
    changed();
}
std::string Button::titleForState(ControlState state) const { return forState(titles_, state); }
std::string Button::currentTitle() const { return forState(titles_, currentState()); }
void Button::setTitleColor(Color c, ControlState state) {
    titleColors_[state] = c;
    changed();
}
Color Button::titleColorForState(ControlState state) const {
    // With no entry for the state or for Normal, forState() would give a default-constructed
    // Color, so that case is caught here and the default follows the button type.
    if (titleColors_.count(state) || titleColors_.count(ControlState::Normal)) return forState(titleColors_, state);
    return type_ == ButtonType::Custom ? Color::whiteColor() : tintColor();
}
void Button::setImage(Image image, ControlState state) {
    images_[state] = std::move(image);
    changed();
}
Image Button::imageForState(ControlState state) const { return forState(images_, state); }
void Button::setBackgroundImage(Image image, ControlState state) {
    backgrounds_[state] = std::move(image);
    changed();
}
Image Button::backgroundImageForState(ControlState state) const { return forState(backgrounds_, state); }
void Button::setFont(Font f) {
    font_ = std::move(f);
    changed();
}
void Button::setContentAlignment(TextAlignment a) {
    alignment_ = a;
    changed();
}

// States do not combine, and the order of the tests decides: a button both selected and disabled
// counts as Disabled, one both selected and highlighted as Selected.
ControlState Button::currentState() const {
    if (!isEnabled()) return ControlState::Disabled;
    if (isSelected()) return ControlState::Selected;
    if (isHighlighted()) return ControlState::Highlighted;
    return ControlState::Normal;
}

namespace {
const char* typeName(ButtonType t) {
    switch (t) {
        case ButtonType::Custom:
            return "custom";
        case ButtonType::System:
            return "system";
        case ButtonType::DetailDisclosure:
            return "detail";
        case ButtonType::InfoLight:
            return "info";
        case ButtonType::InfoDark:
            return "info";
        case ButtonType::ContactAdd:
            return "add";
    }
    return "system";
}
}  // namespace

Size Button::naturalSize() const {
    const std::string title = currentTitle();
    // A title 40.3 wide gives 41 + 16 = 57. At font size 17 the height comes to 21 + 8 = 29 and is
    // raised to 30; at size 24 it is 29 + 8 = 37.
    if (!title.empty())
        return {std::ceil(TextMeasure::width(title, font_)) + 16, std::max(30.0, std::ceil(1.2 * font_.size) + 8)};
    const Image img = imageForState(currentState());
    if (img.size.width > 0) return img.size;
    return {};
}

void Button::setKeyEquivalents(std::vector<std::string> keys) {
    keys_ = std::move(keys);
    changed();
}

bool Button::pressWithKey(const std::string& key) {
    if (std::find(keys_.begin(), keys_.end(), key) == keys_.end()) return false;
    const auto keep = weak_from_this().lock();
    // Clears pressedKey_ on every way out, an exception from an action included. The guard is
    // declared after keep and so is destroyed before it, while the button still exists.
    struct Forget {
        std::string& key;
        ~Forget() { key.clear(); }
    } forget{pressedKey_};
    pressedKey_ = key;
    return Driver().tap(*this);
}

void Button::describe(fnd::Value& node) const {
    Control::describe(node);
    const ControlState s = currentState();
    describeText(node, currentTitle(), font_, titleColorForState(s), alignment_);
    node["buttonType"] = typeName(type_);
    node["tint"] = tintColor().css();
    const Image img = imageForState(s);
    if (!img.empty()) node["image"] = imageRef(img);
    if (img.isTemplate) node["imageTemplate"] = true;
    const Image bg = backgroundImageForState(s);
    if (!bg.name.empty()) node["bgImage"] = bg.name;
    if (!keys_.empty()) {
        std::string keys;
        // The names are joined by single spaces: "7" and "Enter" become "7 Enter".
        for (const auto& key : keys_) keys += (keys.empty() ? "" : " ") + key;
        node["keys"] = keys;
    }
}

}  // namespace ui
