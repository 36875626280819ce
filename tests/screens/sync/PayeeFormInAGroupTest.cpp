// A form in a family group: a change whose payload the relay would refuse is refused at the form,
// with the reason, and what the person saves after it reaches the group.
#include "Classes/ledger/sync/DbSync.h"
#include "Classes/ledger/sync/SyncOperation.h"
#include "Classes/screens/entry/PayeeViewController2.h"
#include "GroupScreenFixture.h"
#include "support/IncompressibleText.h"

namespace synctest {
namespace {

class ChangeTooLargeToSyncTest : public GroupScreenFixture {
protected:
    static std::vector<std::string> uploadedPayees(Peer& peer) {
        std::vector<std::string> names;
        for (const auto& e : peer.download())
            names.push_back((*SyncOperation::decode(*(*e.list())[1].string()))["payeeName"].asString());
        return names;
    }
    void pasteNotes(const std::string& notes) {
        auto field = d.find("notes");
        ASSERT_TRUE(field);
        ASSERT_TRUE(d.editText(*field, notes));
    }
};

TEST_P(ChangeTooLargeToSyncTest, ThePayeeFormSaysTheNotesAreTooLongAndTheNextSaveSyncs) {
    Peer primary(*relay, "PEER-AAA-1");
    joinFamily(primary);
    auto nav = open("PayeeViewController2");
    auto list = std::dynamic_pointer_cast<PayeeViewController2>(nav->topViewController());
    ASSERT_TRUE(list);
    list->addPayee();  // the "+" of the bar
    d.layout();
    ASSERT_EQ(d.title(), "Add Payee");
    ASSERT_TRUE(d.type("name", "Zoë 李 متجر 🛒"));
    pasteNotes(testenv::incompressibleText(1'200'000));
    ASSERT_TRUE(d.tap("Save"));
    EXPECT_EQ(d.text("statusMessage"),
              "The payee could not be saved. The notes are too long to sync with your family group. Shorten them and "
              "save again.");
    EXPECT_EQ(d.title(), "Add Payee") << "the form stays, with what was typed";
    EXPECT_EQ(number("SELECT count(*) FROM Payee WHERE name = 'Zoë 李 متجر 🛒';"), 0);
    EXPECT_EQ(number("SELECT count(*) FROM SyncUpdate;"), 0) << "nothing the relay would refuse is queued";

    ASSERT_TRUE(d.clearText("notes"));
    ASSERT_TRUE(d.type("notes", "Épicerie, 2ᵉ étage"));
    ASSERT_TRUE(d.tap("Save"));
    d.layout();
    EXPECT_EQ(d.title(), "Payees");
    d.advance(1.0);  // the version check after joining, then the upload
    ASSERT_TRUE(RelayTest::pump([] { return number("SELECT count(*) FROM SyncUpdate;") == 0; }));
    EXPECT_EQ(uploadedPayees(primary), std::vector<std::string>{"Zoë 李 متجر 🛒"});
}

// The form is the same on every kind of device.
INSTANTIATE_TEST_SUITE_P(Phone, ChangeTooLargeToSyncTest, ::testing::Values(ui::DeviceKind::Phone),
                         testenv::deviceKindName);

}  // namespace
}  // namespace synctest
