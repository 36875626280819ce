/*
 * Runs the application's life cycle and passes its events to the delegate: launch, activation,
 * background, midnight, notifications and opened URLs. It also holds the window, the banners and
 * the redraw request, which most state changes raise through setNeedsDisplay. Delayed work goes
 * through the main run loop and carries a weak reference to generation_; reset replaces that
 * token, so work queued before it does nothing. No lock guards this state, so calls belong on one
 * thread.
 */
#include "Platform/ui/Application.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <string_view>

#include "Platform/foundation/Clock.h"
#include "Platform/foundation/Files.h"
#include "Platform/ui/Banner.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/Window.h"

namespace ui {

namespace {
// Seconds from now to the next local midnight.
double secondsToMidnight() {
    const double now = fnd::Clock::now();
    const std::time_t t = static_cast<std::time_t>(std::floor(now));
    std::tm tm{};
    localtime_r(&t, &tm);
    // Hour 24 is out of range on purpose: mktime turns it into 0:00 of the next day, also at the
    // end of a month. At 22:30:00 the result is 5400 seconds.
    tm.tm_hour = 24;
    tm.tm_min = 0;
    tm.tm_sec = 0;
    // Lets mktime work out whether summer time holds at that midnight, so days of 23 or 25 hours
    // come out right.
    tm.tm_isdst = -1;
    // At least one second, so that the timer armed from this value cannot fire again and again
    // around midnight.
    return std::max(1.0, static_cast<double>(std::mktime(&tm)) - now);
}
constexpr double kBannerSeconds = 5.0;
}  // namespace

Application::Application() = default;

Application& Application::shared() {
    static Application app;
    return app;
}

Window& Application::window() {
    // Made on first use, and again after closeWindow or reset, so references to the old window
    // must not be kept across those.
    if (!window_) window_ = std::make_shared<Window>();
    return *window_;
}

void Application::setDisplayName(std::string name) {
    displayName_ = std::move(name);
    setNeedsDisplay();
}

void Application::launch() {
    if (launched_) return;
    // Set before the delegate is called, so a nested launch returns at once. The window exists
    // before the delegate hears of the launch, and activation comes last.
    launched_ = true;
    window();
    if (delegate_) delegate_->applicationDidFinishLaunching(*this);
    armMidnight();
    becomeActive();
}

void Application::becomeActive() {
    if (state_ == ApplicationState::Active) return;
    // Told only on the way back from the background and before the state changes; the first
    // activation after launch starts from Inactive and skips it.
    if (state_ == ApplicationState::Background && delegate_) delegate_->applicationWillEnterForeground(*this);
    state_ = ApplicationState::Active;
    setNeedsDisplay();
    if (delegate_) delegate_->applicationDidBecomeActive(*this);
    // Delivers a time change that came while the application was not active. The flag is a single
    // bool, so several midnights in the background give one call.
    if (pendingTimeChange_) {
        pendingTimeChange_ = false;
        if (delegate_) delegate_->applicationSignificantTimeChange(*this);
    }
}

void Application::enterBackground() {
    if (state_ == ApplicationState::Background) return;
    // The delegate hears this while the state is still Active, and the second call below once it
    // is Background.
    if (state_ == ApplicationState::Active && delegate_) delegate_->applicationWillResignActive(*this);
    state_ = ApplicationState::Background;
    setNeedsDisplay();
    if (delegate_) delegate_->applicationDidEnterBackground(*this);
}

void Application::significantTimeChange() {
    if (state_ != ApplicationState::Active) {
        pendingTimeChange_ = true;
        return;
    }
    if (delegate_) delegate_->applicationSignificantTimeChange(*this);
}

bool Application::handleOpenURL(const std::string& url) {
    return delegate_ && delegate_->applicationOpenURL(*this, url);
}

void Application::receiveMemoryWarning() {
    if (delegate_) delegate_->applicationDidReceiveMemoryWarning(*this);
}

void Application::terminate() {
    if (delegate_) delegate_->applicationWillTerminate(*this);
}

bool Application::openURL(const std::string& url) {
    // rfind with position 0 matches only at the start, so this is a prefix test, and it is
    // case-sensitive.
    const bool allowed = url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0 || url.rfind("mailto:", 0) == 0;
    if (!allowed) return false;
    openedURLs_.push_back(url);
    setNeedsDisplay();
    return true;
}

std::string Application::documentInbox() { return fnd::Files::documentsPath("Inbox"); }

void Application::discardDocument(const std::string& url) {
    constexpr std::string_view kFileScheme = "file://";
    if (url.compare(0, kFileScheme.size(), kFileScheme) != 0) return;
    const std::filesystem::path document = url.substr(kFileScheme.size());
    // Only a document directly in the inbox is removed; one in a subfolder has another parent path
    // and stays.
    if (document.parent_path() == std::filesystem::path(documentInbox())) fnd::Files::remove(document.string());
}

bool Application::opensDocumentNamed(const std::string& fileName) const {
    const auto dot = fileName.rfind('.');
    if (dot == std::string::npos) return false;
    std::string ext = fileName.substr(dot + 1);
    // tolower needs a value in the range of unsigned char, hence the cast. "Report.PDF" gives
    // "pdf", so documentTypes_ must hold lower-case extensions without the dot.
    for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return std::find(documentTypes_.begin(), documentTypes_.end(), ext) != documentTypes_.end();
}

void Application::setStatusBarStyle(StatusBarStyle s) {
    statusBarStyle_ = s;
    setNeedsDisplay();
}

void Application::registerUserNotificationSettings() {
    notificationsAllowed_ = true;
    // Expires when reset replaces generation_. A posted task cannot be withdrawn like a timer, so
    // it checks this before touching anything.
    std::weak_ptr<bool> gen = generation_;
    fnd::RunLoop::main().post([this, gen] {
        if (gen.expired()) return;
        if (delegate_) delegate_->applicationDidRegisterUserNotificationSettings(*this);
    });
}

void Application::setApplicationIconBadgeNumber(int n) {
    badge_ = std::max(0, n);
    setNeedsDisplay();
}

void Application::scheduleLocalNotification(LocalNotification n) {
    // Replaces any id the caller set; the timer and the cancel calls find the notification by this
    // number.
    n.id = ++nextNotificationId_;
    scheduled_.push_back(n);
    armNotification(n);
}

void Application::armNotification(const LocalNotification& n) {
    // A fire date in the past gives a delay of 0, yet delivery still goes through the run loop and
    // not through this call.
    const double delay = std::max(0.0, n.fireDate - fnd::Clock::now());
    const std::uint64_t id = n.id;
    std::weak_ptr<bool> gen = generation_;
    notificationTimers_.push_back(fnd::RunLoop::main().after(delay, [this, id, gen] {
        if (gen.expired()) return;
        auto it = std::find_if(scheduled_.begin(), scheduled_.end(), [id](const auto& s) { return s.id == id; });
        // Cancelling one notification only takes it off the list and leaves its timer running,
        // which then ends here.
        if (it == scheduled_.end()) return;
        LocalNotification due = *it;
        // Erased before delivery, so a delegate that reads or extends the list no longer finds
        // this entry; the copy is needed because erasing invalidates the iterator.
        scheduled_.erase(it);
        deliver(due);
    }));
}

void Application::presentLocalNotificationNow(LocalNotification n) {
    n.id = ++nextNotificationId_;
    n.fireDate = fnd::Clock::now();
    deliver(n);
}

void Application::deliver(const LocalNotification& n) {
    // A badge number of 0 leaves the badge as it is and does not clear it.
    if (n.applicationIconBadgeNumber > 0) setApplicationIconBadgeNumber(n.applicationIconBadgeNumber);
    if (!n.alertBody.empty()) {
        delivered_.push_back(n);
        updateBanners();
        const std::uint64_t id = n.id;
        std::weak_ptr<bool> gen = generation_;
        fnd::RunLoop::main().after(kBannerSeconds, [this, id, gen] {
            if (!gen.expired()) dismissBanner(id);
        });
    }
    // An empty alert text shows no banner, but an active application is still told. One that is
    // not active hears of the notification through tapBanner.
    if (state_ == ApplicationState::Active && delegate_) delegate_->applicationDidReceiveLocalNotification(*this, n);
}

std::vector<LocalNotification> Application::scheduledLocalNotifications() const { return scheduled_; }

void Application::cancelLocalNotification(std::uint64_t id) {
    scheduled_.erase(std::remove_if(scheduled_.begin(), scheduled_.end(), [id](const auto& s) { return s.id == id; }),
                     scheduled_.end());
}

void Application::cancelAllLocalNotifications() {
    scheduled_.clear();
    for (auto& t : notificationTimers_) t->invalidate();
    notificationTimers_.clear();
}

void Application::tapBanner(std::uint64_t id) {
    auto it = std::find_if(delivered_.begin(), delivered_.end(), [id](const auto& s) { return s.id == id; });
    if (it == delivered_.end()) return;
    // Copied because dismissBanner erases the entry that the iterator points to.
    LocalNotification n = *it;
    dismissBanner(id);
    if (state_ != ApplicationState::Active) {
        // Activation comes first, so the delegate has had its foreground calls before it gets the
        // notification. A tap while active only removes the banner.
        becomeActive();
        if (delegate_) delegate_->applicationDidReceiveLocalNotification(*this, n);
    }
}

void Application::dismissBanner(std::uint64_t id) {
    auto before = delivered_.size();
    delivered_.erase(std::remove_if(delivered_.begin(), delivered_.end(), [id](const auto& s) { return s.id == id; }),
                     delivered_.end());
    // The timer from deliver also fires for banners that were tapped away earlier; those change
    // nothing and need no sync.
    if (before != delivered_.size()) updateBanners();
}

void Application::updateBanners() { Banner::sync(window(), delivered_); }

void Application::armMidnight() {
    std::weak_ptr<bool> gen = generation_;
    midnightTimer_ = fnd::RunLoop::main().after(secondsToMidnight(), [this, gen] {
        if (gen.expired()) return;
        significantTimeChange();
        // Each timer runs once and the next delay is computed afresh, which follows days of
        // unequal length.
        armMidnight();
    });
}

void Application::setFirstResponder(View* v) {
    firstResponder_ = v;
    setNeedsDisplay();
}

void Application::setNetworkActivityIndicatorVisible(bool on) {
    networkActivity_ = on;
    setNeedsDisplay();
}

void Application::setNeedsDisplay() {
    needsDisplay_ = true;
    // Many changes before the posted task runs lead to one call of the observer. Without an
    // observer only the flag is set.
    if (!displayObserver_ || displayPosted_) return;
    displayPosted_ = true;
    std::weak_ptr<bool> gen = generation_;
    fnd::RunLoop::main().post([this, gen] {
        if (gen.expired()) return;
        // Cleared before the observer runs, so a change made inside it posts another task.
        displayPosted_ = false;
        if (needsDisplay_ && displayObserver_) displayObserver_();
    });
}

void Application::setDisplayObserver(std::function<void()> observer) {
    displayObserver_ = std::move(observer);
    // Lets a new observer get its own task even if one is still waiting, so it is called once
    // without any further change.
    displayPosted_ = false;
    if (displayObserver_) setNeedsDisplay();
}

void Application::closeWindow() {
    // firstResponder_ is a plain pointer, probably into the window's views, so it is cleared
    // before they can go.
    firstResponder_ = nullptr;
    window_.reset();
}

void Application::reset() {
    cancelAllLocalNotifications();
    if (midnightTimer_) midnightTimer_->invalidate();
    // Disarms every task and timer still holding the old token. nextNotificationId_ is not set
    // back, so ids from before the reset are not given out again.
    generation_ = std::make_shared<bool>(true);
    window_.reset();
    delegate_ = nullptr;
    displayName_ = "App";
    launched_ = false;
    state_ = ApplicationState::Inactive;
    pendingTimeChange_ = false;
    badge_ = 0;
    notificationsAllowed_ = false;
    delivered_.clear();
    openedURLs_.clear();
    firstResponder_ = nullptr;
    networkActivity_ = false;
    statusBarStyle_ = StatusBarStyle::Default;
    documentTypes_.clear();
    needsDisplay_ = false;
    displayPosted_ = false;
    displayObserver_ = nullptr;
    Device::reset();
}

}  // namespace ui
