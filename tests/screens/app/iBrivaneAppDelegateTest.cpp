/*
 * Launches the whole application through its delegate and checks the lock screen, the frame for
 * each device, the alerts, the reminders and the daily tasks. A test first writes settings and
 * rows to the ledger, then calls launch(), because the launch reads them. Time is a manual clock
 * that starts at noon on 2026-12-13: d.advance() moves it and runs what falls due, while d.drain()
 * only lets queued work finish. Tests that go through several launches in a loop call TearDown()
 * and SetUp() themselves, so that each case gets a fresh application and ledger.
 */
#include <gtest/gtest.h>
#include <sqlcipher/sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/core/db.h"
#include "Classes/ledger/exchange/MyHTTPConnection.h"
#include "Classes/ledger/sync/DbSync.h"
#include "Classes/ledger/sync/WriteRules.h"
#include "Classes/screens/app/Suicide.h"
#include "Classes/screens/entry/BillReminderOptions.h"
#include "Classes/screens/entry/BillsViewController.h"
#include "Classes/screens/home/HomeViewController3.h"
#include "Classes/screens/home/HomeViewController9.h"
#include "Classes/screens/home/PwVC.h"
#include "Classes/screens/home/RootViewHandler_iPad.h"
#include "Classes/screens/home/RootViewHandler_iPhone.h"
#include "Platform/foundation/Clock.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Format.h"
#include "Platform/services/Biometrics.h"
#include "Platform/services/HostedServices.h"
#include "Platform/services/RatingPrompt.h"
#include "Platform/services/Reachability.h"
#include "Platform/ui/ActivityIndicatorView.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/ImageView.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/Window.h"
#include "support/AppDelegateTestSupport.h"
#include "support/CatalogueStandIn.h"
#include "support/LoopbackHttpServer.h"

namespace {

using testenv::AppDelegateTest;

// Helpers for the password lock. The second argument of setLock() is the grace period in seconds:
// the time the app may spend in the background after an unlock by password before it asks again.
class LockTest : public AppDelegateTest {
protected:
    // Sends the keys one by one through insertText(), as the keyboard does, because the password
    // is compared on a keystroke. Text placed with setText() does not unlock.
    void typeKeys(const std::string& keys) {
        for (char c : keys) ASSERT_TRUE(delegate->passwordField()->insertText(std::string(1, c)));
    }
    // The keystroke only queues the unlock for the next turn of the run loop, so the drain has to
    // come before the frame is looked for. The keys are added to what the field already holds, so
    // it must be empty.
    void unlockWith(const std::string& password) {
        typeKeys(password);
        d.drain();
        ASSERT_TRUE(frameShown());
    }
    // The clock moves between the two calls, so the whole time counts as time in the background.
    // The drain lets work queued by the activation finish before the caller looks at the screen.
    void awayFor(double seconds) {
        d.enterBackground();
        d.advance(seconds);
        d.becomeActive();
        d.drain();
    }
};

// The grace period of 120 seconds does not help a fresh launch, since there has been no unlock to
// count from. becameActive() stays false until the password is given, although the application
// itself is active.
TEST_F(LockTest, LaunchWithTheLockOnShowsTheLockScreenWithTheFieldFocused) {
    setLock("1234", 120);
    launch();
    EXPECT_TRUE(lockShown());
    EXPECT_FALSE(delegate->becameActive());
    EXPECT_TRUE(delegate->passwordField()->isEditing());
    EXPECT_TRUE(delegate->passwordField()->isSecureTextEntry());
    EXPECT_TRUE(d.exists("Forgot Password"));
    // The frame is built behind the lock.
    EXPECT_NE(delegate->rootViewHandler()->getRootViewController(), nullptr);
}

// Without setLock() no lock controller is built, and the launch itself counts as becoming active.
TEST_F(LockTest, LaunchWithTheLockOffShowsTheFrame) {
    launch();
    EXPECT_TRUE(frameShown());
    EXPECT_EQ(delegate->pwvc(), nullptr);
    EXPECT_TRUE(delegate->becameActive());
}

TEST_F(LockTest, TypingUnlocksOnTheKeystrokeThatCompletesThePassword) {
    setLock("1234", 120);
    launch();
    typeKeys("123");
    // The drain gives an unlock queued by mistake the chance to happen. Without it the lock would
    // still be showing in either case and the check would prove nothing.
    d.drain();
    EXPECT_TRUE(lockShown());
    typeKeys("4");
    EXPECT_TRUE(lockShown()) << "the unlock waits for the next turn of the run loop";
    d.drain();
    EXPECT_TRUE(frameShown());
    EXPECT_TRUE(delegate->becameActive());
    // Opening the app also lets go of the lock view and its controller and takes the focus from
    // the field, so no keyboard is left over the frame.
    EXPECT_EQ(delegate->passwordCheckView(), nullptr);
    EXPECT_EQ(delegate->pwvc(), nullptr);
    EXPECT_EQ(app().firstResponder(), nullptr);
}

TEST_F(LockTest, WrongKeysAndDeletionsNeverUnlock) {
    setLock("ab", 120);
    launch();
    typeKeys("x");
    d.drain();
    EXPECT_TRUE(lockShown());
    // A deletion that leaves exactly the password is no keystroke completing it.
    delegate->passwordField()->setText("abc");
    // The text goes from "abc" to "ab", which equals the password. Only an inserted character may
    // trigger the comparison, so the lock has to stay.
    ASSERT_TRUE(delegate->passwordField()->deleteBackward());
    EXPECT_EQ(delegate->passwordField()->text(), "ab");
    d.drain();
    EXPECT_TRUE(lockShown());
}

// Return on a typed password that is not the one set says so beside the field, empties it and
// keeps the keyboard for the next try; on an empty field it only dismisses the keyboard.
TEST_F(LockTest, AWrongPasswordIsRefusedWithWords) {
    setLock("1234", 120);
    launch();
    typeKeys("12");
    delegate->passwordField()->pressReturn();
    d.drain();
    EXPECT_TRUE(lockShown());
    EXPECT_EQ(delegate->passwordField()->text(), "");
    EXPECT_EQ(delegate->passwordField()->notice(), "Wrong password. Try again.");
    EXPECT_TRUE(delegate->passwordField()->isEditing());
    typeKeys("5");
    EXPECT_EQ(delegate->passwordField()->notice(), "") << "gone with the next key";
    // Removes the "5" so that Return meets an empty field, the case that closes the keyboard
    // without a notice.
    delegate->passwordField()->setText({});
    delegate->passwordField()->pressReturn();
    EXPECT_FALSE(delegate->passwordField()->isEditing());
    // Neither the refusal nor the dismissed keyboard stands in the way of a later correct entry.
    unlockWith("1234");
}

TEST_F(LockTest, GracePeriodAfterAnUnlockByPassword) {
    struct Case {
        const char* name;
        double away;
        bool locked;
    };
    // With a grace period of 120 seconds, 100 seconds away leaves the app open and 200 seconds
    // away locks it.
    const Case cases[] = {{"back within the grace period", 100, false}, {"back after it", 200, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setLock("1234", 120);
        launch();
        unlockWith("1234");
        awayFor(c.away);
        EXPECT_EQ(lockShown(), c.locked);
        EXPECT_EQ(frameShown(), !c.locked);
        // Ends this launch and prepares the next one, since a case must not inherit the unlock of
        // the one before. The last SetUp() is matched by the TearDown() that GoogleTest calls
        // after the test.
        TearDown();
        SetUp();
    }
}

TEST_F(LockTest, EnteringTheBackgroundRemovesTheScreenAndRecordsTimeOnlyWhileUnlocked) {
    setLock("1234", 120);
    launch();
    d.enterBackground();
    // The window is left without a root controller while the app is in the background, so none of
    // its screens stays in the window. Becoming active puts the lock or the frame back.
    EXPECT_EQ(window().rootViewController(), nullptr);
    // If the time were recorded while locked, leaving and coming back within the grace period
    // would open the app without a password.
    EXPECT_EQ(delegate->lastActivityTime(), 0u) << "a locked app records no time";
    d.becomeActive();
    unlockWith("1234");
    d.enterBackground();
    EXPECT_NE(delegate->lastActivityTime(), 0u);
}

TEST_F(LockTest, ALockShownAgainStartsWithAnEmptyField) {
    // With a grace period of 0 any time away locks the app, so 5 seconds are enough here.
    setLock("1234", 0);
    launch();
    unlockWith("1234");
    awayFor(5);
    ASSERT_TRUE(lockShown());
    typeKeys("12");
    awayFor(5);
    ASSERT_TRUE(lockShown());
    EXPECT_EQ(delegate->passwordField()->text(), "");
    // Works only because the field was emptied: a leftover "12" would make the text "121234", and
    // the password would never match.
    unlockWith("1234");
}

TEST_F(LockTest, TheLockPanelLayoutByDeviceKind) {
    struct Case {
        ui::DeviceKind kind;
        // With y0 at 48 the field is at 88, the icon at 133, the button at 205 and the status
        // label at 234. On the tablet each is 50 lower. The panel itself is 320 by 480 on both.
        double y0;  // the title's y; the other elements follow at fixed distances
    };
    for (const Case& c : {Case{ui::DeviceKind::Phone, 48}, Case{ui::DeviceKind::Tablet, 98}}) {
        SCOPED_TRACE(ui::Device::kindName(c.kind));
        setLock("1234", 120);
        launch(c.kind);
        const auto& panel = delegate->pwvc()->pView();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->frame().width, 320);
        EXPECT_EQ(panel->frame().height, 480);
        // The elements are found by their place among the subviews, so the order in which the
        // panel adds them is part of what is checked. Each is centred on x 160, the middle of the
        // panel: the title, for one, runs from 70 to 250.
        const auto& views = panel->subviews();
        ASSERT_EQ(views.size(), 5u);

        auto* title = dynamic_cast<ui::Label*>(views[0].get());
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->frame(), (ui::Rect{70, c.y0, 180, 27}));
        EXPECT_EQ(title->text(), "Brivane");
        EXPECT_EQ(title->font(), ui::Font::system(20));

        auto* field = dynamic_cast<ui::TextField*>(views[1].get());
        ASSERT_EQ(field, delegate->passwordField().get());
        EXPECT_EQ(field->frame(), (ui::Rect{111, c.y0 + 40, 98, 31}));
        EXPECT_EQ(field->placeholder(), "Password");
        EXPECT_TRUE(field->clearsOnBeginEditing());
        EXPECT_EQ(field->font(), ui::Font::system(14));

        auto* icon = dynamic_cast<ui::ImageView*>(views[2].get());
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->frame(), (ui::Rect{130, c.y0 + 85, 60, 60}));
        EXPECT_EQ(icon->image().name, "Icon60.png");
        EXPECT_EQ(icon->tintColor(), ui::Color::rgb(255, 58, 48));

        auto* forgot = dynamic_cast<ui::Button*>(views[3].get());
        ASSERT_NE(forgot, nullptr);
        EXPECT_EQ(forgot->frame(), (ui::Rect{75, c.y0 + 157, 170, 31}));
        EXPECT_EQ(forgot->titleForState(ui::ControlState::Normal), "Forgot Password");
        EXPECT_EQ(forgot->titleColorForState(ui::ControlState::Normal), ui::Color::rgb(52, 170, 220));
        EXPECT_EQ(forgot->font(), ui::Font::system(16));

        auto* status = dynamic_cast<ui::Label*>(views[4].get());
        ASSERT_EQ(status, delegate->statusLabel().get());
        EXPECT_EQ(status->frame(), (ui::Rect{35, c.y0 + 186, 250, 30}));
        EXPECT_EQ(status->numberOfLines(), 2);
        EXPECT_EQ(status->text(), "");
        TearDown();
        SetUp();
    }
}

TEST_F(LockTest, LockSwitchedOffWhileALockViewExistsOpensTheAppAndReleasesIt) {
    setLock("1234", 120);
    launch();
    ASSERT_NE(delegate->passwordCheckView(), nullptr);
    auto* tablet = dynamic_cast<RootViewHandler_iPad*>(delegate->rootViewHandler());
    ASSERT_NE(tablet, nullptr);
    // Gives the tablet's frame handler its own reference to the lock view. Opening the app has to
    // clear this one as well as the delegate's, or the view would live on behind the frame.
    tablet->setPasswordCheckView(delegate->passwordCheckView());
    d.enterBackground();
    // The setting changes while the app is in the background, so the activation has to read it
    // again and not rely on what the launch saw.
    exec("UPDATE Settings SET passwordOnOff = 0;");
    d.becomeActive();
    d.drain();
    EXPECT_TRUE(frameShown());
    EXPECT_EQ(delegate->passwordCheckView(), nullptr);
    EXPECT_EQ(tablet->passwordCheckView(), nullptr);
    EXPECT_TRUE(delegate->becameActive());
}

TEST_F(LockTest, BiometricSuccessOpensTheAppAndTheActivationAfterTheSheetDoesNothing) {
    // The first flag makes biometrics available, the second is the answer they give. The launch
    // asks at once, so both have to be set before it.
    svc::Biometrics::setAvailableForTesting(true, true);
    setLock("1234", 120);
    launch();
    EXPECT_EQ(svc::Biometrics::lastReason(), "Authentication is needed to access Brivane");
    EXPECT_TRUE(frameShown());
    EXPECT_NE(delegate->passwordCheckView(), nullptr) << "the lock view built at launch stays";
    EXPECT_FALSE(delegate->becameActive());
    // The sheet's own activation.
    delegate->applicationDidBecomeActive(app());
    EXPECT_TRUE(frameShown());
    // Unlocked by biometrics only: no time is recorded, so every return asks again.
    svc::Biometrics::setAvailableForTesting(true, false);
    delegate->applicationDidEnterBackground(app());
    EXPECT_EQ(delegate->lastActivityTime(), 0u);
    delegate->applicationDidBecomeActive(app());
    d.drain();
    EXPECT_TRUE(lockShown()) << "a refused authentication shows the lock screen";
}

TEST_F(LockTest, BiometricErrorFallsBackToTheLockScreen) {
    // The third argument is an error text, so this is a failure of the service rather than a
    // refusal by the user. The password still has to work after it.
    svc::Biometrics::setAvailableForTesting(true, false, "no enrolled fingers");
    setLock("1234", 120);
    launch();
    EXPECT_TRUE(lockShown());
    unlockWith("1234");
}

TEST_F(AppDelegateTest, TheFrameMatchesTheDeviceKind) {
    struct Case {
        ui::DeviceKind kind;
        bool tablet;
    };
    // A large phone gets the same frame as a phone; only the tablet has one of its own. Testing
    // for both handler classes shows that exactly one of them is in use.
    for (const Case& c : {Case{ui::DeviceKind::Phone, false}, Case{ui::DeviceKind::LargePhone, false},
                          Case{ui::DeviceKind::Tablet, true}}) {
        SCOPED_TRACE(ui::Device::kindName(c.kind));
        launch(c.kind);
        EXPECT_EQ(dynamic_cast<RootViewHandler_iPad*>(delegate->rootViewHandler()) != nullptr, c.tablet);
        EXPECT_EQ(dynamic_cast<RootViewHandler_iPhone*>(delegate->rootViewHandler()) != nullptr, !c.tablet);
        EXPECT_TRUE(frameShown());
        TearDown();
        SetUp();
    }
}

TEST_F(AppDelegateTest, EnteringTheBackgroundLeavesTheSecureArea) {
    launch(ui::DeviceKind::Tablet);
    auto& frame = *static_cast<RootViewHandler_iPad*>(delegate->rootViewHandler());
    auto detail = frame.detailController();
    // Stands for a screen opened inside the secure area. Entering the background must pop it, so
    // that the detail screen is on top again, and clear the flag with it.
    frame.rightNavigationController()->pushViewController(std::make_shared<ui::ViewController>(), false);
    delegate->setSecureAreaActive(true);
    d.enterBackground();
    EXPECT_EQ(frame.rightNavigationController()->topViewController(), detail);
    EXPECT_FALSE(delegate->secureAreaActive());
    EXPECT_EQ(window().rootViewController(), nullptr);
    d.becomeActive();
    EXPECT_TRUE(frameShown());
}

TEST_F(AppDelegateTest, LaunchSetsTheDefaultStatusBarStyleUnlessTheColoursChange) {
    for (bool colourChange : {false, true}) {
        SCOPED_TRACE(colourChange);
        BVAppSettings::setColorChange(colourChange);
        // Starts from the light style, so that a launch which leaves the style alone can be told
        // from one which sets the default.
        app().setStatusBarStyle(ui::StatusBarStyle::LightContent);
        launch();
        EXPECT_EQ(app().statusBarStyle(),
                  colourChange ? ui::StatusBarStyle::LightContent : ui::StatusBarStyle::Default);
        // Put back before the fixture is rebuilt, so that no later test starts with the colour
        // change on.
        BVAppSettings::setColorChange(false);
        TearDown();
        SetUp();
    }
}

TEST_F(AppDelegateTest, UpdateSectionReachesTheHomeScreenUnchanged) {
    // The phone home screen keeps its chart for a change of bills (2) alone and redraws everything
    // at once for a full refresh (0).
    launch(ui::DeviceKind::Phone);
    auto& phoneHome = *static_cast<RootViewHandler_iPhone*>(delegate->rootViewHandler())->hVC();
    // The charts start out fresh, so a change to false below can only come from the section that
    // was sent.
    ASSERT_TRUE(phoneHome.chartsFresh());
    delegate->updateSection(HomeSectionBills);
    EXPECT_TRUE(phoneHome.chartsFresh());
    delegate->updateSection(HomeSectionIncome);
    EXPECT_FALSE(phoneHome.chartsFresh());
    delegate->updateSection(HomeSectionAll);
    EXPECT_TRUE(phoneHome.chartsFresh());
    // The write layer reaches it through the shared application's delegate.
    WriteRules::refreshHome({HomeSectionBills});
    EXPECT_TRUE(phoneHome.chartsFresh());
    WriteRules::refreshHome({HomeSectionExpenses});
    EXPECT_FALSE(phoneHome.chartsFresh());
    TearDown();
    SetUp();

    // Every change redraws the detail screen its last row opened, once for all the changes of one
    // turn of the run loop. A stand-in in place of the bills screen counts the refreshes it is sent.
    testenv::CatalogueStandIn bills("BillsViewController", [] { return std::make_shared<BillsViewController>(); });
    launch(ui::DeviceKind::Tablet);
    auto& tabletHome = *static_cast<RootViewHandler_iPad*>(delegate->rootViewHandler())->hVC3();
    ASSERT_TRUE(d.tap("Bills"));
    auto* detail = dynamic_cast<testenv::StandInScreen*>(tabletHome.curViewController().get());
    ASSERT_NE(detail, nullptr);
    // Three changes arrive in one turn, two from the write layer and one from the delegate. They
    // are gathered into a single redraw, so the count goes from 0 to 1 and not to 3.
    WriteRules::refreshHome({HomeSectionAccounts, HomeSectionExpenses});
    delegate->updateSection(HomeSectionGroup);
    EXPECT_EQ(detail->updateViewCalls(), 0) << "redrawn after the turn";
    // Advancing by 0 leaves the clock where it is and runs what is already due, here the queued
    // redraw.
    d.advance(0);
    EXPECT_EQ(detail->updateViewCalls(), 1);
    WriteRules::refreshHome({HomeSectionAll});
    d.advance(0);
    EXPECT_EQ(detail->updateViewCalls(), 2);
}

TEST_F(AppDelegateTest, LaunchConfiguresTheServicesAndTheTint) {
    // Both services keep their state outside the application object. Without the resets the uses
    // of earlier launches would be added to the 2 expected below.
    svc::RatingPrompt::resetForTesting();
    svc::HostedServices::resetForTesting();
    launch();
    const auto& rating = svc::RatingPrompt::config();
    EXPECT_EQ(rating.daysUntilPrompt, 21.0);
    EXPECT_EQ(rating.usesUntilPrompt, 50);
    EXPECT_EQ(rating.significantEventsUntilPrompt, -1);
    EXPECT_EQ(rating.timeBeforeReminding, 21.0);
    EXPECT_EQ(svc::RatingPrompt::uses(), 2) << "the launch and the first activation";
    EXPECT_TRUE(svc::HostedServices::isChangeSignalConfigured());
    EXPECT_FALSE(svc::HostedServices::isCloudStorageAvailable()) << "no app key is configured";
    EXPECT_EQ(window().tintColor(), ui::Color::rgb(52, 170, 220));
    EXPECT_TRUE(window().isKeyWindow());
}

TEST_F(AppDelegateTest, TheLedgerAlertsOfAFirstStartAppearOnTheScreen) {
    struct Case {
        ui::DeviceKind kind;
        bool welcome;
    };
    for (const Case& c : {Case{ui::DeviceKind::Tablet, true}, Case{ui::DeviceKind::Phone, false}}) {
        SCOPED_TRACE(ui::Device::kindName(c.kind));
        // SetUp() has already made a ledger. The work it queued and its files have to go, or the
        // launch would find a ledger and not count as a first start.
        fnd::RunLoop::main().reset();
        clearDocuments();  // the launch itself creates the ledger
        launch(c.kind);
        d.advance(1);
        // The welcome belongs to the tablet alone; on the phone a first start brings no alert
        // within the same second.
        EXPECT_EQ(d.alert() != nullptr, c.welcome);
        if (c.welcome) {
            EXPECT_EQ(d.alert()->title(), "Welcome to Brivane!");
            EXPECT_TRUE(d.pressAlertButton("OK"));
        }
        TearDown();
        SetUp();
    }
}

// A ledger made by a newer version: the screens never pretend an empty ledger is open. What can be
// done is said in place of them, and Full Reset keeps the file beside the new ledger, named before
// and after.
TEST_F(AppDelegateTest, ALedgerThatCannotBeOpenedIsSaidInPlaceOfTheScreensAndFullResetKeepsIt) {
    for (const ui::DeviceKind kind : {ui::DeviceKind::Phone, ui::DeviceKind::Tablet}) {
        SCOPED_TRACE(ui::Device::kindName(kind));
        fnd::RunLoop::main().reset();
        clearDocuments();
        const std::string ledger = db::databasePath();
        sqlite3* handle = nullptr;
        // The ledger is written with plain SQLite at the path the app will open, before the
        // launch. Its user_version of 99 is what marks it as made by a newer version.
        ASSERT_EQ(sqlite3_open(ledger.c_str(), &handle), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(handle,
                               "CREATE TABLE Settings (currency TEXT); INSERT INTO Settings VALUES ('EUR');"
                               "PRAGMA user_version = 99;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(handle);
        // The content is kept from before the launch, so the comparison at the end covers both the
        // failed opening and the reset.
        const auto bytes = fnd::Files::read(ledger);

        launch(kind);
        d.advance(2);
        while (d.alert() && d.alert()->title() == "Couldn't open the ledger") ASSERT_TRUE(d.pressAlertButton("OK"));
        EXPECT_FALSE(frameShown());
        EXPECT_EQ(d.title(), "Couldn't open the ledger");
        const std::string kept = "brivane-unopened-2026-12-13.db";  // the test clock's day
        // The four parts have to stand together in one text: the cause with its version number,
        // the two ways out and the name under which the file will be kept. Spread over several
        // labels they would not count.
        bool toldWhatToDo = false;
        for (const std::string& text : d.visibleTexts())
            toldWhatToDo |=
                text.find("made by a newer version of Brivane (database version 99)") != std::string::npos &&
                text.find("update Brivane") != std::string::npos &&
                text.find("restore a backup") != std::string::npos && text.find(kept) != std::string::npos;
        EXPECT_TRUE(toldWhatToDo) << testing::PrintToString(d.visibleTexts());
        // Entries of the normal frame must be absent, since using one would write to a ledger that
        // is not open.
        for (const char* working : {"Add Expense", "Settings", "Accounts"}) EXPECT_FALSE(d.exists(working)) << working;

        // A backup can be restored from here: the Wi-Fi transfer opens, and Back returns.
        ASSERT_TRUE(d.tap("Backup/Restore"));
        d.drain();
        EXPECT_EQ(d.title(), "Backup/Restore");
        ASSERT_TRUE(d.back());
        d.drain();
        EXPECT_EQ(d.title(), "Couldn't open the ledger");

        ASSERT_TRUE(d.tap("Full Reset"));
        // The question before the reset already names the file, so the user learns where the old
        // ledger goes before agreeing.
        ASSERT_NE(d.alert(), nullptr);
        EXPECT_NE(d.alert()->message().find(kept), std::string::npos) << d.alert()->message();
        ASSERT_TRUE(d.pressAlertButton("Yes"));
        ASSERT_NE(d.alert(), nullptr);
        EXPECT_EQ(d.alert()->title(), "Brivane fully reset!");
        EXPECT_NE(d.alert()->message().find(kept), std::string::npos) << d.alert()->message();
        // Straight after the reset nothing is left at the usual path. The old ledger is found
        // under its dated name, byte for byte as it was.
        EXPECT_FALSE(fnd::Files::exists(ledger));
        const std::string keptPath = fnd::Files::documentsPath(kept);
        EXPECT_EQ(fnd::Files::read(keptPath), bytes);
        struct stat mode {};
        ASSERT_EQ(::stat(keptPath.c_str(), &mode), 0);
        // The kept file holds a whole ledger, so it is readable and writable by its owner and
        // closed to group and others.
        EXPECT_EQ(mode.st_mode & 0777, 0600u);
        TearDown();
        SetUp();
    }
}

TEST_F(AppDelegateTest, TheDeviceIsIdentifiedThroughAnAlertOnTheScreen) {
    launch();
    // Two active devices are on record and the local identifier file is removed below, so the app
    // cannot tell which of them it is running on and has to ask.
    exec("DELETE FROM DeviceInfo;");
    exec(
        "INSERT INTO DeviceInfo(deviceId, deviceName, isActive) VALUES('ID-A', 'Phone', 'Y'), ('ID-B', 'Tablet', "
        "'Y');");
    fnd::Files::remove(fnd::Files::documentsPath("Device.uuid"));
    DbSync::updateDeviceIdIfNeeded();
    ASSERT_NE(d.alert(), nullptr);
    EXPECT_EQ(d.alert()->title(), "Please identify this device");
    ASSERT_TRUE(d.pressAlertButton("Tablet"));
    // The answer must have been stored for this check to pass. The alert that confirms the name
    // comes up after the question has been answered.
    EXPECT_TRUE(DbSync::checkDeviceID());
    ASSERT_NE(d.alert(), nullptr);
    EXPECT_EQ(d.alert()->title(), "Device Name set to Tablet");
}

TEST_F(AppDelegateTest, ALargeVerboseLogSwitchesTheDebugFlagOff) {
    exec("UPDATE Settings SET debugFlag = 1;");
    launch();
    EXPECT_EQ(BVAppSettings::getDebugFlag(), 1) << "without verbose.log nothing changes";
    TearDown();
    SetUp();

    // The rebuilt fixture brings a new ledger, so the flag is set again. The log must exist before
    // the launch, which is when its size is looked at; 1048576 bytes is exactly 1 MiB.
    exec("UPDATE Settings SET debugFlag = 1;");
    ASSERT_TRUE(fnd::Files::writeAtomically(fnd::Files::documentsPath("verbose.log"), std::string(1048576, 'x')));
    launch();
    EXPECT_EQ(BVAppSettings::getDebugFlag(), 0);
}

TEST_F(AppDelegateTest, TheRestartPromptEndsTheProcessThroughItsOkButton) {
    launch();
    int ended = 0;
    // Replaces the real end of the process with a counter, as the OK button would otherwise end
    // the test program too.
    Suicide::setTerminator([&] { ++ended; });
    Suicide::commit("Brivane restored!");
    ASSERT_NE(d.alert(), nullptr);
    EXPECT_EQ(d.alert()->title(), "Brivane restored!");
    EXPECT_EQ(d.alert()->message(), "Brivane needs to be restarted before proceeding. Press OK to restart the app.");
    // Showing the prompt is not yet a request to restart; the flag is set by the OK button.
    EXPECT_FALSE(Suicide::restartRequested());
    ASSERT_TRUE(d.pressAlertButton("OK"));
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(Suicide::restartRequested());
}

TEST_F(AppDelegateTest, ShowAlertWithTitleHasOnlyOk) {
    launch();
    delegate->showAlertWithTitle("Bills Due", "Rent");
    ASSERT_NE(d.alert(), nullptr);
    EXPECT_EQ(d.alert()->numberOfButtons(), 1);
    EXPECT_EQ(d.alert()->buttonTitleAtIndex(0), "OK");
}

TEST_F(AppDelegateTest, TheLedgersIndicatorAndUploadModeReachTheScreens) {
    launch();
    auto tall = std::make_shared<ui::View>(ui::Rect{0, 0, 320, 480});
    Utilities::showLoadingIndicatorLabel("Loading..", *tall);
    Utilities::showLoadingIndicatorLabel("Loading..", *tall);
    ASSERT_EQ(tall->subviews().size(), 1u) << "one indicator at a time";
    auto* spinner = dynamic_cast<ui::ActivityIndicatorView*>(tall->subviews()[0].get());
    ASSERT_TRUE(spinner);
    EXPECT_TRUE(spinner->isAnimating());
    // The indicator is centred across the view, while its y depends on the height: 340 in a view
    // 480 tall and 60 in one 340 tall.
    EXPECT_EQ(spinner->frame().x, (320 - spinner->frame().width) * 0.5);
    EXPECT_EQ(spinner->frame().y, 340);
    Utilities::hideLoadingIndicators();
    EXPECT_TRUE(tall->subviews().empty());
    // Hiding with nothing on the screen must do nothing, as callers may hide more often than they
    // show.
    Utilities::hideLoadingIndicators();

    auto shortView = std::make_shared<ui::View>(ui::Rect{0, 0, 320, 340});
    Utilities::showLoadingIndicatorLabel("", *shortView);
    ASSERT_EQ(shortView->subviews().size(), 1u);
    EXPECT_EQ(shortView->subviews()[0]->frame().y, 60);
    Utilities::hideLoadingIndicators();

    // A server still running could hold another mode, so it is stopped before the start. The start
    // for OFX has to allow posts and set post type 2, and the stop at the end leaves no server
    // running for the next test.
    Utilities::stopHTTPServer();
    Utilities::startHTTPServerWithPostForOFX();
    EXPECT_TRUE(MyHTTPConnection::isPostAllowed());
    EXPECT_EQ(MyHTTPConnection::postType(), 2);
    Utilities::stopHTTPServer();
}

TEST_F(AppDelegateTest, TheBillsDueAlertCountsOverdueAndDueSoonBills) {
    launch();
    exec("INSERT INTO Payee(key, name) VALUES(1, 'Power');");
    struct Case {
        const char* name;
        std::vector<const char*> dueDates;
        const char* message;  // nullptr: no alert
    };
    // Today is 2026-12-13. A bill from 30 November lies in an earlier month and is not counted as
    // overdue, and one on the 21st, 8 days ahead, is not yet due soon. In the last case the 1st
    // and the 12th are overdue, and the 19th, 6 days ahead, is due soon.
    const Case cases[] = {
        {"nothing due", {"2026-11-30", "2026-12-21"}, nullptr},
        {"overdue this month", {"2026-12-01"}, "1 bills overdue."},
        {"due today and tomorrow", {"2026-12-13", "2026-12-14"}, "2 bills due soon."},
        {"both", {"2026-12-01", "2026-12-12", "2026-12-19"}, "2 bills overdue.\n1 bills due soon."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM Bill;");
        for (const char* due : c.dueDates)
            exec(fnd::format("INSERT INTO Bill(payeeKey, dueDate, amount, paid) VALUES(1, '%@', 5, 'N');", due));
        delegate->doBillRemindersLocal();
        // A case that expects no alert has to end here, since there is no title or button to look
        // at.
        ASSERT_EQ(d.alert() != nullptr, c.message != nullptr);
        if (!c.message) continue;
        EXPECT_EQ(d.alert()->title(), "Bills Due");
        EXPECT_EQ(d.alert()->message(), c.message);
        ASSERT_TRUE(d.pressAlertButton("OK"));
    }
}

TEST_F(AppDelegateTest, TheRecurringEntriesAlertShowsOnlyWhileEntriesWaitOnOtherDevices) {
    launch();
    delegate->doRecurringEntryRemindersLocal();
    EXPECT_EQ(d.alert(), nullptr);
    // The entry was due on 1 December and generateNow is 'N', so this device does not generate it
    // and can only point to the others.
    exec("INSERT INTO RecurringIncome (name, nextGenDate, generateNow) VALUES ('Rent', '2026-12-01', 'N');");
    delegate->doRecurringEntryRemindersLocal();
    ASSERT_NE(d.alert(), nullptr);
    EXPECT_EQ(d.alert()->title(), "Recurring Entries");
    // Searching backwards from position 0 gives 0 only if the message begins with this sentence;
    // what follows it is left open.
    EXPECT_EQ(d.alert()->message().rfind("Recurring entries are waiting for generation on your other devices.", 0), 0u);
    ASSERT_TRUE(d.pressAlertButton("OK"));
}

TEST_F(AppDelegateTest, BillRemindersReachTheApplicationsBadgeAndNotifications) {
    launch();
    // With billNotifyHour at 2 the notifications come at 08:00, so the setting is a choice from a
    // list and not the hour itself.
    exec("UPDATE Settings SET showBillReminders = 'Y', showBillBadge = 'Y', billNotifyHour = 2;");
    exec("INSERT INTO Payee(key, name) VALUES(1, 'Power');");
    exec("INSERT INTO Bill(payeeKey, dueDate, amount, paid, billType) VALUES(1, '2026-12-14', 40, 'N', 0);");
    BillReminderOptions::doBillReminders();
    EXPECT_EQ(app().applicationIconBadgeNumber(), 1);
    const auto scheduled = app().scheduledLocalNotifications();
    ASSERT_EQ(scheduled.size(), 14u) << "from tomorrow: today's 08:00 has passed";
    EXPECT_EQ(scheduled[0].fireDate, testenv::localTime(2026, 12, 14, 8));
    EXPECT_EQ(scheduled[0].alertAction, "View Details");
    EXPECT_EQ(scheduled[0].soundName, "default");
    EXPECT_EQ(scheduled[0].applicationIconBadgeNumber, 1);

    // The first one falls due while the app is active: the delegate shows its "Bills Due" alert.
    d.advance(testenv::localTime(2026, 12, 14, 8) - testenv::localTime(2026, 12, 13, 12));
    ASSERT_NE(d.alert(), nullptr);
    EXPECT_EQ(d.alert()->title(), "Bills Due");
    EXPECT_EQ(d.alert()->message(), "1 bills due soon.");

    exec("UPDATE Settings SET showBillReminders = 'N', showBillBadge = 'N';");
    // Running the reminders again with both settings off has to take back what the first run left:
    // the badge number and the notifications still scheduled.
    BillReminderOptions::doBillReminders();
    EXPECT_EQ(app().applicationIconBadgeNumber(), 0);
    EXPECT_TRUE(app().scheduledLocalNotifications().empty());
}

// ---- Daily tasks, the significant time change and the password mail ----

class DailyTaskTest : public AppDelegateTest {
protected:
    // Gives the device a stored identifier. Without one the daily tasks run at every activation
    // and lastRun is not written, so the tests of once a day could not hold.
    void SetUp() override {
        AppDelegateTest::SetUp();
        ASSERT_TRUE(DbSync::setDeviceID(DbSync::getDeviceID()));
    }
    // An expense of no category: the daily clean-up removes it.
    static void addOrphan() {
        exec("INSERT INTO Expense (date, catKey, subCatKey, amount) VALUES ('2026-12-01', 999, 1, 5);");
    }
    static std::string orphans() { return value("SELECT count(*) FROM Expense WHERE catKey = 999;"); }
    // Cuts lastRun down to its day, since the tests compare days and not times. An empty lastRun
    // comes out as empty text.
    static std::string lastRunDay() { return value("SELECT date(lastRun) FROM Settings;"); }
    // Does not wait for the five seconds after an activation. A test can so look at what happens
    // at once, and then advance to reach the delayed run.
    void comeBackAfter(double seconds) {
        d.enterBackground();
        d.advance(seconds);
        d.becomeActive();
    }
};

TEST_F(DailyTaskTest, TheDailyTasksRunOncePerDayFiveSecondsAfterBecomingActive) {
    // Only about 12 hours have passed since this run, but it was on another calendar day. That is
    // what makes the tasks due, not a full 24 hours.
    exec("UPDATE Settings SET lastRun = '2026-12-12 23:59:00', showBillReminders = 'Y';");
    exec("INSERT INTO Payee (key, name) VALUES (1, 'Power');");
    exec("INSERT INTO Bill (payeeKey, dueDate, amount, paid) VALUES (1, '2026-12-01', 5, 'N');");
    addOrphan();
    launch();
    // The steps of 4.9 and 0.1 seconds close in on the delay from both sides: the orphan is still
    // there just before the fifth second and gone at it.
    d.advance(4.9);
    EXPECT_EQ(orphans(), "1");
    d.advance(0.1);
    EXPECT_EQ(orphans(), "0");
    EXPECT_EQ(lastRunDay(), "2026-12-13");
    ASSERT_NE(d.alert(), nullptr);
    EXPECT_EQ(d.alert()->title(), "Bills Due");
    ASSERT_TRUE(d.pressAlertButton("OK"));

    addOrphan();
    comeBackAfter(60);
    d.advance(5);
    EXPECT_EQ(orphans(), "1") << "not again the same day";
    EXPECT_EQ(d.alert(), nullptr);

    // Midnight passed in the background: its time change, delivered on becoming active, runs the
    // new day's tasks at once, and the activation's own run 5 seconds later finds them done.
    comeBackAfter(86400);
    // Read before the clock moves on, so this run can only come from the time change.
    EXPECT_EQ(lastRunDay(), "2026-12-14");
    EXPECT_EQ(orphans(), "0");
    ASSERT_NE(d.alert(), nullptr);
    ASSERT_TRUE(d.pressAlertButton("OK"));
    // A fresh orphan shows whether the tasks run a second time: the activation's own run finds the
    // day already done and leaves it.
    addOrphan();
    d.advance(5);
    EXPECT_EQ(orphans(), "1");
    EXPECT_EQ(d.alert(), nullptr);
}

// A process that stays up: each midnight starts the day's tasks, the clean-up, the generation, the
// exchange-rate refresh and the bill alert, once.
TEST_F(DailyTaskTest, EachMidnightRunsTheDaysTasksOnceWhileTheAppRuns) {
    // Counts the requests that reach a server on this machine. The environment variable below
    // points the rate service to it for the length of the test, so no outside service is asked.
    int rateRequests = 0;
    testenv::LoopbackHttpServer rates([&](const auto&) {
        ++rateRequests;
        return testenv::LoopbackHttpServer::json(R"([{"from":"EUR","rate":1.1}])");
    });
    const testenv::ScopedEnv service("BRIVANE_EXCHANGE_RATE_URL", rates.baseUrl());
    exec("UPDATE Settings SET lastRun = '2026-12-12 08:00:00', showBillReminders = 'Y';");
    exec(
        "INSERT INTO Account (name, accountType, balance, currency, deleteOK) VALUES ('Livret', 'Savings', 0, "
        "'EUR', 'Y');");
    exec("INSERT INTO Payee (key, name) VALUES (1, 'Power');");
    // Due on the 16th, the bill is due soon on the 13th, 14th and 15th alike, so each day's tasks
    // have a reason to show the alert.
    exec("INSERT INTO Bill (payeeKey, dueDate, amount, paid) VALUES (1, '2026-12-16', 5, 'N');");
    launch();
    d.advance(5);
    EXPECT_EQ(lastRunDay(), "2026-12-13");
    EXPECT_EQ(rateRequests, 1);
    ASSERT_NE(d.alert(), nullptr);
    ASSERT_TRUE(d.pressAlertButton("OK"));

    for (const char* day : {"2026-12-14", "2026-12-15"}) {
        SCOPED_TRACE(day);
        // To a second before the coming midnight (the day's 08:00 bill notification has shown its
        // alert meanwhile), then past it.
        const double midnight =
            testenv::localTime(std::stoi(std::string(day).substr(0, 4)), std::stoi(std::string(day).substr(5, 2)),
                               std::stoi(std::string(day).substr(8, 2)), 0, 0, 0);
        // Stops one second short of midnight, so the two seconds advanced below cross it and end
        // one second into the new day.
        d.advance(midnight - 1 - fnd::Clock::now());
        while (d.alert()) ASSERT_TRUE(d.pressAlertButton("OK"));
        addOrphan();
        // The count is taken just before midnight, so exactly one more request has to come from
        // this day's tasks.
        const int asked = rateRequests;
        d.advance(2);
        EXPECT_EQ(lastRunDay(), day);
        EXPECT_EQ(orphans(), "0");
        EXPECT_EQ(rateRequests, asked + 1);
        ASSERT_NE(d.alert(), nullptr);
        EXPECT_EQ(d.alert()->title(), "Bills Due");
        ASSERT_TRUE(d.pressAlertButton("OK"));
        addOrphan();
        d.advance(6 * 3600);  // before the bill notification of 08:00
        EXPECT_EQ(orphans(), "1") << "once a day";
        EXPECT_EQ(rateRequests, asked + 1);
        EXPECT_EQ(d.alert(), nullptr);
        exec("DELETE FROM Expense WHERE catKey = 999;");
    }
}

TEST_F(DailyTaskTest, ASignificantTimeChangeRunsOnlyTheGeneration) {
    // An empty lastRun is a state of its own: the activation does not treat it as a day gone by,
    // so neither the clean-up nor the stamp happens.
    exec("UPDATE Settings SET lastRun = '';");
    addOrphan();
    launch();
    d.advance(5);
    EXPECT_EQ(lastRunDay(), "") << "an empty lastRun waits for a generation";
    EXPECT_EQ(orphans(), "1");

    // The generation writes lastRun, which ends the waiting. The orphan stays because the clean-up
    // belongs to the daily tasks and not to the time change in this state.
    app().significantTimeChange();
    EXPECT_EQ(lastRunDay(), "2026-12-13");
    EXPECT_EQ(orphans(), "1") << "no clean-up";

    // From the next day on the daily tasks run.
    exec("UPDATE Settings SET lastRun = datetime(lastRun, '-1 day');");
    comeBackAfter(60);
    d.advance(5);
    EXPECT_EQ(orphans(), "0");
}

// The home figures belong to the day's month: past midnight into a new month, the running app's
// home screen shows the new month's income and bills, not those of the month before.
TEST_F(DailyTaskTest, PastMidnightIntoANewMonthTheHomeShowsTheNewMonthsFigures) {
    // One hour before the new year, set before the launch so that the home screen is first built
    // for December. lastRun is already on this day, so no daily run is due before midnight.
    fnd::Clock::setManual(testenv::localTime(2026, 12, 31, 23));
    exec("UPDATE Settings SET lastRun = '2026-12-31 08:00:00', monthlyCycleStart = 1;");
    exec(
        "INSERT INTO Income (name, date, amount) VALUES ('December', '2026-12-01', 1200), ('January', '2027-01-15', "
        "300);");
    exec("INSERT INTO Payee (key, name) VALUES (1, 'Power');");
    exec(
        "INSERT INTO Bill (payeeKey, dueDate, amount, paid, billType) VALUES (1, '2026-12-20', 40, 'N', 0), "
        "(1, '2027-01-20', 25, 'N', 0);");
    launch(ui::DeviceKind::Tablet);
    d.advance(5);
    EXPECT_TRUE(d.exists("$1,200.00"));
    EXPECT_TRUE(d.exists("$40.00"));
    // With the 5 seconds above this ends at 00:00:05 on 1 January. The income goes from 1,200 to
    // 300 and the bills from 40 to 25 without the app being left or restarted.
    d.advance(3600);
    EXPECT_TRUE(d.exists("January 2027"));
    EXPECT_TRUE(d.exists("$300.00"));
    EXPECT_TRUE(d.exists("$25.00"));
    EXPECT_FALSE(d.exists("$1,200.00"));
}

TEST_F(DailyTaskTest, WithoutADeviceIdentifierTheTasksRunAtEveryActivation) {
    ASSERT_TRUE(fnd::Files::remove(fnd::Files::documentsPath("Device.uuid")));
    exec("UPDATE Settings SET lastRun = '2026-12-12 08:00:00';");
    launch();
    addOrphan();
    d.advance(5);
    EXPECT_EQ(orphans(), "0");
    // The day is not recorded without an identifier, so the next activation finds the tasks due
    // again. That is why the second orphan goes too, only a minute later on the same day.
    EXPECT_EQ(lastRunDay(), "2026-12-12");
    addOrphan();
    comeBackAfter(60);
    d.advance(5);
    EXPECT_EQ(orphans(), "0");
}

TEST_F(LockTest, ForgotPasswordTellsTheOutcomeInTheStatusLabel) {
    setLock("pw", 0);
    exec("UPDATE Settings SET passwordEmail = 'ana@example.org';");
    launch();
    ASSERT_TRUE(lockShown());
    // With the network reported as missing the answer comes within the tap itself, and no mail is
    // tried.
    svc::Reachability::setStatusForTesting(svc::NetworkStatus::NotReachable);
    ASSERT_TRUE(d.tap("Forgot Password"));
    EXPECT_EQ(delegate->statusLabel()->text(), "No network access at the moment. Please try again later.");

    // No relay is configured here: the mail cannot go.
    svc::Reachability::setStatusForTesting(svc::NetworkStatus::ReachableViaWiFiNetwork);
    ASSERT_TRUE(d.tap("Forgot Password"));
    EXPECT_EQ(delegate->statusLabel()->text(), "Emailing your password..");
    // The mail is sent in real time, which the manual clock does not move. The loop therefore
    // waits in steps of 10 ms, at most 500 times or about 5 seconds, and runs the main loop each
    // time so that the outcome can reach the label.
    for (int i = 0; i < 500 && delegate->statusLabel()->text() == "Emailing your password.."; ++i) {
        fnd::RunLoop::main().runUntilIdle();
        ::usleep(10000);
    }
    EXPECT_EQ(delegate->statusLabel()->text(), "Password couldn't be mailed.");
    // Takes the forced network status away, so later tests do not inherit it.
    svc::Reachability::setStatusForTesting(std::nullopt);
}

}  // namespace
