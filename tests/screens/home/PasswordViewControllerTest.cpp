/*
 * Checks the screen where the password lock is set up: the checks made on Save, turning the lock
 * off, and the choice of the grace period. Each test writes the Settings row by SQL first, because
 * the screen fills its fields from it when it opens. The results are then read back through
 * BVAppSettings or SQL, not from the screen. The switch and the password are tested through Save,
 * while the grace period is stored as soon as it is chosen.
 */
#include <gtest/gtest.h>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/screens/home/PasswordViewController.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Platform/ui/NavigationController.h"
#include "support/BackupRoundTrip.h"
#include "support/ScreenFixture.h"

namespace {

class PasswordViewControllerTest : public testenv::ScreenFixture {
protected:
    // The screen is pushed over a plain root, so closing it shows as the root being on top again.
    // A second call starts with a new root, whatever the last screen was left showing.
    void open() {
        root = std::make_shared<ui::ViewController>();
        nav = ui::NavigationController::withRoot(root);
        show(nav);
        lock = ScreenCatalogue::open<PasswordViewController>("PasswordViewController");
        nav->pushViewController(lock, false);
    }
    bool closed() const { return nav->topViewController() == root; }
    std::string status() { return d.text("statusOut"); }

    std::shared_ptr<ui::ViewController> root;
    std::shared_ptr<ui::NavigationController> nav;
    std::shared_ptr<PasswordViewController> lock;
};

using PasswordViewControllerOnPhoneTest = testenv::OnPhone<PasswordViewControllerTest>;

TEST_F(PasswordViewControllerOnPhoneTest, SaveChecksTheFieldsInOrder) {
    // The inputs show which check comes first. "no password" also has a confirmation that does not
    // match, yet the missing password is reported; "no confirmation" also lacks the address, yet
    // the confirmation is reported. The last case has a quote in both stored texts, which would
    // end an SQL string early if it went in unescaped.
    struct Case {
        const char* name;
        const char *password, *confirm, *email;
        const char* message;  // "" when stored
    } const cases[] = {
        {"no password", "", "abc", "a@b.org", "Password required"},
        {"no confirmation", "abc", "", "", "Confirm password required"},
        {"no address", "abc", "abc", "", "Email address required"},
        {"mismatch", "abc", "abd", "a@b.org", "Confirm password does not match"},
        {"quote kept as typed", "it's 42", "it's 42", "o'brien@example.org", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round starts with the lock off and a known password, so a refused Save can be seen
        // to have changed neither.
        exec("UPDATE Settings SET passwordOnOff = 0, password = 'old', passwordEmail = '';");
        open();
        EXPECT_TRUE(d.setSwitch("onOff", true));
        // The screen opens with stored values such as the password "old", so the fields are
        // emptied before the case's own texts go in.
        for (const char* field : {"password", "confirmPassword", "passwordEmail"}) EXPECT_TRUE(d.clearText(field));
        const std::pair<const char*, const char*> typed[] = {
            {"password", c.password}, {"confirmPassword", c.confirm}, {"passwordEmail", c.email}};
        for (const auto& [field, text] : typed) {
            // An empty text is not typed; its field simply stays cleared.
            if (*text) {
                EXPECT_TRUE(d.type(field, text));
            }
        }
        EXPECT_TRUE(d.tap("Save"));
        if (*c.message) {
            EXPECT_EQ(status(), c.message);
            EXPECT_FALSE(closed());
            EXPECT_FALSE(BVAppSettings::getPasswordOnOff());
            EXPECT_EQ(BVAppSettings::getPassword(), "old");
        } else {
            EXPECT_TRUE(closed());
            EXPECT_TRUE(BVAppSettings::getPasswordOnOff());
            EXPECT_EQ(BVAppSettings::getPassword(), c.password);
            EXPECT_EQ(BVAppSettings::getPasswordEmail(), c.email);
        }
    }
}

TEST_F(PasswordViewControllerOnPhoneTest, TurningTheLockOffKeepsThePassword) {
    exec("UPDATE Settings SET passwordOnOff = 1, password = 'secret', passwordEmail = 'a@b.org';");
    open();
    auto password = d.find<ui::TextField>("password");
    ASSERT_NE(password, nullptr);
    EXPECT_TRUE(password->isSecureTextEntry());
    EXPECT_TRUE(d.find<ui::TextField>("confirmPassword")->isSecureTextEntry());
    EXPECT_EQ(password->text(), "secret");
    EXPECT_EQ(d.text("passwordEmail"), "a@b.org");
    EXPECT_TRUE(password->isEnabled());

    EXPECT_TRUE(d.setSwitch("onOff", false));
    EXPECT_FALSE(password->isEnabled());
    // Nothing has been typed, so this saves with just the values that the screen filled in itself.
    EXPECT_TRUE(d.tap("Save"));
    EXPECT_TRUE(closed());
    EXPECT_FALSE(BVAppSettings::getPasswordOnOff());
    EXPECT_EQ(BVAppSettings::getPassword(), "secret");
}

TEST_F(PasswordViewControllerOnPhoneTest, TheGracePeriodIsStoredAtOnce) {
    // The five offered values select segments 0 to 4. Another number, such as 45, or an empty text
    // falls back to segment 0.
    struct Case {
        const char* stored;
        int segment;
    } const cases[] = {{"0", 0}, {"15", 1}, {"30", 2}, {"60", 3}, {"120", 4}, {"45", 0}, {"", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        exec(std::string("UPDATE Settings SET future1 = '") + c.stored + "';");
        open();
        EXPECT_EQ(d.find<ui::SegmentedControl>("delayControl")->selectedSegmentIndex(), c.segment);
    }
    // The screen of the last round is still open, with an empty value stored. The next line reads
    // the database before anything else is tapped, so the choice alone must have stored the 60 of
    // segment 3.
    EXPECT_TRUE(d.selectSegment("delayControl", 3));
    EXPECT_EQ(value("SELECT future1 FROM Settings;"), "60");
    EXPECT_TRUE(d.back());  // no Save needed
    EXPECT_EQ(value("SELECT future1 FROM Settings;"), "60");
    EXPECT_TRUE(testenv::backupComesBackWhole());
}

}  // namespace
