// The payee form in a family group: its fields take no longer texts than their typing bounds, cut
// in characters as a person sees them, and what a person types or pastes is saved and reaches the
// group.
#include "Classes/ledger/sync/DbSync.h"
#include "Classes/ledger/sync/SyncOperation.h"
#include "Classes/screens/entry/PayeeViewController2.h"
#include "Classes/screens/entry/TypingBounds.h"
#include "GroupScreenFixture.h"
#include "Platform/foundation/Utf8.h"
#include "Platform/ui/TextInput.h"
#include "support/IncompressibleText.h"

namespace synctest {
namespace {

class PayeeFormInAGroupTest : public GroupScreenFixture {
protected:
    static std::vector<fnd::Value> uploadedPayees(Peer& peer) {
        std::vector<fnd::Value> payees;
        for (const auto& e : peer.download()) payees.push_back(*SyncOperation::decode(*(*e.list())[1].string()));
        return payees;
    }
    void paste(const std::string& key, const std::string& text) {
        auto field = d.find(key);
        ASSERT_TRUE(field);
        ASSERT_TRUE(d.editText(*field, text));
    }
};

TEST_P(PayeeFormInAGroupTest, PastedTextsAreCutToTheirFieldsAndTheSaveSyncs) {
    Peer primary(*relay, "AAAAAAAA-0000-4000-8000-000000000001");
    joinFamily(primary);
    auto nav = open("PayeeViewController2");
    auto list = std::dynamic_pointer_cast<PayeeViewController2>(nav->topViewController());
    ASSERT_TRUE(list);
    list->addPayee();  // the "+" of the bar
    d.layout();
    ASSERT_EQ(d.title(), "Add Payee");
    const std::string longName = "Zoë 李 متجر 🛒 " + testenv::incompressibleText(1u << 20);
    const std::string longNotes = testenv::incompressibleText(1'200'000);
    const auto saysItCut = [&](const char* field) { return ui::textInputOf(*d.find(field))->notice() != ""; };
    paste("name", longName);
    EXPECT_TRUE(saysItCut("name"));
    paste("notes", longNotes);
    EXPECT_TRUE(saysItCut("notes"));
    EXPECT_FALSE(saysItCut("name")) << "once the person has moved on";
    const std::string name = fnd::firstGraphemes(longName, TypingBounds::kName);
    const std::string notes = fnd::firstGraphemes(longNotes, TypingBounds::kNotes);
    EXPECT_EQ(d.text("name"), name) << "cut at a character, never inside one";
    EXPECT_EQ(d.text("notes"), notes);
    EXPECT_FALSE(d.type("notes", "x")) << "a full field takes no more";

    ASSERT_TRUE(d.tap("Save"));
    d.layout();
    EXPECT_EQ(d.title(), "Payees");
    EXPECT_EQ(number(fnd::sql("SELECT count(*) FROM Payee WHERE name = %@ AND notes = %@;", name, notes)), 1);
    d.advance(1.0);  // the version check after joining, then the upload
    ASSERT_TRUE(RelayTest::pump([] { return number("SELECT count(*) FROM SyncUpdate;") == 0; }));
    const auto uploaded = uploadedPayees(primary);
    ASSERT_EQ(uploaded.size(), 1u);
    EXPECT_EQ(fnd::sqlUnescape(uploaded[0]["payeeName"].asString()), name);
    EXPECT_EQ(fnd::sqlUnescape(uploaded[0]["notesString"].asString()), notes);
}

// The form is the same on every kind of device.
INSTANTIATE_TEST_SUITE_P(Phone, PayeeFormInAGroupTest, ::testing::Values(ui::DeviceKind::Phone),
                         testenv::deviceKindName);

}  // namespace
}  // namespace synctest
