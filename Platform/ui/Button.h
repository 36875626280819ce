#pragma once
// A button with a title, an image and a background image per state; taps send TouchUpInside.
#include <map>
#include <string>
#include <vector>

#include "Platform/ui/Control.h"

namespace ui {

enum class ButtonType { Custom, System, DetailDisclosure, InfoLight, InfoDark, ContactAdd };

class Button : public Control {
public:
    explicit Button(ButtonType type = ButtonType::System, Rect frame = {}) : Control(frame), type_(type) {}
    static std::shared_ptr<Button> withType(ButtonType type) { return std::make_shared<Button>(type); }
    ViewKind kind() const override { return ViewKind::Button; }

    ButtonType buttonType() const { return type_; }
    void setTitle(std::string title, ControlState state = ControlState::Normal);
    std::string titleForState(ControlState state) const;
    std::string currentTitle() const;
    void setTitleColor(Color c, ControlState state = ControlState::Normal);
    Color titleColorForState(ControlState state) const;
    void setImage(Image image, ControlState state = ControlState::Normal);
    Image imageForState(ControlState state) const;
    void setBackgroundImage(Image image, ControlState state = ControlState::Normal);
    Image backgroundImageForState(ControlState state) const;
    Font font() const { return font_; }
    void setFont(Font f);
    TextAlignment contentAlignment() const { return alignment_; }
    void setContentAlignment(TextAlignment a);

    // Keys of a computer's keyboard that press the button whenever a tap would reach it, named as
    // the page names them ("7", ".", "Backspace", "Enter", "Escape").
    void setKeyEquivalents(std::vector<std::string> keys);
    const std::vector<std::string>& keyEquivalents() const { return keys_; }
    // Presses the button with one of its keys: its actions see the key as pressedKey(). False when the
    // button does not name the key or takes no tap.
    bool pressWithKey(const std::string& key);
    // The key pressing the button while its actions run; "" for a tap.
    const std::string& pressedKey() const { return pressedKey_; }

    std::string displayedText() const override { return currentTitle(); }
    // Its title on one line with room around it, or its image.
    Size naturalSize() const override;
    void describe(fnd::Value& node) const override;

private:
    ControlState currentState() const;
    template <typename T>
    T forState(const std::map<ControlState, T>& m, ControlState s) const {
        auto it = m.find(s);
        if (it != m.end()) return it->second;
        it = m.find(ControlState::Normal);
        return it != m.end() ? it->second : T{};
    }

    ButtonType type_;
    std::map<ControlState, std::string> titles_;
    std::map<ControlState, Color> titleColors_;
    std::map<ControlState, Image> images_;
    std::map<ControlState, Image> backgrounds_;
    Font font_ = Font::system(17);
    TextAlignment alignment_ = TextAlignment::Center;
    std::string pressedKey_;
    std::vector<std::string> keys_;
};

}  // namespace ui
