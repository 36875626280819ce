#pragma once
// The pieces of alerts and action sheets: a rounded panel and its full-width buttons (bold for
// cancel, red for destructive).
#include "Platform/ui/Button.h"

namespace ui {

class Panel : public View {
public:
    explicit Panel(ViewKind kind) : kind_(kind) {}
    ViewKind kind() const override { return kind_; }

private:
    ViewKind kind_;
};

class PanelButton : public Button {
public:
    PanelButton(std::string title, std::string role) : Button(ButtonType::System), role_(std::move(role)) {
        setTitle(std::move(title));
    }
    ViewKind kind() const override { return ViewKind::PanelButton; }
    void setRole(std::string r) {
        role_ = std::move(r);
        changed();
    }
    void describe(fnd::Value& node) const override {
        Button::describe(node);
        if (!role_.empty()) node["role"] = role_;
    }

private:
    std::string role_;
};

}  // namespace ui
