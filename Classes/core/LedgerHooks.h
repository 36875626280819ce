#pragma once
// What the ledger asks of the screens above it, in one place: alerts, the home screen's refresh,
// the device kind, the busy indicator, the Wi-Fi server's upload mode and the restart prompt. The app delegate installs
// the screens' answers at launch; until then (and in the ledger's own tests) each has a quiet
// default: alerts are logged, nothing is refreshed or shown, the device is a tablet.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class View;
}

class LedgerHooks {
public:
    enum class DeviceKind { Phone, LargePhone, Tablet };

    struct Alert {
        std::string title;
        std::string message;
        std::optional<std::string> cancelButton;
        std::vector<std::string> buttons;  // after the cancel button
        // The pressed button's index; empty for an alert that only needs dismissing.
        std::function<void(int buttonIndex)> answer;
    };

    struct Hooks {
        std::function<void(const Alert&)> showAlert;
        // A HomeSection code (0 all, 1 expenses, 2 bills, 3 income, 4 budget, 5 accounts, 7 left the group).
        std::function<void(int section)> refreshHomeSection;
        std::function<DeviceKind()> deviceKind;
        std::function<void(const std::string& text, ui::View& view)> showBusyIndicator;
        std::function<void()> hideBusyIndicator;
        // Whether the Wi-Fi server's pages offer an upload, and which (0 backup, 1 icons, 2 bank file).
        std::function<void(bool uploadsAllowed, int uploadType)> setUploadMode;
        // The restart prompt (Suicide) with its title, after the ledger was replaced.
        std::function<void(const std::string& title)> showRestartPrompt;
    };

    // Replaces every hook; a hook left empty keeps its default.
    static void install(Hooks hooks);
    static void reset() { install({}); }

    static void showAlert(const Alert& alert);
    static void refreshHomeSection(int section);
    static DeviceKind deviceKind();
    static bool isTablet() { return deviceKind() == DeviceKind::Tablet; }
    static void showBusyIndicator(const std::string& text, ui::View& view);
    static void hideBusyIndicator();
    static void setUploadMode(bool uploadsAllowed, int uploadType);
    static void showRestartPrompt(const std::string& title);
};
