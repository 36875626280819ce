#include "Platform/ui/Device.h"

#include "Platform/ui/Application.h"
#include "Platform/ui/Window.h"

namespace ui {

namespace {
DeviceKind currentKind = DeviceKind::Tablet;
InterfaceOrientation currentOrientation = InterfaceOrientation::LandscapeLeft;

void screenChanged() {
    Application::shared().window().screenDidChange();
}
}  // namespace

DeviceKind Device::kind() { return currentKind; }

void Device::setKind(DeviceKind k) {
    currentKind = k;
    // Phones show their screens upright; tablets start the way a desktop screen stands.
    currentOrientation = k == DeviceKind::Tablet ? InterfaceOrientation::LandscapeLeft : InterfaceOrientation::Portrait;
    screenChanged();
}

std::optional<DeviceKind> Device::kindFromName(const std::string& name) {
    if (name == "phone") return DeviceKind::Phone;
    if (name == "large-phone") return DeviceKind::LargePhone;
    if (name == "tablet") return DeviceKind::Tablet;
    return std::nullopt;
}

std::string Device::kindName(DeviceKind k) {
    switch (k) {
        case DeviceKind::Phone: return "phone";
        case DeviceKind::LargePhone: return "large-phone";
        case DeviceKind::Tablet: return "tablet";
    }
    return "tablet";
}

InterfaceOrientation Device::orientation() { return currentOrientation; }

void Device::setOrientation(InterfaceOrientation o) {
    if (o == currentOrientation) return;
    auto& window = Application::shared().window();
    auto root = window.rootViewController();
    const InterfaceOrientation old = currentOrientation;
    if (root && !root->shouldAutorotateToInterfaceOrientation(o)) return;
    if (root) root->willRotateToInterfaceOrientation(o, 0.3);
    currentOrientation = o;
    screenChanged();
    if (root) root->didRotateFromInterfaceOrientation(old);
}

Size Device::portraitScreenSize(DeviceKind k) {
    switch (k) {
        case DeviceKind::Phone: return {320, 568};
        case DeviceKind::LargePhone: return {414, 736};
        case DeviceKind::Tablet: return {768, 1024};
    }
    return {768, 1024};
}

Size Device::screenSize() {
    const Size s = portraitScreenSize(currentKind);
    return isLandscape(currentOrientation) ? Size{s.height, s.width} : s;
}

std::string Device::model() { return currentKind == DeviceKind::Tablet ? "iPad" : "iPhone"; }

void Device::reset() {
    currentKind = DeviceKind::Tablet;
    currentOrientation = InterfaceOrientation::LandscapeLeft;
}

}  // namespace ui
