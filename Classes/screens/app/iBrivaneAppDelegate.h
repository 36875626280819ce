#pragma once
// The application delegate: the launch sequence, the password lock (typed password or biometrics,
// with a grace period), becoming active, entering the background, the significant time change, the
// local notification, and the home-screen refresh requests that it forwards to the frame.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Classes/ledger/core/HomeSection.h"
#include "Platform/foundation/RunLoop.h"
#include "Platform/foundation/Value.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/TextField.h"

class PwVC;
class RootViewHandler_Common;
namespace ui {
class Label;
class ViewController;
class View;
class Window;
}  // namespace ui

class iBrivaneAppDelegate : public ui::ApplicationDelegate, public ui::TextFieldDelegate {
public:
    iBrivaneAppDelegate();
    ~iBrivaneAppDelegate() override;
    iBrivaneAppDelegate(const iBrivaneAppDelegate&) = delete;
    iBrivaneAppDelegate& operator=(const iBrivaneAppDelegate&) = delete;

    // The shared application's delegate, when it is this class.
    static iBrivaneAppDelegate* shared();
    // Shows a HomeSection refresh through the shared delegate; nothing when there is none.
    static void updateSectionOfSharedDelegate(int section);

    // ---- Life cycle ----
    void applicationDidFinishLaunching(ui::Application& application) override;
    void applicationDidBecomeActive(ui::Application& application) override;
    void applicationDidEnterBackground(ui::Application& application) override;
    void applicationSignificantTimeChange(ui::Application& application) override;
    void applicationDidReceiveLocalNotification(ui::Application& application,
                                                const ui::LocalNotification& notification) override;
    void applicationDidRegisterUserNotificationSettings(ui::Application& application) override;
    bool applicationOpenURL(ui::Application& application, const std::string& url) override;
    // Asks for alert, badge and sound permission.
    static void registerForRemoteNotification();

    // Forwards a HomeSection code to the frame.
    void updateSection(int section);
    // An alert with the title, the message and "OK".
    void showAlertWithTitle(const std::string& title, const std::string& message);

    // ---- Password lock ----
    void createPasswordCheckView();
    void showPasswordView();
    void openApp();
    void checkAndActivatePasswordView();
    bool initiateTouchIDAuth();
    void submitButtonPressed();
    bool textFieldShouldChangeCharacters(ui::TextField& field, ui::TextRange range,
                                         const std::string& replacement) override;
    bool textFieldShouldReturn(ui::TextField& field) override;

    // ---- Daily tasks, generation, bill alert, URL commands, forgot-password mail ----
    void doBackgroundTasks(fnd::Timer* timer);
    // The generation transaction, then the cloud backup when it ran.
    void autoGenerateEntries();
    // A new day (the daily tasks, the significant time change): the generation, then the figures
    // kept for the day before dropped and the whole home screen refreshed, in every case.
    void autoGenerateEntriesAsync();
    void fetchExchangeRatesAsync();
    void doBillRemindersLocal();
    void forgotButtonPressed();
    // Ready, not run by anything yet: the retention of old entries and receipt photos (a reference
    // day "yyyy-MM-dd"), and the alert about recurring entries that wait for their own devices.
    void deleteOldIncomeEntries(const std::string& referenceDay);
    void deleteOldExpenseEntries(const std::string& referenceDay);
    void deleteOldReceipts(const std::string& referenceDay);
    void doRecurringEntryRemindersLocal();

    // ---- Properties ----
    ui::Window& window();
    RootViewHandler_Common* rootViewHandler() const { return rootViewHandler_.get(); }
    fnd::Value& savedDictionary() { return savedDictionary_; }
    bool secureAreaActive() const { return secureAreaActive_; }
    void setSecureAreaActive(bool on) { secureAreaActive_ = on; }

    // ---- Lock state, as tests read it ----
    const std::shared_ptr<ui::View>& passwordCheckView() const { return passwordCheckView_; }
    const std::shared_ptr<PwVC>& pwvc() const { return pwvc_; }
    const std::shared_ptr<ui::TextField>& passwordField() const { return passwordField_; }
    const std::shared_ptr<ui::Label>& statusLabel() const { return statusLabel_; }
    std::uint32_t lastActivityTime() const { return lastActivityTime_; }
    bool becameActive() const { return becameActive_; }

private:
    void wireSeams();
    static void unwireSeams();
    void applyDebugFlag();
    void configureRatingPrompt();
    void scheduleBackgroundTasks();
    void scheduleOnce(double seconds, std::function<void(fnd::Timer&)> action);
    void releaseLockView();
    static std::int64_t localNowSeconds();

    std::unique_ptr<RootViewHandler_Common> rootViewHandler_;
    std::shared_ptr<ui::View> passwordCheckView_;
    std::shared_ptr<PwVC> pwvc_;
    // Shown in place of the frame while the ledger cannot be opened.
    std::shared_ptr<ui::ViewController> unopenedLedgerScreen_;
    std::shared_ptr<ui::TextField> passwordField_;
    std::shared_ptr<ui::Label> statusLabel_;
    std::uint32_t lastActivityTime_ = 0;
    bool becameActive_ = false;
    fnd::Value savedDictionary_;
    bool secureAreaActive_ = false;
    bool justAuthenticated_ = false;
    bool seamsWired_ = false;
    std::vector<fnd::TimerRef> timers_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
