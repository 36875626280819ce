/*
 * Holds one set of callbacks and passes the ledger's requests on to them, falling back to a
 * default where a callback is empty. Each call takes its own shared pointer to the set under the
 * mutex, then checks and runs the callback without it.
 */
#include "Classes/ledger/core/LedgerHooks.h"

#include <memory>
#include <mutex>

#include "Platform/foundation/Log.h"

namespace {

struct Installed {
    std::mutex mutex;
    // Starts as an empty set, never null, so callers test the single hook and not the pointer.
    std::shared_ptr<const LedgerHooks::Hooks> hooks = std::make_shared<LedgerHooks::Hooks>();
};

Installed& installed() {
    static Installed state;
    return state;
}

// The hooks as they stand; a call runs outside the lock, so a hook may call back into the ledger.
std::shared_ptr<const LedgerHooks::Hooks> current() {
    std::lock_guard lock(installed().mutex);
    return installed().hooks;
}

}  // namespace

void LedgerHooks::install(Hooks hooks) {
    auto fresh = std::make_shared<const Hooks>(std::move(hooks));
    std::lock_guard lock(installed().mutex);
    // Swaps the whole set at once: a call already running keeps the old set alive through its own
    // pointer, and later calls see the new one.
    installed().hooks = std::move(fresh);
}

void LedgerHooks::showAlert(const Alert& alert) {
    if (const auto hooks = current(); hooks->showAlert)
        hooks->showAlert(alert);
    else
        fnd::logf("Alert: %@ - %@", alert.title, alert.message);
}

void LedgerHooks::refreshHomeSection(int section) {
    if (const auto hooks = current(); hooks->refreshHomeSection) hooks->refreshHomeSection(section);
}

LedgerHooks::DeviceKind LedgerHooks::deviceKind() {
    const auto hooks = current();
    // The one hook that must return a value, so its absence needs an answer: Tablet, which also
    // makes isTablet() true.
    return hooks->deviceKind ? hooks->deviceKind() : DeviceKind::Tablet;
}

void LedgerHooks::showBusyIndicator(const std::string& text, ui::View& view) {
    if (const auto hooks = current(); hooks->showBusyIndicator) hooks->showBusyIndicator(text, view);
}

void LedgerHooks::hideBusyIndicator() {
    if (const auto hooks = current(); hooks->hideBusyIndicator) hooks->hideBusyIndicator();
}

void LedgerHooks::setBadgeNumber(int number) {
    if (const auto hooks = current(); hooks->setBadgeNumber) hooks->setBadgeNumber(number);
}

// Tells whether the hook is installed, not whether the user has allowed notifications.
bool LedgerHooks::canScheduleNotifications() { return static_cast<bool>(current()->scheduleNotification); }

void LedgerHooks::cancelAllNotifications() {
    if (const auto hooks = current(); hooks->cancelAllNotifications) hooks->cancelAllNotifications();
}

void LedgerHooks::scheduleNotification(const Notification& notification) {
    if (const auto hooks = current(); hooks->scheduleNotification) hooks->scheduleNotification(notification);
}

void LedgerHooks::showRestartPrompt(const std::string& title) {
    if (const auto hooks = current(); hooks->showRestartPrompt)
        hooks->showRestartPrompt(title);
    else
        fnd::logf("Restart needed: %@", title);
}
