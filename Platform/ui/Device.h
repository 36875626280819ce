#pragma once
// The device this process plays: a phone, a larger phone or a tablet, and its orientation.
#include <optional>
#include <string>

#include "Platform/ui/Geometry.h"
#include "Platform/ui/ViewController.h"

namespace ui {

enum class DeviceKind { Phone, LargePhone, Tablet };
enum class UserInterfaceIdiom { Phone, Pad };

class Device {
public:
    static DeviceKind kind();
    static void setKind(DeviceKind k);
    // "phone", "large-phone", "tablet"; nullopt for other text.
    static std::optional<DeviceKind> kindFromName(const std::string& name);
    static std::string kindName(DeviceKind k);
    static UserInterfaceIdiom userInterfaceIdiom() {
        return kind() == DeviceKind::Tablet ? UserInterfaceIdiom::Pad : UserInterfaceIdiom::Phone;
    }
    static bool isTablet() { return kind() == DeviceKind::Tablet; }
    static InterfaceOrientation orientation();
    // Rotates the device (the window and the screens follow).
    static void setOrientation(InterfaceOrientation o);
    // The screen in points in the current orientation: phone 320 × 568, larger phone 414 × 736,
    // tablet 768 × 1024 (portrait).
    static Size screenSize();
    static Size portraitScreenSize(DeviceKind k);
    // The system version the app's version checks read: one fixed version of the platform we stand
    // in for, "15.0"; tests may set another (reset() puts it back).
    static std::string systemVersion();
    static void setSystemVersion(std::string version);
    // Whether the system version is `version` or later, compared number group by number group
    // ("10.0" is later than "8.0"; a missing group counts as 0).
    static bool systemVersionIsAtLeast(const std::string& version);
    // <0, 0 or >0 as `a` is an earlier, the same or a later version than `b`.
    static int compareVersions(const std::string& a, const std::string& b);
    static std::string model();
    // Back to a phone-free default: a tablet in landscape.
    static void reset();
};

}  // namespace ui
