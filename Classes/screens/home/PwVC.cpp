/*
 * Centres the assigned panel across its container, and allows portrait only on devices that are
 * not tablets.
 */
#include "Classes/screens/home/PwVC.h"

#include "Platform/ui/Device.h"

void PwVC::viewDidLoad() {
    if (!pView_) return;
    auto container = view();
    ui::Rect frame = pView_->frame();
    // A panel 280 wide in a container of 320 gets x = 20; the flexible side margins keep it
    // centred when the width changes.
    frame.x = (container->bounds().width - frame.width) * 0.5;
    pView_->setFrame(frame);
    container->setAutoresizesSubviews(true);
    pView_->setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleRightMargin);
    container->addSubview(pView_);
}

bool PwVC::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) {
    return ui::Device::isTablet() || orientation == ui::InterfaceOrientation::Portrait;
}
