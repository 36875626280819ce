#pragma once
// What the ledger asks of the screens above it, in one place: alerts, the home screen's refresh,
// the device kind, the busy indicator, the app badge with the scheduled local notifications, and
// the restart prompt. The app delegate installs the screens' answers at launch; until then (and in the ledger's own
// tests) each has a quiet default: alerts and restart prompts are logged, nothing is refreshed or shown, the device is
// a tablet, and no notification can be scheduled.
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

    // A local notification for the application to schedule.
    struct Notification {
        double fireDate = 0;  // seconds since 1970
        std::string body;
        std::string action;  // title of the action that opens the app
        int badge = 0;       // the badge it sets when it fires; 0 leaves the badge alone
        // It always plays the system's default sound.
    };

    struct Hooks {
        std::function<void(const Alert&)> showAlert;
        // A HomeSection code (0 all, 1 expenses, 2 bills, 3 income, 4 budget, 5 accounts, 7 left the group).
        std::function<void(int section)> refreshHomeSection;
        std::function<DeviceKind()> deviceKind;
        std::function<void(const std::string& text, ui::View& view)> showBusyIndicator;
        std::function<void()> hideBusyIndicator;
        // The number on the app icon; 0 clears it.
        std::function<void(int number)> setBadgeNumber;
        std::function<void()> cancelAllNotifications;
        // Left empty where the application offers no local notifications.
        std::function<void(const Notification&)> scheduleNotification;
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
    static void setBadgeNumber(int number);
    static bool canScheduleNotifications();
    static void cancelAllNotifications();
    static void scheduleNotification(const Notification& notification);
    static void showRestartPrompt(const std::string& title);
};
