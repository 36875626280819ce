#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Classes/ledger/sync/SyncStatus.h"
#include "Platform/foundation/UserDefaults.h"
#include "SyncTestSupport.h"

namespace {

using namespace synctest;
using Unapplied = SyncStatus::Unapplied;

class SyncStatusTest : public SyncTest {};

// The Family Sync screen's line on received changes that could not be applied: their number, the
// device that sent the last, and the advice to update only for changes this version does not know;
// this device's own changes are counted as its own.
TEST_F(SyncStatusTest, TheUnappliedLineCountsEveryChangeAndAdvisesAnUpdateOnlyForUnknownOnes) {
    run("INSERT INTO DeviceInfo (deviceId, deviceName) VALUES ('KITCHEN', 'Kitchen');");
    run("INSERT INTO DeviceInfo (deviceId) VALUES ('UNNAMED');");
    const SyncStatus::UnappliedChange brokenFromKitchen{"KITCHEN", Unapplied::Broken};
    const SyncStatus::UnappliedChange unknownFromKitchen{"KITCHEN", Unapplied::Unknown};
    const SyncStatus::UnappliedChange ownBroken{DbSync::getDeviceID(), Unapplied::Broken};
    struct Case {
        const char* name;
        std::vector<std::vector<SyncStatus::UnappliedChange>> batches;
        std::optional<std::string> line;
    };
    const Case cases[] = {
        {"none", {{}}, std::nullopt},
        {"one broken",
         {{brokenFromKitchen}},
         "1 change from your family could not be applied on this device; the last came from Kitchen."},
        {"broken ones over two batches",
         {{brokenFromKitchen}, {brokenFromKitchen, brokenFromKitchen}},
         "3 changes from your family could not be applied on this device; the last came from Kitchen."},
        {"two unknown",
         {{unknownFromKitchen, unknownFromKitchen}},
         "2 changes from your family could not be applied on this device; the last came from Kitchen. This "
         "version of Brivane does not know them: update Brivane on this device."},
        {"one unknown among three, the last from a device without a name",
         {{unknownFromKitchen, brokenFromKitchen, {"UNNAMED", Unapplied::Broken}}},
         "3 changes from your family could not be applied on this device. 1 of them is unknown to this version of "
         "Brivane: update Brivane on this device."},
        {"the last from a device this one does not know",
         {{brokenFromKitchen, {"", Unapplied::Broken}}},
         "2 changes from your family could not be applied on this device."},
        // The relay's log sends this device's own changes back after a restore or a join.
        {"one of this device's own", {{ownBroken}}, "1 of your own changes could not be applied on this device."},
        {"the family's and this device's own, the last its own",
         {{brokenFromKitchen, ownBroken}, {{DbSync::getDeviceID(), Unapplied::NeedsRefused}}},
         "1 change from your family could not be applied on this device; the last came from Kitchen. 2 of your own "
         "changes could not be applied on this device."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SyncStatus::forgetGroup();
        for (const auto& batch : c.batches) SyncStatus::noteUnappliedChanges(batch);
        EXPECT_EQ(SyncStatus::unappliedLine(), c.line);
    }
    // Counts are written as the device's locale writes them.
    SyncStatus::forgetGroup();
    std::vector<SyncStatus::UnappliedChange> many(1001, unknownFromKitchen);
    many.insert(many.end(), 1200, {"KITCHEN", Unapplied::MissingRecord});
    many.insert(many.end(), 1300, {"KITCHEN", Unapplied::NeedsRefused});
    run("BEGIN;");  // as a received batch notes them: in its transaction
    SyncStatus::noteUnappliedChanges(many);
    run("COMMIT;");
    EXPECT_EQ(SyncStatus::unappliedLine(),
              "3,501 changes from your family could not be applied on this device; the last came from Kitchen. 1,300 "
              "of them needed changes that could not be applied. 1,200 of them named records this device does not "
              "have. 1,001 of them are unknown to this version of Brivane: update Brivane on this device.");

    // The device list may name the sender later: the line follows it.
    SyncStatus::forgetGroup();
    SyncStatus::noteUnappliedChanges({{"UNNAMED", Unapplied::Broken}});
    run("UPDATE DeviceInfo SET deviceName = 'Hall' WHERE deviceId = 'UNNAMED';");
    EXPECT_EQ(SyncStatus::unappliedLine(),
              "1 change from your family could not be applied on this device; the last came from Hall.");
}

// A stop is told once and kept for this app's version and this relay: an updated app, or another
// relay, has not been refused; leaving the group forgets it.
TEST_F(SyncStatusTest, AStopIsNewsOnceAndHoldsForThisAppAndThisRelay) {
    const SyncStatus::Stop update{"Update Brivane to version 1.2", "1.2"};
    EXPECT_FALSE(SyncStatus::stopped());
    EXPECT_TRUE(SyncStatus::noteStopped(update));
    EXPECT_FALSE(SyncStatus::noteStopped(update));
    EXPECT_EQ(SyncStatus::stopped(), update);
    EXPECT_TRUE(SyncStatus::noteStopped({"Incorrect group password", ""}));
    ASSERT_TRUE(SyncStatus::noteStopped(update));

    ::setenv("BRIVANE_SYNC_URL", "http://127.0.0.1:9/elsewhere", 1);
    EXPECT_FALSE(SyncStatus::stopped());
    ::unsetenv("BRIVANE_SYNC_URL");
    ASSERT_EQ(SyncStatus::stopped(), update);

    // As the app's earlier version kept it.
    fnd::Value kept = fnd::UserDefaults::valueForKey("SyncStoppedByRelay");
    kept["appVersion"] = "1.0";
    ASSERT_TRUE(fnd::UserDefaults::setValue("SyncStoppedByRelay", kept));
    EXPECT_FALSE(SyncStatus::stopped());
    EXPECT_TRUE(SyncStatus::noteStopped(update)) << "the updated app is told afresh";

    SyncStatus::forgetGroup();
    EXPECT_FALSE(SyncStatus::stopped());
}

}  // namespace
