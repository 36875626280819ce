/*
 * Keeps the device's kind, orientation and system version as state for the whole process. The
 * screen size is not stored but derived from kind and orientation on each call, so setKind() and
 * setOrientation() store their values before telling the window. setSystemVersion() and reset()
 * change the state without telling it.
 */
#include "Platform/ui/Device.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "Platform/ui/Application.h"
#include "Platform/ui/Window.h"

namespace ui {

namespace {
constexpr const char* kSystemVersion = "15.0";
DeviceKind currentKind = DeviceKind::Tablet;
std::string currentSystemVersion = kSystemVersion;
InterfaceOrientation currentOrientation = InterfaceOrientation::LandscapeLeft;

void screenChanged() { Application::shared().window().screenDidChange(); }
}  // namespace

DeviceKind Device::kind() { return currentKind; }

void Device::setKind(DeviceKind k) {
    currentKind = k;
    // Phones show their screens upright; tablets start the way a desktop screen stands.
    currentOrientation = k == DeviceKind::Tablet ? InterfaceOrientation::LandscapeLeft : InterfaceOrientation::Portrait;
    // Comes after both values are set, so the window never sees the new kind with the old
    // orientation.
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
        case DeviceKind::Phone:
            return "phone";
        case DeviceKind::LargePhone:
            return "large-phone";
        case DeviceKind::Tablet:
            return "tablet";
    }
    return "tablet";
}

InterfaceOrientation Device::orientation() { return currentOrientation; }

void Device::setOrientation(InterfaceOrientation o) {
    // An unchanged orientation neither asks nor notifies the root controller.
    if (o == currentOrientation) return;
    auto& window = Application::shared().window();
    auto root = window.rootViewController();
    const InterfaceOrientation old = currentOrientation;
    // The root controller may refuse, which leaves everything as it was; without one the rotation
    // goes ahead.
    if (root && !root->shouldAutorotateToInterfaceOrientation(o)) return;
    // Sent while orientation() and screenSize() still give the old values. The matching
    // deviceDidRotate() comes after the window has followed, and is handed the old orientation.
    if (root) root->deviceWillRotate(o, 0.3);
    currentOrientation = o;
    screenChanged();
    if (root) root->deviceDidRotate(old);
}

Size Device::portraitScreenSize(DeviceKind k) {
    switch (k) {
        case DeviceKind::Phone:
            return {320, 568};
        case DeviceKind::LargePhone:
            return {414, 736};
        case DeviceKind::Tablet:
            return {768, 1024};
    }
    return {768, 1024};
}

Size Device::screenSize() {
    const Size s = portraitScreenSize(currentKind);
    // A tablet in landscape gives 1024 × 768, its portrait sides swapped.
    return isLandscape(currentOrientation) ? Size{s.height, s.width} : s;
}

std::string Device::systemVersion() { return currentSystemVersion; }

void Device::setSystemVersion(std::string version) { currentSystemVersion = std::move(version); }

bool Device::systemVersionIsAtLeast(const std::string& version) {
    return compareVersions(currentSystemVersion, version) >= 0;
}

int Device::compareVersions(const std::string& a, const std::string& b) {
    // Each dot-separated group read as the number it starts with.
    auto groups = [](const std::string& v) {
        std::vector<long> out;
        std::size_t i = 0;
        while (i < v.size()) {
            const std::size_t dot = v.find('.', i);
            // strtol() stops at the first character that is no digit, so "3b2" reads as 3 and
            // "beta" as 0. After the last dot the length is huge and substr() stops at the end of
            // the text.
            out.push_back(std::strtol(v.substr(i, dot - i).c_str(), nullptr, 10));
            if (dot == std::string::npos) break;
            i = dot + 1;
        }
        return out;
    };
    const auto ga = groups(a), gb = groups(b);
    for (std::size_t i = 0; i < std::max(ga.size(), gb.size()); ++i) {
        // Pads the shorter version with zeros: "8" equals "8.0", and "8.1" against "8" compares 1
        // with 0 in the second group and gives 1.
        const long x = i < ga.size() ? ga[i] : 0, y = i < gb.size() ? gb[i] : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

std::string Device::model() { return currentKind == DeviceKind::Tablet ? "iPad" : "iPhone"; }

void Device::reset() {
    currentKind = DeviceKind::Tablet;
    currentSystemVersion = kSystemVersion;
    currentOrientation = InterfaceOrientation::LandscapeLeft;
}

}  // namespace ui
