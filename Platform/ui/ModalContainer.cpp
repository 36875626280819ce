#include "Platform/ui/ModalContainer.h"

#include <algorithm>

namespace ui {

ModalContainer::ModalContainer(std::shared_ptr<ViewController> vc, ModalPresentationStyle style)
    : vc_(vc), style_(style) {
    // The screen takes its frame in layoutSubviews; autoresizing would first stretch it by the
    // container's own growth from nothing to the window.
    setAutoresizesSubviews(false);
    addSubview(vc->view());
    if (!coversPresenter()) setBackgroundColor(Color::white(0, 0.4));
}

Rect ModalContainer::frameFor(ModalPresentationStyle style, Rect b) {
    switch (style) {
        case ModalPresentationStyle::FormSheet: {
            const double w = std::min(540.0, b.width), h = std::min(620.0, b.height - 40);
            return {(b.width - w) / 2, (b.height - h) / 2, w, h};
        }
        case ModalPresentationStyle::PageSheet: {
            const double w = std::min(768.0, b.width);
            return {(b.width - w) / 2, 20, w, b.height - 20};
        }
        default:
            return {0, 20, b.width, b.height - 20};
    }
}

void ModalContainer::layoutSubviews() {
    auto vc = vc_.lock();
    if (vc && vc->isViewLoaded()) vc->view()->setFrame(frameFor(style_, bounds()));
}

void ModalContainer::describe(fnd::Value& node) const {
    View::describe(node);
    if (!coversPresenter()) node["sheet"] = true;
}

}  // namespace ui
