#pragma once
// Holds a modally presented screen above the window's root: full screen, or on tablets a centred
// form or page sheet over a dimmed background.
#include "Platform/ui/ViewController.h"

namespace ui {

class ModalContainer : public View {
public:
    ModalContainer(std::shared_ptr<ViewController> vc, ModalPresentationStyle style);
    ViewKind kind() const override { return ViewKind::Modal; }
    bool coversPresenter() const { return style_ == ModalPresentationStyle::FullScreen; }
    // Where a screen presented in `style` lies in a container of `bounds` (the window's).
    static Rect frameFor(ModalPresentationStyle style, Rect bounds);
    ViewController* viewController() const { return vc_.lock().get(); }
    void layoutSubviews() override;
    void describe(fnd::Value& node) const override;

private:
    std::weak_ptr<ViewController> vc_;
    ModalPresentationStyle style_;
};

}  // namespace ui
