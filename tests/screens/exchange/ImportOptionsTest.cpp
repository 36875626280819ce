/*
 * The tests type into the match length field key by key and read Settings back with SQL. Each key
 * is checked as it arrives, but the value is stored on Return, so the shown text and the stored
 * number can differ in between.
 */
#include <gtest/gtest.h>

#include "Classes/screens/exchange/ImportOptions.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Platform/ui/NavigationController.h"
#include "support/BackupRoundTrip.h"
#include "support/ScreenFixture.h"

namespace {

class ImportOptionsTest : public testenv::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        show(ui::NavigationController::withRoot(ScreenCatalogue::open("ImportOptions")));
    }
    // The row's caption and its field share the wording, so the field is reached by its type.
    std::shared_ptr<ui::TextField> field() { return d.find<ui::TextField>("Match Length"); }
    bool clear() { return d.editText(*field(), ""); }
    // Key by key, as a keyboard sends them; a refused key leaves the text as it was.
    void typeKeys(const std::string& keys) {
        // Each key is added to the text as it stands, so a refused key is lost and the next is
        // tried on what remains. Refusals are expected here, hence the ignored result.
        for (char k : keys) (void)d.editText(*field(), field()->text() + k);
    }
};

using ImportOptionsOnPhoneTest = testenv::OnPhone<ImportOptionsTest>;

TEST_P(ImportOptionsTest, ShowsTheStoredMatchLength) {
    EXPECT_EQ(d.title(), "Import Options");
    ASSERT_TRUE(field());
    EXPECT_EQ(field()->text(), "16");
}

TEST_F(ImportOptionsOnPhoneTest, TheFieldTakesOnlyLengthsFrom0To32) {
    struct Case {
        const char* keys;
        const char* shown;
    };
    // For "40" the 4 is taken, but 40 exceeds 32, so "4" remains; for "123" the 3 is refused after
    // "12". A leading zero is kept as typed.
    const Case cases[] = {{"40", "4"}, {"32", "32"}, {"123", "12"}, {"7a", "7"}, {"05", "05"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        ASSERT_TRUE(clear());
        typeKeys(c.keys);
        EXPECT_EQ(field()->text(), c.shown);
    }
}

TEST_F(ImportOptionsOnPhoneTest, ReturnStoresTheTextAndAnEmptyFieldReadsAsZero) {
    ASSERT_TRUE(clear());
    typeKeys("9");
    EXPECT_EQ(value("SELECT importMatchLength FROM Settings;"), "16") << "nothing stored before Return";
    field()->pressReturn();
    EXPECT_EQ(value("SELECT importMatchLength FROM Settings;"), "9");
    ASSERT_TRUE(clear());
    field()->pressReturn();
    // Adding 0 makes SQLite read the value as a number, so text without digits counts as 0 too.
    EXPECT_EQ(value("SELECT importMatchLength + 0 FROM Settings;"), "0");
    EXPECT_TRUE(testenv::backupComesBackWhole());
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, ImportOptionsTest, testenv::everyDeviceKind(), testenv::deviceKindName);

}  // namespace
