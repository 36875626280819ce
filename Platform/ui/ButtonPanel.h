#pragma once
// The panel alerts and action sheets share: a rounded view with its title (and message) labels and
// full-width buttons, numbered in the order they were added; pressing one tells the owner its index.
// Its owner places the labels and buttons; a button's role draws it bold (cancel) or red
// (destructive).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/ui/Button.h"

namespace ui {

class PanelButton : public Button {
public:
    explicit PanelButton(std::string title) : Button(ButtonType::System) { setTitle(std::move(title)); }
    ViewKind kind() const override { return ViewKind::PanelButton; }
    void setRole(std::string role);
    void describe(fnd::Value& node) const override;

private:
    std::string role_;
};

class ButtonPanel : public View {
public:
    // `kind`: AlertPanel or SheetPanel; `pressed` hears the index of the button the user pressed.
    ButtonPanel(ViewKind kind, std::function<void(int)> pressed);
    ViewKind kind() const override { return kind_; }

    int addButton(std::string title);
    int numberOfButtons() const { return static_cast<int>(buttons_.size()); }
    // "" out of range.
    std::string buttonTitle(int index) const;
    // The first button showing `title`, or -1.
    int indexOfButton(const std::string& title) const;
    PanelButton& button(int index) { return *buttons_.at(index); }
    const std::vector<std::shared_ptr<PanelButton>>& buttons() const { return buttons_; }

private:
    ViewKind kind_;
    std::function<void(int)> pressed_;
    std::vector<std::shared_ptr<PanelButton>> buttons_;
};

// The height a label of several lines takes for `text` in `font` wrapped to `width`.
double wrappedTextHeight(const std::string& text, const Font& font, double width);

}  // namespace ui
