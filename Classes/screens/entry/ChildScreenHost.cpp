/*
 * Puts a child screen on the opener's navigation stack or in a popover, and takes it down again.
 * The two halves meet in popover_: open sets it on tablets, close and the dismissal callback empty
 * it, and close takes an empty one to mean a pushed child.
 */
#include "Classes/screens/entry/ChildScreenHost.h"

#include <algorithm>

#include "Platform/foundation/Log.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/NavigationController.h"

namespace {
constexpr ui::Size kPopoverSize{320, 416};
}

ChildScreenHost::~ChildScreenHost() {
    // The delegate pointer would dangle if the popover outlived this object.
    if (popover_) popover_->setDelegate(nullptr);
}

void ChildScreenHost::open(std::shared_ptr<ui::ViewController> child, ui::View& field, unsigned arrows) {
    if (!child) return;
    if (!ui::Device::isTablet()) {
        if (auto* nav = opener_.navigationController())
            nav->pushViewController(std::move(child), true);
        else
            fnd::logf("A child screen was opened from a screen outside a navigation controller");
        return;
    }
    if (popover_) {
        popover_->setDelegate(nullptr);
        popover_->dismissPopover(false);
    }
    child->setContentSizeForViewInPopover(kPopoverSize);
    auto nav = ui::NavigationController::withRoot(std::move(child));
    nav->setContentSizeForViewInPopover(kPopoverSize);
    popover_ = ui::PopoverController::make(nav);
    popover_->setDelegate(this);
    popover_->presentFromRect(field.bounds(), field, arrows, true);
}

void ChildScreenHost::close() {
    if (popover_) {
        // Moved out first, so popover_ is already empty while the dismissal runs.
        auto closing = std::move(popover_);
        closing->setDelegate(nullptr);
        closing->dismissPopover(true);
        return;
    }
    auto* nav = opener_.navigationController();
    if (!nav) return;
    const auto& stack = nav->viewControllers();
    // Popping to the opener also removes screens stacked above the child.
    const bool openerInStack =
        std::any_of(stack.begin(), stack.end(), [&](const auto& vc) { return vc.get() == &opener_; });
    if (openerInStack)
        nav->popToViewController(opener_, true);
    else
        nav->popViewController(true);
}

void ChildScreenHost::popoverControllerDidDismissPopover(ui::PopoverController& popover) {
    // A callback from a replaced popover must not release the current one.
    if (popover_.get() == &popover) popover_.reset();
}
