/*
 * Drives the exchange password screen on a phone the way a user would, and checks both what it
 * shows and what becomes of the store on disk. A test opens the screen in a new navigation, enters
 * passwords through one helper and reads back the caption, subtitle, message and navigation depth.
 * Without a store the screen asks for a new password and its confirmation; with one it asks for
 * the password and counts the failures. Store and count outlive a screen, so a second open()
 * stands for a restart.
 */
#include <gtest/gtest.h>

#include "Classes/ledger/exchange/SecureDB.h"
#include "Classes/screens/exchange/DCPasswordVC.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/PropertyList.h"
#include "Platform/ui/NavigationController.h"
#include "support/ScreenFixture.h"

namespace {

constexpr const char* kGood = "Strong-Pass-2026";

class DCPasswordVCTest : public testenv::ScreenFixture {
protected:
    // The store is closed before the base fixture tears down, so that no test hands an open
    // database to the next.
    void TearDown() override {
        SecureDB::closeDataBase();
        testenv::ScreenFixture::TearDown();
    }
    // Replaces the whole navigation, so nothing held by an earlier screen carries over. The alert
    // is optional here because it does not come up when a store exists. A failed ASSERT leaves
    // this helper, not the calling test.
    void open() {
        nav_ = ui::NavigationController::withRoot(ScreenCatalogue::open("DCPasswordVC"));
        show(nav_);
        if (d.alert()) {
            ASSERT_TRUE(d.pressAlertButton("OK"));  // the information shown without a store
        }
    }
    void enter(const std::string& password) {
        ASSERT_TRUE(d.type("securePasswordField", password));
        ASSERT_TRUE(d.tap("Go"));
    }
    void createStore() {
        ASSERT_TRUE(SecureDB::openDB(kGood));
        SecureDB::closeDataBase();
    }
    std::string subtitle() { return d.text("passwordFieldSubTitle"); }
    std::string message() { return d.text("message"); }
    std::size_t depth() const { return nav_->viewControllers().size(); }

    std::shared_ptr<ui::NavigationController> nav_;
};

using DCPasswordVCOnPhoneTest = testenv::OnPhone<DCPasswordVCTest>;

TEST_F(DCPasswordVCOnPhoneTest, ANewPasswordMustPassEachRuleInOrder) {
    struct Case {
        const char* password;
        const char* message;
    };
    // Several passwords break more than one rule, which proves the order: "abcdefghijkl" also
    // lacks a digit and a symbol, yet the upper case message comes first. "Ab1-Ab1-Ab1" has 11
    // characters, one short. "Ünïcödé-Wö٣" has 11 characters too but 17 bytes in UTF-8, so
    // counting bytes would let it through.
    const Case cases[] = {
        {"Ab1-Ab1-Ab1", "Password needs to be at least 12 chars"},
        {"abcdefghijkl", "Password needs at least 1 upper case letter"},
        {"ABCDEFGHIJK1-", "Passowrd needs at least 1 lower case letter"},
        {"Abcdefghijk-", "Password needs at least 1 numeric digit"},
        {"Abcdefghijk1", "Need at least 1 of -/:;()$&@?![]{}#%*+=<>"},
        // Characters, not bytes, and Unicode's letters and digits (٣ is a decimal digit).
        {"Ünïcödé-Wö٣", "Password needs to be at least 12 chars"},
        {"Ünïcödé-Wörds", "Password needs at least 1 numeric digit"},
        {"Ünïcödé-Wör٣", ""},
    };
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.password);
        auto* screen = dynamic_cast<DCPasswordVC*>(nav_->topViewController().get());
        ASSERT_NE(screen, nullptr);
        // With no first entry remembered, the password is judged as a new one and not compared as
        // a confirmation.
        screen->savedPassword.clear();
        enter(c.password);
        EXPECT_EQ(message(), c.message);
        EXPECT_EQ(d.text("caption"), *c.message ? "Set Master Password" : "Confirm Password");
    }
    EXPECT_FALSE(SecureDB::secureDbExists()) << "nothing is created before the confirmation";
}

TEST_F(DCPasswordVCOnPhoneTest, AMismatchedConfirmationStartsOverAndAMatchingOneCreatesTheStore) {
    open();
    EXPECT_EQ(d.text("caption"), "Set Master Password");
    enter(kGood);
    enter("Strong-Pass-2027");
    EXPECT_EQ(message(), "Password does not match");
    EXPECT_EQ(d.text("caption"), "Set Master Password");

    // The mismatch dropped the first entry too, so the same password now counts as a first entry
    // again and has to be confirmed once more.
    enter(kGood);
    EXPECT_EQ(d.text("caption"), "Confirm Password");
    EXPECT_EQ(depth(), 1u);
    enter(kGood);
    EXPECT_TRUE(SecureDB::secureDbExists());
    EXPECT_EQ(depth(), 2u) << "the institution list follows";
    EXPECT_EQ(SecureDB::getSingleValueFromSql("SELECT currentVersion FROM VersionInfo;", ""), "1");
}

TEST_F(DCPasswordVCOnPhoneTest, WrongPasswordsCountDownAcrossRestartsAndTheFifthWipesTheStore) {
    createStore();
    open();
    EXPECT_EQ(d.text("caption"), "Password");
    EXPECT_EQ(subtitle(), "5 of 5 attempts remaining");
    enter("Wrong-Pass-0001");
    enter("Wrong-Pass-0002");
    EXPECT_EQ(subtitle(), "3 of 5 attempts remaining");
    EXPECT_EQ(message(), "Incorrect password");

    open();  // the app started again: the count comes back from options.plist
    EXPECT_EQ(subtitle(), "3 of 5 attempts remaining");
    // Third and fourth failure, 3 to 2 to 1. The store must survive both, since the fifth is the
    // one that wipes it.
    for (const char* expected : {"2 of 5 attempts remaining", "1 of 5 attempts remaining"}) {
        enter("Wrong-Pass-0003");
        EXPECT_EQ(subtitle(), expected);
    }
    EXPECT_TRUE(SecureDB::secureDbExists());
    enter("Wrong-Pass-0005");
    ASSERT_NE(d.alert(), nullptr);
    EXPECT_EQ(d.alert()->title(), "Too many password attempts!");
    ASSERT_TRUE(d.pressAlertButton("OK"));
    EXPECT_FALSE(SecureDB::secureDbExists());
    EXPECT_EQ(d.text("caption"), "Set Master Password");
    EXPECT_EQ(subtitle(), "Your password cannot be recovered if lost");
    EXPECT_EQ(DCPasswordVC::retryAttempts(), 0);
    EXPECT_EQ(depth(), 1u);

    open();
    EXPECT_EQ(d.text("caption"), "Set Master Password") << "after a restart too";
}

TEST_F(DCPasswordVCOnPhoneTest, TheRightPasswordResetsTheCount) {
    createStore();
    open();
    enter("Wrong-Pass-0001");
    enter("Wrong-Pass-0002");
    enter(kGood);
    EXPECT_EQ(depth(), 2u);
    // The saved file has to be a list with a single entry, the count. The checks run left to
    // right, so a missing file or another type fails the assertion before front() is reached.
    const auto saved = fnd::PropertyList::read(fnd::Files::documentsPath("options.plist"));
    ASSERT_TRUE(saved && saved->list() && saved->list()->size() == 1);
    EXPECT_EQ(saved->list()->front().asInt(-1), 0);
}

}  // namespace
