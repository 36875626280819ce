/*
 * Builds and takes down the state the sync screens' tests share: the device's identifier, the
 * relay, the ledger's hooks and the navigation stack. SetUp must have run before open,
 * createFamily or joinFamily, as it points the app at the relay. The two family helpers go through
 * GroupMembership, not the screens, and settle before they return.
 */
#include "GroupScreenFixture.h"

#include "Classes/ledger/core/DeviceIdentity.h"
#include "Classes/ledger/sync/DbSync.h"
#include "Classes/ledger/sync/GroupMembership.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/PropertyList.h"
#include "support/CatalogueStandIn.h"

namespace synctest {

void GroupScreenFixture::SetUp() {
    DeviceIdentity::forgetDeviceIDForTests();
    testenv::ScreenFixture::SetUp();
    fnd::Value file;
    file["uuid"] = kThisDevice;
    ASSERT_TRUE(fnd::PropertyList::write(fnd::Files::documentsPath("Device.uuid"), file));
    // Forgotten a second time so that an identifier taken up during the base SetUp cannot stand in
    // for the one just written to Device.uuid.
    DeviceIdentity::forgetDeviceIDForTests();
    relay = std::make_unique<LiveRelay>();
    relay->pointTheAppHere();
    LedgerHooks::Hooks hooks;
    hooks.showAlert = [this](const LedgerHooks::Alert& alert) { ledgerAlerts.push_back(alert); };
    hooks.showRestartPrompt = [this](const std::string& title) { restartPrompts.push_back(title); };
    LedgerHooks::install(std::move(hooks));
}

// Screens go first, while the hooks and the relay they may use still exist. The hooks capture this
// fixture, so they must be reset before it is gone.
void GroupScreenFixture::TearDown() {
    nav_.reset();
    LiveRelay::forgetAppSettings();
    LedgerHooks::reset();
    relay.reset();
    testenv::ScreenFixture::TearDown();
    DeviceIdentity::forgetDeviceIDForTests();
}

std::shared_ptr<ui::NavigationController> GroupScreenFixture::open(const std::string& name) {
    nav_ = ui::NavigationController::withRoot(std::make_shared<testenv::StandInScreen>("Settings"));
    show(nav_);
    nav_->pushViewController(ScreenCatalogue::open(name), false);
    d.drain();
    return nav_;
}

void GroupScreenFixture::createFamily() {
    const auto created = GroupMembership::createGroup("Family", "secret", "family@example.org", "This tablet");
    ASSERT_TRUE(created.success) << created.status;
    settle();
}

void GroupScreenFixture::joinFamily(Peer& primary) {
    ASSERT_EQ(primary.create()["result"], fnd::Value("success"));
    const auto joined = GroupMembership::joinGroup("Family", "secret", "This tablet");
    ASSERT_TRUE(joined.success) << joined.status;
    settle();
}

void GroupScreenFixture::letTheStartUpSyncRun() {
    d.advance(1.0);
    // A valid poll timer is taken as the sign that the version check was answered.
    ASSERT_TRUE(RelayTest::pump([] {
        const fnd::TimerRef poll = DbSync::pollTimer();
        return poll && poll->isValid();
    })) << "no reply to the version check";
    settle();
}

}  // namespace synctest
