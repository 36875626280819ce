#include "Classes/ledger/sync/SyncServer.h"
#include "Classes/screens/sync/CreateGroupViewController.h"
#include "Classes/screens/sync/JoinGroupViewController.h"
#include "GroupScreenFixture.h"
#include "support/BackupRoundTrip.h"
#include "support/TestEnv.h"

namespace synctest {
namespace {

class JoinGroupViewControllerTest : public GroupScreenFixture {
protected:
    // Unlike joinFamily, this stops once the primary has created the group, as joining is what the
    // tests do through the screen.
    void SetUp() override {
        GroupScreenFixture::SetUp();
        primary = std::make_unique<Peer>(*relay, "AAAAAAAA-0000-4000-8000-000000000001");
        ASSERT_EQ(primary->create()["result"], fnd::Value("success"));
    }
    // Replaces the text of all three fields, so one screen can serve several attempts. An empty
    // string leaves its field cleared: after a case that typed "secret", the "no password" case
    // must not find it still there.
    void fill(const std::string& group, const std::string& password, const std::string& device) {
        // The first pair is spelled out to fix the element type, a C string with a std::string;
        // the braced ones after it convert to that.
        for (const auto& [field, text] :
             {std::pair{"groupName", group}, {"password", password}, {"deviceName", device}}) {
            ASSERT_TRUE(d.clearText(field));
            if (!text.empty()) {
                ASSERT_TRUE(d.type(field, text)) << field;
            }
        }
    }
    std::unique_ptr<Peer> primary;
};

using JoinGroupViewControllerOnPhoneTest = testenv::OnPhone<JoinGroupViewControllerTest>;

TEST_F(JoinGroupViewControllerOnPhoneTest, ARefusedJoinSaysWhyAndStoresNothing) {
    open("JoinGroupViewController");
    EXPECT_EQ(d.title(), "Join Group");
    struct Case {
        const char* name;
        std::string group, password, device, status;
    };
    // The first three cases each leave one field empty. The last two are complete but don't match
    // the group on the relay, by its password or by its name.
    const Case cases[] = {
        {"no name", "", "secret", "Phone", "Group name required"},
        {"no password", "Family", "", "Phone", "Password required"},
        {"no device name", "Family", "secret", "", "Device name required"},
        {"wrong password", "Family", "guess", "Phone", "Incorrect group password"},
        {"no such group", "Strangers", "secret", "Phone", "Group not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill(c.group, c.password, c.device);
        ASSERT_TRUE(d.tap("joinGroupButton"));
        EXPECT_EQ(d.text("statusMessage"), c.status);
    }
    // The label still says "Group not found" from the last case, so finding it empty below shows
    // that this attempt cleared it.
    relay->stop();
    fill("Family", "secret", "Phone");
    ASSERT_TRUE(d.tap("joinGroupButton"));
    EXPECT_EQ(d.text("statusMessage"), "") << "no reply empties the label";
    EXPECT_EQ(depth(), 2u);
    EXPECT_FALSE(SyncServer::isInAGroup());
    // The primary's record would come with the group's device list, so a count of 0 shows that no
    // refused attempt stored that list.
    EXPECT_EQ(value("SELECT count(*) FROM DeviceInfo WHERE deviceId = 'AAAAAAAA-0000-4000-8000-000000000001';"), "0");
}

TEST_F(JoinGroupViewControllerOnPhoneTest, TheNameAndPasswordTakeOnlyWhatTheCreateScreenAllows) {
    open("JoinGroupViewController");
    // The service's requests carry the group name in their path and the password in their query,
    // where characters such as "/", "?", "&" and "#" have a meaning of their own. Typing one is
    // refused and the field stays empty.
    for (const char* field : {"groupName", "password"})
        for (const char* typed : {"/", "?", "&", "@", "#"}) {
            SCOPED_TRACE(std::string(field) + " " + typed);
            EXPECT_FALSE(d.type(field, typed));
            EXPECT_EQ(d.text(field), "");
        }
    // The device name is not held to that rule: the same "#" is accepted here, along with spaces
    // and an apostrophe.
    EXPECT_TRUE(d.type("deviceName", "Tom's phone #2"));
}

TEST_F(JoinGroupViewControllerOnPhoneTest, JoiningStoresTheGroupLeavesTheScreenAndAsksForTheInitialData) {
    // Stored before the join to show that joining leaves this column alone while it fills in the
    // group's name and password.
    exec("UPDATE SyncInfo SET passwordEmail = 'kept@example.org';");
    open("JoinGroupViewController");
    fill("Family", "secret", "Tom's phone");
    ASSERT_TRUE(d.tap("joinGroupButton"));
    ASSERT_NE(d.alert(), nullptr);
    EXPECT_EQ(d.alert()->title(), "Group join successful");
    EXPECT_EQ(d.alert()->message(),
              "Now please transfer initial data from the primary device. This is a required step for correct "
              "operation.");
    ASSERT_TRUE(d.pressAlertButton("OK"));
    EXPECT_EQ(depth(), 1u);
    // In SQL, joining text with a NULL gives NULL, so a single unset column would spoil the whole
    // string. The last two parts say that the update sequence starts at 0 and restrictions are
    // off.
    EXPECT_EQ(value("SELECT inAGroup || '|' || groupName || '|' || password || '|' || passwordEmail || '|' || "
                    "lastUpdateSeq || '|' || enforceRestrictions FROM SyncInfo;"),
              "Y|Family|secret|kept@example.org|0|N");
    // The group's device list arrives through the run loop after the join itself, so the primary's
    // record is looked up only once that work is done.
    settle();
    EXPECT_EQ(value("SELECT deviceName || isActive || isPrimary FROM DeviceInfo WHERE deviceId = "
                    "'AAAAAAAA-0000-4000-8000-000000000001';"),
              "KitchenYY");
    // The name typed on the screen is now this device's own; "KitchenYY" above is the primary's
    // name followed by active and primary.
    EXPECT_EQ(SyncServer::getDeviceName(), "Tom's phone");
    EXPECT_TRUE(testenv::backupComesBackWhole());
}

TEST_P(JoinGroupViewControllerTest, CreateGroupShowsTheHelpThenTheCreateScreenAndAGroupMadeThereClosesBoth) {
    // Must be set before the info button is tapped, as the help text is built with this address.
    const testenv::ScopedEnv guides("BRIVANE_GUIDES_URL", "https://guides.example.org/");
    auto nav = open("JoinGroupViewController");
    ASSERT_TRUE(d.tap("infoButton"));
    ASSERT_NE(d.alert(), nullptr);
    EXPECT_EQ(d.alert()->title(), "Family Sync");
    EXPECT_NE(d.alert()->message().find("A quick start guide is at https://guides.example.org/site/BVFamilySync.pdf\n"),
              std::string::npos)
        << "the guide on the guides' site: " << d.alert()->message();
    ASSERT_TRUE(d.pressAlertButton("OK"));
    EXPECT_EQ(depth(), 2u) << "the info button only explains";

    // The same help comes up on the way to the create screen, and has to be dismissed before that
    // screen can be used.
    ASSERT_TRUE(d.tap("createGroupButton"));
    ASSERT_NE(d.alert(), nullptr);
    EXPECT_EQ(d.alert()->title(), "Family Sync");
    ASSERT_TRUE(d.pressAlertButton("OK"));
    ASSERT_EQ(depth(), 3u);
    auto create = std::dynamic_pointer_cast<CreateGroupViewController>(nav->topViewController());
    ASSERT_TRUE(create);
    EXPECT_EQ(nav->viewControllers()[1]->title(), "") << "the join screen's title is cleared beneath it";
    if (GetParam() == ui::DeviceKind::Tablet) {
        EXPECT_EQ(create->contentSizeForViewInPopover(), (ui::Size{320, 416}));
    }

    for (const auto& [field, text] : {std::pair{"groupName", "Ours"},
                                      {"password", "secret"},
                                      {"confirmPassword", "secret"},
                                      {"email", "us@example.org"},
                                      {"deviceName", "Tablet"}})
        ASSERT_TRUE(d.type(field, text));
    // Both screens have a button of this name; with the create screen on top, this tap makes the
    // group.
    ASSERT_TRUE(d.tap("createGroupButton"));
    ASSERT_TRUE(d.pressAlertButton("OK"));
    // Lets both screens close: the create screen goes, and the join screen beneath, finding the
    // device in a group, follows, from depth 3 to 1.
    d.drain();
    EXPECT_EQ(depth(), 1u) << "back on the join screen, which closes itself in a group";
}

// Runs the TEST_P case once for each device kind; the tests on the OnPhone fixture are not
// repeated by it.
INSTANTIATE_TEST_SUITE_P(EveryDevice, JoinGroupViewControllerTest, testenv::everyDeviceKind(), testenv::deviceKindName);

}  // namespace
}  // namespace synctest
