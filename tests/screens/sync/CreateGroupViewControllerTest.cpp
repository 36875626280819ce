/*
 * Drives the Create Group screen as a user would, against the fixture's relay: typing limits,
 * field checks, the name availability check, creation, and the lifting of the form. The name check
 * runs apart from the screen, so tests wait for it and drain the queue before they read its label.
 * It is advisory, and the service decides when the group is created. Most cases run on one phone;
 * the lifting of the form and leaving during a check run on every device kind.
 */
#include <chrono>
#include <cstdlib>

#include "Classes/ledger/sync/SyncServer.h"
#include "Classes/screens/look/UIColor_myadditions.h"
#include "Classes/screens/sync/CreateGroupViewController.h"
#include "GroupScreenFixture.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/TextField.h"
#include "support/BackupRoundTrip.h"
#include "support/SilentPeer.h"

namespace synctest {
namespace {

using namespace std::chrono_literals;

class CreateGroupViewControllerTest : public GroupScreenFixture {
protected:
    // Gives null if another kind of screen ended up on top.
    std::shared_ptr<CreateGroupViewController> openCreate() {
        auto nav = open("CreateGroupViewController");
        return std::dynamic_pointer_cast<CreateGroupViewController>(nav->topViewController());
    }
    // Types into each named field in turn, leaving the others as they are.
    void fill(const std::vector<std::pair<std::string, std::string>>& fields) {
        for (const auto& [field, text] : fields) {
            // Clearing first makes the text replace what was there, and an empty text just leaves
            // the field empty. A failed assertion returns from this helper alone; the calling test
            // goes on.
            ASSERT_TRUE(d.clearText(field));
            if (!text.empty()) {
                ASSERT_TRUE(d.type(field, text)) << field;
            }
        }
    }
    // Leaves the name field and waits for the check's answer.
    void checkName(CreateGroupViewController& screen) {
        // Return ends the editing of the name, and that starts the check. The drain comes after
        // the wait so that whatever the check hands back to the screen has been handled before the
        // label is read.
        ASSERT_TRUE(d.pressReturn("groupName"));
        screen.waitForNameCheck();
        d.drain();
    }
    std::shared_ptr<ui::Label> availability() { return d.find<ui::Label>("availability"); }
};

using CreateGroupViewControllerOnPhoneTest = testenv::OnPhone<CreateGroupViewControllerTest>;

TEST_F(CreateGroupViewControllerOnPhoneTest, GroupNameAndPasswordsTakeOnlyTheAllowedCharacters) {
    openCreate();
    EXPECT_EQ(d.title(), "Create Group");
    struct Case {
        const char* field;
        std::string typed;
        bool accepted;
    };
    // The blocked characters are tried on the group name and the two passwords. The last two rows
    // show that the email takes an @ and the device name takes /, & and ?, so the limit belongs to
    // particular fields and not to the screen.
    const Case cases[] = {
        {"groupName", "/", false},
        {"groupName", "?", false},
        {"password", "&", false},
        {"confirmPassword", "@", false},
        {"groupName", "Bob's Family.", true},
        {"password", "se cret_-1", true},
        {"email", "o'brien@example.org", true},
        {"deviceName", "Tablet/1 & co?", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.typed);
        ASSERT_TRUE(d.clearText(c.field));
        EXPECT_EQ(d.type(c.field, c.typed), c.accepted);
        // The field was emptied above, so a refused character must leave it empty.
        EXPECT_EQ(d.text(c.field), c.accepted ? c.typed : "");
    }
    // A pasted text holding a blocked character is refused whole.
    auto name = d.find<ui::TextField>("groupName");
    ASSERT_TRUE(d.clearText("groupName"));
    // One edit holding one bad character changes nothing: the field stays empty and does not
    // become OurFamily.
    EXPECT_FALSE(d.editText(*name, "Our/Family"));
    EXPECT_EQ(name->text(), "");
}

TEST_F(CreateGroupViewControllerOnPhoneTest, EmptyAndMismatchedFieldsAreReportedOneAtATimeAndSendNothing) {
    openCreate();
    struct Step {
        const char* name;
        std::vector<std::pair<std::string, std::string>> fields;
        std::string status;
    };
    // The steps build on each other, as every step fills one field and keeps the earlier ones. The
    // order of messages is thus the order of the checks: name, password, confirmation, match,
    // email, device name. Entering secrets and then secret moves the status from the mismatch to
    // the missing email.
    const Step steps[] = {
        {"nothing", {}, "Group name required"},
        {"a name", {{"groupName", "Family"}}, "Password required"},
        {"a password", {{"password", "secret"}}, "Confirm password required"},
        {"another confirmation", {{"confirmPassword", "secrets"}}, "Confirm password does not match"},
        {"the confirmation", {{"confirmPassword", "secret"}}, "Email address required"},
        {"an address", {{"email", "family@example.org"}}, "Device name required"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        fill(s.fields);
        ASSERT_TRUE(d.tap("createGroupButton"));
        EXPECT_EQ(d.text("statusMessage"), s.status);
    }
    EXPECT_EQ(depth(), 2u);
    EXPECT_FALSE(SyncServer::isInAGroup());
    // The relay still offers the name, so none of the refused attempts created the group there.
    EXPECT_EQ(relay->request("GET", "/sync/v1/group/Family")["result"], fnd::Value("available"));
}

TEST_F(CreateGroupViewControllerOnPhoneTest, CreatingMakesThisDeviceThePrimaryAndLeavesTheScreen) {
    auto screen = openCreate();
    fill({{"groupName", "Bob's Family"}});
    checkName(*screen);
    EXPECT_EQ(availability()->text(), "Available");
    EXPECT_EQ(availability()->textColor(), UIColor_myadditions::appSectionHeaderTextColor());

    // The apostrophes and spaces are deliberate: they have a meaning in SQL text and in URLs, and
    // the stored row below must hold them unchanged.
    fill({{"password", "p'w d"},
          {"confirmPassword", "p'w d"},
          {"email", "o'brien@example.org"},
          {"deviceName", "Bob's tablet"}});
    ASSERT_TRUE(d.tap("createGroupButton"));
    ASSERT_NE(d.alert(), nullptr);
    EXPECT_EQ(d.alert()->title(), "Group created successfully");
    ASSERT_TRUE(d.pressAlertButton("OK"));
    EXPECT_EQ(depth(), 1u) << "the screen left";
    // The columns are joined into one string so that a single comparison covers the row: in a
    // group, the three typed values, update sequence 0 and restrictions off.
    EXPECT_EQ(value("SELECT inAGroup || '|' || groupName || '|' || password || '|' || passwordEmail || '|' || "
                    "lastUpdateSeq || '|' || enforceRestrictions FROM SyncInfo;"),
              "Y|Bob's Family|p'w d|o'brien@example.org|0|N");
    // The primary role arrives with the device list after the creation itself, so it is read once
    // that exchange has settled.
    settle();
    EXPECT_TRUE(SyncServer::amIPrimary()) << "the device list made it primary";
    EXPECT_EQ(SyncServer::getDeviceName(), "Bob's tablet");
    EXPECT_TRUE(testenv::backupComesBackWhole());
}

TEST_F(CreateGroupViewControllerOnPhoneTest, ATakenNameShowsNotAvailableAndTheServiceRefusesTheCreation) {
    // A second device takes the name first, so the relay has a real group to report.
    Peer other(*relay, "AAAAAAAA-0000-4000-8000-000000000001");
    ASSERT_EQ(other.create()["result"], fnd::Value("success"));
    auto screen = openCreate();
    fill({{"groupName", "Family"}});
    checkName(*screen);
    EXPECT_EQ(availability()->text(), "Not available");
    EXPECT_EQ(availability()->textColor(), ui::Color::redColor());

    fill({{"password", "mine"}, {"confirmPassword", "mine"}, {"email", "me@example.org"}, {"deviceName", "Mine"}});
    // The tap is expected to go through although the label says the name is taken; the refusal
    // comes from the service and shows in the status line, with the screen still open.
    ASSERT_TRUE(d.tap("createGroupButton")) << "the check blocks nothing";
    EXPECT_EQ(d.text("statusMessage"), "Couldn't create group");
    EXPECT_EQ(depth(), 2u);
    EXPECT_FALSE(SyncServer::isInAGroup());
}

TEST_F(CreateGroupViewControllerOnPhoneTest, WithoutTheServiceTheCheckStaysOpenAndCreationFails) {
    auto screen = openCreate();
    // Stopped after the screen opens and before the name is entered, so the check and the creation
    // both meet a dead service.
    relay->stop();
    fill({{"groupName", "Family"}});
    checkName(*screen);
    // The wait in checkName ends even though the check failed, and the label keeps its waiting
    // text: a failure is reported neither as available nor as taken.
    EXPECT_EQ(availability()->text(), "Checking..");
    EXPECT_EQ(availability()->textColor(), ui::Color::gray());
    ASSERT_TRUE(d.tap("groupName"));
    EXPECT_EQ(availability()->text(), "") << "editing the name again empties the label";

    fill({{"password", "secret"},
          {"confirmPassword", "secret"},
          {"email", "family@example.org"},
          {"deviceName", "Tablet"}});
    ASSERT_TRUE(d.tap("createGroupButton"));
    EXPECT_EQ(d.text("statusMessage"), "Couldn't create group");
    EXPECT_FALSE(SyncServer::isInAGroup());
}

TEST_P(CreateGroupViewControllerTest, EditingTheDeviceNameLiftsTheFormAndLeavingItLowersIt) {
    openCreate();
    // The caption stands for the whole form: its resting y is noted before any editing, and lifted
    // means 25 points less.
    auto caption = d.find("groupNameCaption");
    const double top = caption->frame().y;
    ASSERT_TRUE(d.tap("deviceName"));
    EXPECT_EQ(caption->frame().y, top - 25);
    // Two ways of leaving the field are tried, moving to another field here and pressing Return
    // below. Both must bring the form back to exactly where it was, so that lifts do not add up.
    ASSERT_TRUE(d.tap("email"));
    EXPECT_EQ(caption->frame().y, top);
    ASSERT_TRUE(d.tap("deviceName"));
    ASSERT_TRUE(d.pressReturn("deviceName"));
    EXPECT_EQ(caption->frame().y, top);
}

// Leaving the screen while its name check waits on a service that never answers: the screen goes
// at once (nothing waits for the check), the check's request is ended rather than left to its
// time-out, and no answer comes back to anything.
TEST_P(CreateGroupViewControllerTest, LeavingWhileTheNameCheckWaitsEndsTheCheckAndWaitsForNothing) {
    testenv::SilentPeer silent;
    ::setenv("BRIVANE_SYNC_URL", silent.url().c_str(), 1);  // the fixture's tear-down forgets it
    // Held weakly, because a shared pointer in the test would itself keep the screen alive and the
    // expiry check below could not pass.
    std::weak_ptr<CreateGroupViewController> screen = openCreate();
    fill({{"groupName", "Family"}});
    // Return is pressed directly here, since checkName would wait for an answer that this peer
    // never gives.
    ASSERT_TRUE(d.pressReturn("groupName"));
    EXPECT_EQ(availability()->text(), "Checking..");
    // Leaving before the request has reached the peer would test nothing, so the connection is
    // awaited first. The 30 seconds are a limit for slow machines, not a delay.
    ASSERT_TRUE(silent.accepted(30s));

    ASSERT_TRUE(d.back());
    d.drain();
    EXPECT_TRUE(screen.expired()) << "the screen is gone while its check still waits";
    EXPECT_EQ(d.title(), "Settings");
    EXPECT_TRUE(silent.closed(30s)) << "the check's request was ended";
    // Anything the ended check had still queued would run now, after its screen is gone; the title
    // shows that nothing moved.
    d.drain();
    EXPECT_EQ(d.title(), "Settings");
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, CreateGroupViewControllerTest, testenv::everyDeviceKind(),
                         testenv::deviceKindName);

}  // namespace
}  // namespace synctest
