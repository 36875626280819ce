#include "Platform/ui/ModalContainer.h"

#include <algorithm>

namespace ui {

ModalContainer::ModalContainer(std::shared_ptr<ViewController> vc, ModalPresentationStyle style)
    : vc_(vc), style_(style) {
    addSubview(vc->view());
    if (!coversPresenter()) setBackgroundColor(Color::white(0, 0.4));
}

void ModalContainer::layoutSubviews() {
    auto vc = vc_.lock();
    if (!vc || !vc->isViewLoaded()) return;
    const Rect b = bounds();
    switch (style_) {
        case ModalPresentationStyle::FormSheet: {
            const double w = std::min(540.0, b.width), h = std::min(620.0, b.height - 40);
            vc->view()->setFrame({(b.width - w) / 2, (b.height - h) / 2, w, h});
            break;
        }
        case ModalPresentationStyle::PageSheet: {
            const double w = std::min(768.0, b.width);
            vc->view()->setFrame({(b.width - w) / 2, 20, w, b.height - 20});
            break;
        }
        default:
            vc->view()->setFrame({0, 20, b.width, b.height - 20});
            break;
    }
}

void ModalContainer::describe(fnd::Value& node) const {
    View::describe(node);
    if (!coversPresenter()) node["sheet"] = true;
}

}  // namespace ui
