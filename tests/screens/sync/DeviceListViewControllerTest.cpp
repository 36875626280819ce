/*
 * Drives the device list screen against a live relay on loopback and compares the rows shown with
 * what DeviceInfo holds. SetUp leaves three devices in the group; a test then opens the screen
 * with openList, taps rows by name, answers the alerts and reads the table back through rows().
 * The relay is shared state: stopping it before or after the screen opens decides whether there
 * are rows to keep when a request fails.
 */
#include "Classes/ledger/sync/DbSync.h"
#include "Classes/ledger/sync/SyncServer.h"
#include "Classes/screens/look/PaletteColors.h"
#include "Classes/screens/sync/DeviceListViewController.h"
#include "GroupScreenFixture.h"
#include "Platform/ui/Button.h"

namespace synctest {
namespace {

// This device ("This tablet") joined the group of the primary "Kitchen"; "Grandma's phone" joined too.
class DeviceListViewControllerTest : public GroupScreenFixture {
protected:
    // The base SetUp comes first because a Peer needs the relay it makes. joinFamily has Kitchen
    // create the group before this device joins, and the phone joins last, the order in which the
    // tests expect the rows.
    void SetUp() override {
        GroupScreenFixture::SetUp();
        // Kept as a member, unlike the phone's Peer, because a later test has the primary remove a
        // device while the screen is open.
        primary = std::make_unique<Peer>(*relay, "AAAAAAAA-0000-4000-8000-000000000001");
        joinFamily(*primary);
        ASSERT_EQ(Peer(*relay, "CCCCCCCC-0000-4000-8000-000000000003").join("Grandma's phone")["result"],
                  fnd::Value("success"));
    }
    // Gives null if the screen on top is of another class.
    std::shared_ptr<DeviceListViewController> openList() {
        auto nav = open("DeviceListViewController");
        return std::dynamic_pointer_cast<DeviceListViewController>(nav->topViewController());
    }
    // Each row as "name|right label", in order.
    std::vector<std::string> rows() {
        std::vector<std::string> out;
        auto* table = d.table();
        // A screen without a table counts as one without rows.
        if (!table) return out;
        for (int row = 0; row < table->numberOfRowsInSection(0); ++row) {
            auto cell = table->cellForRow({0, row});
            // The casts below are unchecked and go by position: the name label must be the cell's
            // first subview and the right label its second.
            const auto& labels = cell->contentView()->subviews();
            out.push_back(std::static_pointer_cast<ui::Label>(labels[0])->text() + "|" +
                          std::static_pointer_cast<ui::Label>(labels[1])->text());
        }
        return out;
    }
    bool makePrimaryEnabled() { return d.find<ui::Button>("changePrimaryButton")->isEnabled(); }
    std::unique_ptr<Peer> primary;
};

using DeviceListViewControllerOnPhoneTest = testenv::OnPhone<DeviceListViewControllerTest>;

TEST_F(DeviceListViewControllerOnPhoneTest, ListsTheActiveDevicesAndOffersOnlyOthersForRemoval) {
    openList();
    EXPECT_EQ(d.title(), "Device List");
    EXPECT_EQ(rows(), (std::vector<std::string>{"Kitchen|Primary", "This tablet|", "Grandma's phone|Delete"}));
    EXPECT_EQ(d.find<ui::Label>("Delete")->textColor(), paletteColors[0]);
    EXPECT_EQ(d.find<ui::Label>("Kitchen")->textColor(), ui::Color::gray());
    EXPECT_EQ(d.find<ui::Label>("This tablet")->textColor(), ui::Color::gray());
    EXPECT_TRUE(makePrimaryEnabled());

    // A tap on these rows succeeds although it does nothing, so the missing alert is what shows
    // that neither the primary nor this device can be removed here.
    for (const char* row : {"Kitchen", "This tablet"}) {
        ASSERT_TRUE(d.tap(row));
        EXPECT_EQ(d.alert(), nullptr) << row;
    }
    ASSERT_TRUE(d.tap("Grandma's phone"));
    ASSERT_NE(d.alert(), nullptr);
    EXPECT_EQ(d.alert()->title(), "Remove device Grandma's phone?");
    ASSERT_TRUE(d.pressAlertButton("No"));
    // "No" leaves all three rows, so the same row can be tapped again for the "Yes" below.
    EXPECT_EQ(rows().size(), 3u);

    ASSERT_TRUE(d.tap("Grandma's phone"));
    ASSERT_TRUE(d.pressAlertButton("Yes"));
    EXPECT_EQ(rows(), (std::vector<std::string>{"Kitchen|Primary", "This tablet|"}));
    // A removed device keeps its record in DeviceInfo, marked inactive; only its row in the list
    // goes.
    EXPECT_EQ(value("SELECT isActive FROM DeviceInfo WHERE deviceId = 'CCCCCCCC-0000-4000-8000-000000000003';"), "N");
}

// The change of primary takes Kitchen out of the list altogether rather than leaving it as a
// secondary, so three rows become two and the phone can still be deleted.
TEST_F(DeviceListViewControllerOnPhoneTest, MakingThisDevicePrimaryRemovesTheOldPrimary) {
    openList();
    ASSERT_TRUE(d.tap("Make this device Primary"));
    ASSERT_NE(d.alert(), nullptr);
    EXPECT_EQ(d.alert()->title(), "Make current device Primary?");
    ASSERT_TRUE(d.pressAlertButton("Yes"));
    ASSERT_NE(d.alert(), nullptr);
    EXPECT_EQ(d.alert()->title(), "Primary device changed!");
    ASSERT_TRUE(d.pressAlertButton("OK"));
    EXPECT_EQ(rows(), (std::vector<std::string>{"This tablet|Primary", "Grandma's phone|Delete"}));
    EXPECT_TRUE(SyncServer::amIPrimary());
    EXPECT_FALSE(makePrimaryEnabled()) << "the primary cannot be made primary";
}

TEST_F(DeviceListViewControllerOnPhoneTest, ARefusedRequestSaysWhyAndTheRowsStay) {
    openList();
    // Stopped only after the list has loaded, so there are three rows that the failed removal must
    // leave alone.
    relay->stop();
    ASSERT_TRUE(d.tap("Grandma's phone"));
    ASSERT_TRUE(d.pressAlertButton("Yes"));
    ASSERT_NE(d.alert(), nullptr);
    EXPECT_EQ(d.alert()->title(), "Couldn't remove device");
    EXPECT_EQ(d.alert()->message(), "No connection to the sync service");
    ASSERT_TRUE(d.pressAlertButton("OK"));
    EXPECT_EQ(rows().size(), 3u);

    // A password the service no longer takes.
    exec("UPDATE SyncInfo SET password = 'guess';");
    // The group outlives the relay's stop: the refusal below is about the password, not about an
    // unknown group.
    relay->start();
    ASSERT_TRUE(d.tap("Make this device Primary"));
    ASSERT_TRUE(d.pressAlertButton("Yes"));
    ASSERT_NE(d.alert(), nullptr);
    EXPECT_EQ(d.alert()->message(), "Incorrect group password");
    ASSERT_TRUE(d.pressAlertButton("OK"));
    EXPECT_FALSE(SyncServer::amIPrimary());
    EXPECT_EQ(rows().size(), 3u);
}

// The sync stores the group's list anew while the screen is open: the primary removed Grandma's
// phone and a laptop joined. The rows follow at once, and a removal asked about before the change
// still names the device it asked about, not the row's new occupant.
TEST_F(DeviceListViewControllerOnPhoneTest, ShowsTheListTheSyncStoresWhileItIsOpen) {
    auto list = openList();
    // This question stays open until "Yes" is pressed near the end, across the change of the list.
    ASSERT_TRUE(d.tap("Grandma's phone"));
    ASSERT_EQ(d.alert()->title(), "Remove device Grandma's phone?");
    ASSERT_EQ(primary->remove("CCCCCCCC-0000-4000-8000-000000000003")["result"], fnd::Value("success"));
    ASSERT_EQ(Peer(*relay, "DDDDDDDD-0000-4000-8000-000000000004").join("Uncle's laptop")["result"],
              fnd::Value("success"));

    // Fetches the changed list; settle then lets the reply be stored and reach the open screen.
    DbSync::updateDeviceList();
    settle();
    // Asked of the controller, since the open alert hides the screen's views from the driver.
    EXPECT_EQ(list->items(), (std::vector<std::string>{"Kitchen", "This tablet", "Uncle's laptop"}));

    // The laptop now stands at index 2, where the phone was. A removal that went by row would mark
    // the laptop inactive, so its "Y" below shows that the device asked about was kept.
    ASSERT_TRUE(d.pressAlertButton("Yes"));
    EXPECT_EQ(value("SELECT isActive FROM DeviceInfo WHERE deviceId = 'DDDDDDDD-0000-4000-8000-000000000004';"), "Y");
    EXPECT_EQ(rows(), (std::vector<std::string>{"Kitchen|Primary", "This tablet|", "Uncle's laptop|Delete"}));
}

// Here the relay stops before the screen opens, so the list stays empty even though this device is
// in a group.
TEST_F(DeviceListViewControllerOnPhoneTest, WithoutAReplyTheFirstLoadShowsNoRows) {
    relay->stop();
    openList();
    EXPECT_TRUE(rows().empty());
}

}  // namespace
}  // namespace synctest
