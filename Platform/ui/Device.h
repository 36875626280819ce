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
    static std::string systemVersion() { return "9.3"; }
    static std::string model();
    // Back to a phone-free default: a tablet in landscape.
    static void reset();
};

}  // namespace ui
