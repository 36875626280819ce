#pragma once
// The application: one window, the delegate and its life-cycle events, the badge, scheduled local
// notifications, the keyboard focus, and the "screen changed" signal the renderer listens to.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/foundation/RunLoop.h"
#include "Platform/ui/LocalNotification.h"

namespace ui {

class Application;
class View;
class Window;

enum class ApplicationState { Active, Inactive, Background };
enum class StatusBarStyle { Default, LightContent };

class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual void applicationDidFinishLaunching(Application&) {}
    virtual void applicationDidBecomeActive(Application&) {}
    virtual void applicationWillResignActive(Application&) {}
    virtual void applicationDidEnterBackground(Application&) {}
    virtual void applicationWillEnterForeground(Application&) {}
    virtual void applicationSignificantTimeChange(Application&) {}
    virtual void applicationDidReceiveLocalNotification(Application&, const LocalNotification&) {}
    virtual void applicationDidRegisterUserNotificationSettings(Application&) {}
    // A URL of the app's scheme or a document handed to the app; answers whether it was handled.
    virtual bool applicationOpenURL(Application&, const std::string& /*url*/) { return false; }
    virtual void applicationDidReceiveMemoryWarning(Application&) {}
    virtual void applicationWillTerminate(Application&) {}
};

class Application {
public:
    static Application& shared();

    ApplicationDelegate* delegate() const { return delegate_; }
    void setDelegate(ApplicationDelegate* d) { delegate_ = d; }
    Window& window();
    const std::string& displayName() const { return displayName_; }
    void setDisplayName(std::string name);

    // Life cycle. launch(): did-finish-launching, then active. The renderer calls enterBackground()
    // and becomeActive() when the page is hidden and shown again.
    void launch();
    bool isLaunched() const { return launched_; }
    ApplicationState applicationState() const { return state_; }
    void becomeActive();
    void enterBackground();
    // Midnight, a time-zone change or a clock change: told at once while active, else on return.
    void significantTimeChange();
    // A URL or document handed to the app from outside.
    bool handleOpenURL(const std::string& url);
    void receiveMemoryWarning();
    void terminate();
    // File extensions (lower case, no dot) the app opens as documents; the page accepts dropped
    // files of these kinds, stores them in the document inbox and hands their file:// URL over.
    const std::vector<std::string>& documentTypes() const { return documentTypes_; }
    void setDocumentTypes(std::vector<std::string> extensions) { documentTypes_ = std::move(extensions); }
    bool opensDocumentNamed(const std::string& fileName) const;
    // Documents/Inbox: where a document handed to the app waits until the app has handled it. What
    // handles a document removes it (discardDocument); a document the app does not open is removed
    // at once, and the inbox of an earlier run at the next start.
    static std::string documentInbox();
    // Removes the document a file:// URL names when it waits in the inbox; any other URL is left alone.
    static void discardDocument(const std::string& url);
    // The app asks to open a link outside itself (mail, web); the page opens it.
    bool openURL(const std::string& url);
    const std::vector<std::string>& openedURLs() const { return openedURLs_; }
    // Asks for alert, badge and sound permission. The page shows the app's own banners and badge,
    // so asking grants them.
    void registerUserNotificationSettings();
    // Whether alerts and the badge are allowed (the app has asked since launch).
    bool allowsUserNotifications() const { return notificationsAllowed_; }

    // Badge on the app icon (shown in the page title).
    int applicationIconBadgeNumber() const { return badge_; }
    void setApplicationIconBadgeNumber(int n);

    // Local notifications.
    void scheduleLocalNotification(LocalNotification n);
    void presentLocalNotificationNow(LocalNotification n);
    std::vector<LocalNotification> scheduledLocalNotifications() const;
    void cancelLocalNotification(std::uint64_t id);
    void cancelAllLocalNotifications();
    // Banners of notifications that fell due, newest last; tapping one opens the app on it.
    const std::vector<LocalNotification>& deliveredNotifications() const { return delivered_; }
    void tapBanner(std::uint64_t id);
    void dismissBanner(std::uint64_t id);

    // Keyboard focus.
    View* firstResponder() const { return firstResponder_; }
    void setFirstResponder(View* v);

    bool isNetworkActivityIndicatorVisible() const { return networkActivity_; }
    void setNetworkActivityIndicatorVisible(bool on);
    StatusBarStyle statusBarStyle() const { return statusBarStyle_; }
    void setStatusBarStyle(StatusBarStyle s);
    bool isIdleTimerDisabled() const { return idleTimerDisabled_; }
    void setIdleTimerDisabled(bool on) { idleTimerDisabled_ = on; }

    // Redrawing: every change to the model marks the screen; the observer (the renderer) runs once
    // at the next turn of the main run loop.
    void setNeedsDisplay();
    bool needsDisplay() const { return needsDisplay_; }
    void clearNeedsDisplay() { needsDisplay_ = false; }
    void setDisplayObserver(std::function<void()> observer);

    // Ends the window and every screen in it. The program does this when its run loop has ended,
    // so that the screens end while the services they sign off from are still there.
    void closeWindow();
    // Back to a fresh application (between tests): no window, delegate, notifications or badge.
    void reset();

private:
    Application();
    void armNotification(const LocalNotification& n);
    void deliver(const LocalNotification& n);
    void armMidnight();
    void updateBanners();

    ApplicationDelegate* delegate_ = nullptr;
    std::shared_ptr<Window> window_;
    std::string displayName_ = "App";
    bool launched_ = false;
    ApplicationState state_ = ApplicationState::Inactive;
    bool pendingTimeChange_ = false;
    int badge_ = 0;
    bool notificationsAllowed_ = false;
    std::vector<LocalNotification> scheduled_;
    std::vector<fnd::TimerRef> notificationTimers_;
    std::vector<LocalNotification> delivered_;
    std::vector<std::string> openedURLs_;
    fnd::TimerRef midnightTimer_;
    std::uint64_t nextNotificationId_ = 0;
    View* firstResponder_ = nullptr;
    bool networkActivity_ = false;
    StatusBarStyle statusBarStyle_ = StatusBarStyle::Default;
    std::vector<std::string> documentTypes_;
    bool idleTimerDisabled_ = false;
    bool needsDisplay_ = false;
    bool displayPosted_ = false;
    std::function<void()> displayObserver_;
    std::shared_ptr<bool> generation_ = std::make_shared<bool>(true);
};

}  // namespace ui
