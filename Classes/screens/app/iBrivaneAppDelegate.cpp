/*
 * Runs the app from launch to background and decides what the window shows: the password panel,
 * the app's frame or the screen for an unopened ledger. Launch installs the ledger's hooks, opens
 * the database, builds the root handler for the device and ends in showPasswordView() or
 * openApp(). An activation weighs the lock again against lastActivityTime_, which is written on
 * entering the background, and sets off the day's tasks. Timers and the biometric answer can
 * arrive late, so they test alive_ before they touch the delegate.
 */
#include "Classes/screens/app/iBrivaneAppDelegate.h"

#include <cstdlib>

#include "Classes/ledger/core/AccountBalanceCache.h"
#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/BillReminderSchedule.h"
#include "Classes/ledger/core/BudgetAmountCache.h"
#include "Classes/ledger/core/DailyTasks.h"
#include "Classes/ledger/core/ForgotPasswordMail.h"
#include "Classes/ledger/core/HomeViewCache.h"
#include "Classes/ledger/core/LedgerHooks.h"
#include "Classes/ledger/core/UnopenedLedger.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/DbSync.h"
#include "Classes/screens/app/Suicide.h"
#include "Classes/screens/exchange/DBBackupRestoreVC.h"
#include "Classes/screens/exchange/URLCommands.h"
#include "Classes/screens/home/PwVC.h"
#include "Classes/screens/home/RootViewHandler_iPad.h"
#include "Classes/screens/home/RootViewHandler_iPhone.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Classes/screens/home/ScreenRefresh.h"
#include "Classes/screens/look/PaletteColors.h"
#include "Classes/screens/look/UIColor_myadditions.h"
#include "Classes/screens/look/iOS7Theme.h"
#include "Platform/foundation/Config.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Log.h"
#include "Platform/services/Biometrics.h"
#include "Platform/services/CloudStorage.h"
#include "Platform/services/HostedServices.h"
#include "Platform/services/RatingPrompt.h"
#include "Platform/services/Reachability.h"
#include "Platform/ui/ActivityIndicatorView.h"
#include "Platform/ui/AlertView.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/ImageView.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/Window.h"

namespace {

// One byte under 1 MiB, so a log of 1048576 bytes is already over the limit.
constexpr std::uint64_t kMaxVerboseLogSize = 1048575;

const char* networkStatusName(svc::NetworkStatus status) {
    switch (status) {
        case svc::NetworkStatus::NotReachable:
            return "NotReachable";
        case svc::NetworkStatus::ReachableViaCarrierDataNetwork:
            return "ReachableViaCarrierDataNetwork";
        // Any status other than the two named above is logged as Wi-Fi.
        default:
            return "ReachableViaWiFiNetwork";
    }
}

// Empty or non-numeric text reads as 0, so an empty grace setting means no grace at all.
std::int64_t integerValue(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

// The cloud-storage client's app key comes from the installation's settings, never from the program.
std::string cloudStorageAppKey() { return fnd::Config::get("CLOUD_APP_KEY", ""); }

// The one loading indicator: a grey spinner centred across the view, 340 points down a view taller
// than that, else 60; the text is not shown.
std::shared_ptr<ui::ActivityIndicatorView>& loadingIndicator() {
    static std::shared_ptr<ui::ActivityIndicatorView> indicator;
    return indicator;
}

void showLoadingIndicator(const std::string&, ui::View& view) {
    auto& indicator = loadingIndicator();
    // Calls are not counted: a second one while the spinner is up changes nothing, and the first
    // hideLoadingIndicator() takes it away.
    if (indicator) return;
    indicator = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::Gray);
    indicator->startAnimating();
    const ui::Rect area = view.frame();
    const ui::Rect own = indicator->frame();
    // In a view 320 wide a spinner 20 wide starts at (320 - 20) * 0.5 = 150.
    indicator->setFrame({(area.width - own.width) * 0.5, area.height > 340 ? 340.0 : 60.0, own.width, own.height});
    view.addSubview(indicator);
}

void hideLoadingIndicator() {
    auto& indicator = loadingIndicator();
    if (!indicator) return;
    indicator->stopAnimating();
    indicator->removeFromSuperview();
    // showLoadingIndicator() builds a new spinner only when this is empty.
    indicator.reset();
}

std::shared_ptr<ui::Label> makeLabel(ui::Rect frame, double fontSize) {
    auto label = std::make_shared<ui::Label>(frame);
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setBackgroundColor(ui::Color::clear());
    label->setFont(ui::Font::system(fontSize));
    return label;
}

}  // namespace

iBrivaneAppDelegate::iBrivaneAppDelegate() = default;

iBrivaneAppDelegate::~iBrivaneAppDelegate() {
    // The run loop and the text field can outlive the delegate and hold pointers back to it, so
    // both are cut off first. The hooks are shared by the whole process, so only a delegate that
    // installed them takes them away.
    for (auto& timer : timers_) timer->invalidate();
    if (passwordField_) passwordField_->setDelegate(nullptr);
    if (seamsWired_) unwireSeams();
}

iBrivaneAppDelegate* iBrivaneAppDelegate::shared() {
    // Null when the application has no delegate or one of another type, so the result has to be
    // checked before use.
    return dynamic_cast<iBrivaneAppDelegate*>(ui::Application::shared().delegate());
}

void iBrivaneAppDelegate::updateSectionOfSharedDelegate(int section) {
    if (auto* delegate = shared()) delegate->updateSection(section);
}

ui::Window& iBrivaneAppDelegate::window() { return ui::Application::shared().window(); }

// ---- Launch ----

// The ledger reaches the screens only through these hooks.
void iBrivaneAppDelegate::wireSeams() {
    LedgerHooks::Hooks hooks;
    hooks.showAlert = [](const LedgerHooks::Alert& alert) {
        auto view = ui::AlertView::make(alert.title, alert.message, nullptr, alert.cancelButton, alert.buttons);
        // The answer is copied into the handler, because `alert` is only a reference and the click
        // comes after this call has returned.
        if (alert.answer) view->setHandler([answer = alert.answer](ui::AlertView&, int index) { answer(index); });
        view->show();
    };
    hooks.refreshHomeSection = &iBrivaneAppDelegate::updateSectionOfSharedDelegate;
    // Tablet leaves the switch and shares the final return, which also gives the lambda a result
    // for a value outside the three.
    hooks.deviceKind = [] {
        switch (ui::Device::kind()) {
            case ui::DeviceKind::Phone:
                return LedgerHooks::DeviceKind::Phone;
            case ui::DeviceKind::LargePhone:
                return LedgerHooks::DeviceKind::LargePhone;
            case ui::DeviceKind::Tablet:
                break;
        }
        return LedgerHooks::DeviceKind::Tablet;
    };
    hooks.showBusyIndicator = &showLoadingIndicator;
    hooks.hideBusyIndicator = &hideLoadingIndicator;
    hooks.setBadgeNumber = [](int number) { ui::Application::shared().setApplicationIconBadgeNumber(number); };
    hooks.cancelAllNotifications = [] { ui::Application::shared().cancelAllLocalNotifications(); };
    hooks.scheduleNotification = [](const LedgerHooks::Notification& n) {
        ui::LocalNotification notification;
        notification.fireDate = n.fireDate;
        notification.alertBody = n.body;
        notification.alertAction = n.action;
        notification.soundName = "default";
        notification.applicationIconBadgeNumber = n.badge;
        ui::Application::shared().scheduleLocalNotification(std::move(notification));
    };
    hooks.showRestartPrompt = &Suicide::commit;
    LedgerHooks::install(std::move(hooks));
}

void iBrivaneAppDelegate::unwireSeams() { LedgerHooks::reset(); }

// Logging to a file needs both the debug flag and an existing verbose.log; this method does not
// create the file. A log that has grown past the limit switches the flag off instead, so the
// setting stays off on later launches until it is set again.
void iBrivaneAppDelegate::applyDebugFlag() {
    // The first SQL call of the process: it opens (and if needed upgrades) the database.
    if (!BVAppSettings::getDebugFlag()) return;
    const std::string path = fnd::Files::documentsPath("verbose.log");
    if (!fnd::Files::exists(path)) return;
    const std::uint64_t size = fnd::Files::size(path).value_or(0);
    fnd::logf("File name: %@ [File size: %qi]", path, size);
    if (size > kMaxVerboseLogSize)
        BVAppSettings::setDebugFlag(0);
    else
        fnd::Log::redirectToFile(path);
}

void iBrivaneAppDelegate::configureRatingPrompt() {
    svc::RatingPrompt::configure({.appId = "brivane",
                                  .daysUntilPrompt = 21.0,
                                  .usesUntilPrompt = 50,
                                  .significantEventsUntilPrompt = -1,
                                  .timeBeforeReminding = 21.0});
    svc::RatingPrompt::appLaunched(false);
}

void iBrivaneAppDelegate::applicationDidFinishLaunching(ui::Application&) {
    // The hooks go in before applyDebugFlag() opens the database, so that whatever the ledger has
    // to say while opening already has a way to the screen.
    wireSeams();
    seamsWired_ = true;
    fnd::logf("Network Status is %@", networkStatusName(svc::Reachability::currentStatus()));
    applyDebugFlag();
    Utilities::getMonthAsLLLLYYYY(0);
    DbSync::getDeviceID();
    setUpPaletteColors();
    UIColor_myadditions::getColorScheme();
    svc::HostedServices::configureChangeSignal();
    DbSync::startSyncChecks();
    // The choice holds for the whole run. checkAndActivatePasswordView() later finds out by
    // dynamic_cast whether it got the tablet handler.
    if (ui::Device::userInterfaceIdiom() == ui::UserInterfaceIdiom::Phone)
        rootViewHandler_ = std::make_unique<RootViewHandler_iPhone>();
    else
        rootViewHandler_ = std::make_unique<RootViewHandler_iPad>();
    if (!BVAppSettings::doColorChange()) ui::Application::shared().setStatusBarStyle(ui::StatusBarStyle::Default);
    rootViewHandler_->view();
    // Zero stands for no activity yet. With a grace of 300 the sum is 300, far below any present
    // count of seconds since 1970, so the first activation asks for the password.
    lastActivityTime_ = 0;
    svc::HostedServices::setUpCloudStorage(cloudStorageAppKey());
    configureRatingPrompt();
    window().setTintColor(iOS7Theme::navigationBarTintColor());
    // The root screen is chosen before the window becomes visible, so a locked ledger does not
    // flash up ahead of the password panel.
    if (BVAppSettings::getPasswordOnOff())
        showPasswordView();
    else
        openApp();
    window().makeKeyAndVisible();
    registerForRemoteNotification();
}

void iBrivaneAppDelegate::registerForRemoteNotification() {
    ui::Application::shared().registerUserNotificationSettings();
}

// The page gets no remote notifications; the permission answer needs no further registration.
void iBrivaneAppDelegate::applicationDidRegisterUserNotificationSettings(ui::Application&) {}

// ---- Becoming active and entering the background ----

void iBrivaneAppDelegate::applicationDidBecomeActive(ui::Application&) {
    if (justAuthenticated_) {
        // This activation follows the biometric sheet.
        justAuthenticated_ = false;
        return;
    }
    checkAndActivatePasswordView();
    scheduleBackgroundTasks();
    // Entering the background stopped these checks, so coming back has to start them again.
    DbSync::startSyncChecks();
    svc::RatingPrompt::appEnteredForeground(true);
}

void iBrivaneAppDelegate::scheduleBackgroundTasks() {
    // This is set up on each activation that gets past the biometric case, which may be many times
    // a day; doBackgroundTasks() turns away the runs that are not the day's first.
    scheduleOnce(5.0, [this](fnd::Timer& timer) { doBackgroundTasks(&timer); });
}

// A one-shot timer of this delegate: the delegate invalidates it when it goes, and a timer leaves
// the list as it fires.
void iBrivaneAppDelegate::scheduleOnce(double seconds, std::function<void(fnd::Timer&)> action) {
    std::weak_ptr<bool> alive = alive_;
    timers_.push_back(fnd::RunLoop::main().scheduleTimer(
        seconds, false, [this, alive, action = std::move(action)](fnd::Timer& timer) {
            // Tested before `this` is used, since the captured pointer does not keep the delegate
            // alive.
            if (alive.expired()) return;
            std::erase_if(timers_, [](const fnd::TimerRef& t) { return !t->isValid(); });
            action(timer);
        }));
}

void iBrivaneAppDelegate::applicationDidEnterBackground(ui::Application&) {
    if (secureAreaActive_) {
        rootViewHandler_->popOutofSecureArea();
        // Cleared along with the pop, so the next trip to the background does not pop a second
        // time.
        secureAreaActive_ = false;
    }
    DbSync::stopSyncChecks();
    // Without a root screen the ledger is not left showing while the app is away. The next
    // activation puts one back through openApp() or showPasswordView(), directly or once the
    // biometric answer is in.
    window().setRootViewController(nullptr);
    rootViewHandler_->squishPopup();
    // The grace period counts from this moment, but not when the app is left from a fresh password
    // panel, for which showPasswordView() clears becameActive_. Otherwise switching away from the
    // panel and straight back would fall within the grace and open the app without a password.
    if (becameActive_) lastActivityTime_ = static_cast<std::uint32_t>(localNowSeconds());
}

// Midnight with the app running (or delivered on the next activation) starts a new day: the day's
// tasks run then, the generation among them. Any other time change generates and redraws the day.
void iBrivaneAppDelegate::applicationSignificantTimeChange(ui::Application&) {
    // doBackgroundTasks() asks the same question again, so asking must not use up the day's first
    // run.
    if (DailyTasks::isFirstRunOfDay())
        doBackgroundTasks(nullptr);
    else
        autoGenerateEntriesAsync();
}

void iBrivaneAppDelegate::applicationDidReceiveLocalNotification(ui::Application&, const ui::LocalNotification&) {
    doBillRemindersLocal();
}

// ---- Refresh and alerts ----

void iBrivaneAppDelegate::updateSection(int section) {
    // The ledger's hook can call in during launch, before the handler exists. ScreenRefresh is
    // told either way.
    if (rootViewHandler_) rootViewHandler_->updateSection(section);
    ScreenRefresh::ledgerChanged();
}

void iBrivaneAppDelegate::showAlertWithTitle(const std::string& title, const std::string& message) {
    ui::AlertView::make(title, message, nullptr, L("OK"))->show();
}

// ---- Password lock ----

std::int64_t iBrivaneAppDelegate::localNowSeconds() {
    // These are seconds since 1970 shifted to local time: at two hours ahead of UTC the count is
    // 7200 higher than the UTC one. Compare it only with other values from this method, as the
    // lock check does, and not with a plain UTC clock.
    return integerValue(
        Utilities::getSingleValueFromSql("SELECT strftime('%s','now', 'localtime');", "Couldn't get the time"));
}

void iBrivaneAppDelegate::checkAndActivatePasswordView() {
    if (BVAppSettings::getPasswordOnOff()) {
        const std::int64_t now = localNowSeconds();
        const std::int64_t grace =
            integerValue(Utilities::getSingleValueFromSql("SELECT future1 FROM Settings;", "Couldn't get future1"));
        // With a grace of 60 and the app left at 1000, a return at 1060 opens at once, because
        // 1060 < 1060 is false; a return at 1061 asks for the password.
        if (grace + static_cast<std::int64_t>(lastActivityTime_) < now) {
            // The panel is shown here only when no biometric check could be started. Otherwise the
            // answer decides later which screen comes up, and until then the root is left as it
            // is.
            if (!initiateTouchIDAuth()) showPasswordView();
        } else {
            openApp();
        }
        return;
    }
    // A panel can still be held here when the password was switched off after the panel was built.
    // The tablet handler is told to let go of it before the panel itself is released.
    if (passwordCheckView_) {
        if (auto* tablet = dynamic_cast<RootViewHandler_iPad*>(rootViewHandler_.get()))
            tablet->setPasswordCheckView(nullptr);
        releaseLockView();
    }
    becameActive_ = true;
    openApp();
}

// True means only that the question was put, not that it was answered well; the callback shows the
// screen. False means nothing was started and the caller has to show the password panel itself.
bool iBrivaneAppDelegate::initiateTouchIDAuth() {
    if (!svc::Biometrics::canEvaluateOwnerAuthentication()) return false;
    std::weak_ptr<bool> alive = alive_;
    svc::Biometrics::evaluateOwnerAuthentication(L("Authentication is needed to access Brivane"),
                                                 [this, alive](bool ok, const std::string& error) {
                                                     if (alive.expired()) return;
                                                     if (!error.empty()) {
                                                         fnd::logf("error %@", error);
                                                         showPasswordView();
                                                     } else if (!ok) {
                                                         showPasswordView();
                                                     } else {
                                                         openApp();
                                                     }
                                                     // Set for a refusal and an error as well as for
                                                     // success. Closing the sheet activates the app
                                                     // again, and without this flag that activation would
                                                     // run the lock check anew and could bring the sheet
                                                     // straight back.
                                                     justAuthenticated_ = true;
                                                 });
    return true;
}

// A ledger that cannot be opened is never shown as an empty working one: the screen that says so
// stands in for the frame until the app starts again on another ledger.
void iBrivaneAppDelegate::openApp() {
    if (!UnopenedLedger::isUnopened()) return window().setRootViewController(rootViewHandler_->getRootViewController());
    // Built once and kept, so an activation returns to the same navigation stack, with the backup
    // screen still on it if the person had opened it.
    if (!unopenedLedgerScreen_)
        unopenedLedgerScreen_ =
            ui::NavigationController::withRoot(ScreenCatalogue::open("UnopenedLedgerViewController"));
    window().setRootViewController(unopenedLedgerScreen_);
}

void iBrivaneAppDelegate::showPasswordView() {
    // A panel still held is shown again as it is. A new one is built only after releaseLockView()
    // has dropped the last, and only then is becameActive_ cleared.
    if (!passwordCheckView_) {
        createPasswordCheckView();
        becameActive_ = false;
    }
    window().setRootViewController(pwvc_);
    passwordField_->becomeFirstResponder();
}

void iBrivaneAppDelegate::createPasswordCheckView() {
    const bool tablet = ui::Device::isTablet();
    // Shifts the whole column at once: the title sits at 60 + 38 = 98 on a tablet and at 60 - 12 =
    // 48 on a phone.
    const double dy = tablet ? 38 : -12;
    auto panel = std::make_shared<ui::View>(ui::Rect{0, 0, 320, 480});

    auto title = makeLabel({70, 60 + dy, 180, 27}, 20);
    title->setText(L("Brivane"));
    panel->addSubview(title);

    // An earlier field may still be held elsewhere, so it is cut off before it is replaced and can
    // no longer call back here.
    if (passwordField_) passwordField_->setDelegate(nullptr);
    passwordField_ = std::make_shared<ui::TextField>(ui::Rect{111, 100 + dy, 98, 31});
    passwordField_->setOutletName("passwordField");
    passwordField_->setSecureTextEntry(true);
    passwordField_->setBorderStyle(ui::BorderStyle::RoundedRect);
    passwordField_->setDelegate(this);
    passwordField_->setTextAlignment(ui::TextAlignment::Center);
    passwordField_->setClearsOnBeginEditing(true);
    passwordField_->setFont(ui::Font::system(14));
    passwordField_->setPlaceholder(L("Password"));
    panel->addSubview(passwordField_);

    auto icon = std::make_shared<ui::ImageView>(ui::Rect{130, 145 + dy, 60, 60});
    icon->setImage(ui::Image::named("Icon60.png").asTemplate());
    icon->setTintColor(paletteColors[3]);
    panel->addSubview(icon);

    auto forgot = std::make_shared<ui::Button>(ui::ButtonType::System, ui::Rect{75, 217 + dy, 170, 31});
    forgot->setTitleColor(paletteColors[0]);
    forgot->setFont(ui::Font::system(16));
    forgot->setTitle(L("Forgot Password"));
    forgot->addTarget([this](ui::Control&) { forgotButtonPressed(); });
    panel->addSubview(forgot);

    statusLabel_ = makeLabel({35, 246 + dy, 250, 30}, 12);
    statusLabel_->setOutletName("statusLabel");
    statusLabel_->setNumberOfLines(2);
    panel->addSubview(statusLabel_);

    pwvc_ = std::make_shared<PwVC>();
    pwvc_->setPView(panel);
    passwordCheckView_ = pwvc_->view();
    const bool plainPage = tablet && !BVAppSettings::doColorChange();
    passwordCheckView_->setBackgroundColor(plainPage ? UIColor_myadditions::appBodyPageColor2()
                                                     : UIColor_myadditions::appBodyPageColor());
}

// The lock opens on the keystroke that completes the password; a deletion never opens it.
bool iBrivaneAppDelegate::textFieldShouldChangeCharacters(ui::TextField& field, ui::TextRange range,
                                                          const std::string& replacement) {
    if (replacement.empty()) return true;
    // The field still holds the text from before the edit, so the edit is tried on a copy: "secre"
    // with "t" put in at 5 gives "secret". The two limits keep a range past the end from making
    // replace() throw, and turn it into an append.
    std::string candidate = field.text();
    const std::size_t location = std::min(range.location, candidate.size());
    candidate.replace(location, std::min(range.length, candidate.size() - location), replacement);
    // Opening waits for the next turn of the run loop, because submitButtonPressed() releases the
    // very field whose callback is running here, and the field still has to take in this last
    // character.
    if (candidate == BVAppSettings::getPassword()) scheduleOnce(0, [this](fnd::Timer&) { submitButtonPressed(); });
    return true;
}

// Return gives up the keyboard; a typed password that is not the one set is refused with words
// beside the field, which empties and keeps the keyboard for the next try.
bool iBrivaneAppDelegate::textFieldShouldReturn(ui::TextField& field) {
    if (&field == passwordField_.get() && !field.text().empty() && field.text() != BVAppSettings::getPassword()) {
        field.setText({});
        field.sayRefused(L("Wrong password. Try again."));
        return false;
    }
    // An empty field is not counted as a failed try: it comes straight here and just gives up the
    // keyboard.
    field.resignFirstResponder();
    return true;
}

void iBrivaneAppDelegate::submitButtonPressed() {
    // The window gets its new root before the panel is released, so it is not left showing a panel
    // that has been taken apart. Setting becameActive_ lets the next trip to the background start
    // a new grace period.
    openApp();
    releaseLockView();
    becameActive_ = true;
}

void iBrivaneAppDelegate::releaseLockView() {
    if (passwordField_) {
        passwordField_->resignFirstResponder();
        passwordField_->setDelegate(nullptr);
    }
    // This member is the one showPasswordView() tests, so dropping it is what makes the next lock
    // build a fresh panel with an empty field.
    passwordCheckView_.reset();
    passwordField_.reset();
    statusLabel_.reset();
    pwvc_.reset();
}

// ---- Bill alert ----
// The "Bills Due" alert: how many unpaid bills are overdue this month and how many are due soon.
void iBrivaneAppDelegate::doBillRemindersLocal() {
    const BillReminderSchedule::DueCounts due = BillReminderSchedule::dueCounts();
    if (due.overdue <= 0 && due.dueSoon <= 0) return;
    std::string message;
    // A line is left out when its count is zero. With 2 overdue and 3 due soon the text reads "2
    // bills overdue.", a line break and "3 bills due soon."
    if (due.dueSoon <= 0)
        message = fnd::format(L("%d bills overdue."), due.overdue);
    else if (due.overdue <= 0)
        message = fnd::format(L("%d bills due soon."), due.dueSoon);
    else
        message =
            fnd::format(L("%d bills overdue.\n"), due.overdue) + fnd::format(L("%d bills due soon."), due.dueSoon);
    showAlertWithTitle(L("Bills Due"), message);
}

// ---- Entry points of the daily tasks, the generation, the bill alert, URLs and the password mail ----

void iBrivaneAppDelegate::doBackgroundTasks(fnd::Timer*) {
    // The timer is not looked at, so a direct call may pass null, as
    // applicationSignificantTimeChange() does.
    if (!DailyTasks::isFirstRunOfDay()) return;
    DailyTasks::runConsistencyChecks();
    autoGenerateEntriesAsync();
    fetchExchangeRatesAsync();
    // Bills are counted after the generation has been called, so that entries it adds can be part
    // of the numbers shown.
    if (DailyTasks::billRemindersOn()) doBillRemindersLocal();
}

void iBrivaneAppDelegate::autoGenerateEntries() {
    // A backup is considered only when the generation ran; a call that answers NotRun leaves the
    // backups alone.
    if (DailyTasks::autoGenerateEntries() != DailyTasks::Generation::NotRun)
        DBBackupRestoreVC::takeBackupIfNeeded(nullptr);
}

void iBrivaneAppDelegate::autoGenerateEntriesAsync() {
    // The generation goes before the clearing below. The other way round, a figure read while
    // entries are being made could be kept and shown without them.
    autoGenerateEntries();
    // A new day may start a new month, cycle or budget period, and turns future-dated movements into
    // current ones: the figures kept for the day before are dropped before the home screen is drawn.
    HomeViewCache::clearAll();
    BudgetAmountCache::invalidateAll();
    AccountBalanceCache::invalidateAllAccounts();
    updateSection(HomeSectionAll);
}

void iBrivaneAppDelegate::fetchExchangeRatesAsync() { DailyTasks::fetchExchangeRates(); }

void iBrivaneAppDelegate::deleteOldIncomeEntries(const std::string& referenceDay) {
    DailyTasks::deleteOldIncomeEntries(referenceDay);
}

void iBrivaneAppDelegate::deleteOldExpenseEntries(const std::string& referenceDay) {
    DailyTasks::deleteOldExpenseEntries(referenceDay);
}

void iBrivaneAppDelegate::deleteOldReceipts(const std::string& referenceDay) {
    DailyTasks::deleteOldReceipts(referenceDay);
}

void iBrivaneAppDelegate::doRecurringEntryRemindersLocal() {
    if (!DailyTasks::recurringEntriesWaitElsewhere()) return;
    showAlertWithTitle(
        L("Recurring Entries"),
        "Recurring entries are waiting for generation on your other devices. Recurring income/expense/bill/transfer "
        "entries are generated on the devices where you originally created them. Please activate Brivane on these "
        "devices (and on your primary device if using Family Sync). If you no longer have access to these devices, "
        "visit the recurring entries sections to delete and re-create the entries.");
}

void iBrivaneAppDelegate::forgotButtonPressed() {
    // The answer may come after the lock has opened and the panel is gone. A weak pointer then
    // lets it come to nothing, without keeping the old label alive or reaching into a released
    // one.
    std::weak_ptr<ui::Label> label = statusLabel_;
    ForgotPasswordMail::send([label](const std::string& text) {
        if (auto shown = label.lock()) shown->setText(text);
    });
}

bool iBrivaneAppDelegate::applicationOpenURL(ui::Application&, const std::string& url) {
    std::string error;
    // The cloud-storage client sees the URL first, and only one that is not its own goes on to
    // URLCommands. A cancelled or failed sign-in still answers true, because the URL has been
    // recognised and dealt with.
    switch (svc::CloudStorage::handleRedirectURL(url, &error)) {
        case svc::CloudStorage::AuthResult::NotMine:
            return URLCommands::openURL(url);
        case svc::CloudStorage::AuthResult::Success:
            fnd::Log::write("App linked with Dropbox successfully!");
            // The delayed call captures nothing, so it does not depend on this delegate still
            // being there two seconds later.
            fnd::RunLoop::main().after(2.0, [] { DBBackupRestoreVC::takeBackupIfNeeded(nullptr); });
            showAlertWithTitle(L("Linked with Dropbox successfully"),
                               L("A backup is being taken now. Future backups will be taken periodically."));
            return true;
        case svc::CloudStorage::AuthResult::Cancel:
            fnd::Log::write("Authorization flow was manually canceled by user!");
            return true;
        case svc::CloudStorage::AuthResult::Error:
            fnd::logf("Error: %@", error);
            return true;
    }
    return true;
}
