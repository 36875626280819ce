#pragma once
// The ground of the Family Sync screens' tests: a fresh ledger and application of each device kind
// (testenv::ScreenFixture), this device's identifier in Device.uuid, and brivane-sync on loopback
// with the app pointed at it. The ledger's own alerts and restart prompts are recorded.
#include <memory>
#include <string>
#include <vector>

#include "Classes/ledger/core/LedgerHooks.h"
#include "Platform/ui/NavigationController.h"
#include "ledger/sync/LiveRelay.h"
#include "support/ScreenFixture.h"

namespace synctest {

class GroupScreenFixture : public testenv::ScreenFixture {
protected:
    static constexpr const char* kThisDevice = "7415DE71-CE00-4000-8000-000000000001";

    void SetUp() override;
    void TearDown() override;

    // Shows the catalogued screen pushed above a stand-in for the settings screen, as the
    // settings screen's Family Sync row opens it.
    std::shared_ptr<ui::NavigationController> open(const std::string& name);
    // The number of screens on the stack shown.
    std::size_t depth() const { return nav_ ? nav_->viewControllers().size() : 0; }

    // This device in the group Family (password "secret"): as its primary, or joined to the
    // primary "AAAAAAAA-0000-4000-8000-000000000001" named "Kitchen". DeviceInfo holds the service's list.
    void createFamily();
    void joinFamily(Peer& primary);
    // The version check a second after the device came into its group, and the poll its reply asks
    // for, done: from then on nothing of the sync cycle is due before the next poll, a poll interval
    // away. The clock moves on the one second.
    void letTheStartUpSyncRun();
    // Runs the main run loop (and waits for the sync queue) until the work now due is done.
    static void settle() { RelayTest::settle(); }

    std::unique_ptr<LiveRelay> relay;
    std::vector<LedgerHooks::Alert> ledgerAlerts;
    std::vector<std::string> restartPrompts;

private:
    std::shared_ptr<ui::NavigationController> nav_;
};

}  // namespace synctest
