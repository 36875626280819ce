/*
 * Drives the settings screen inside a navigation stack and checks what its rows show, store and
 * open. A test changes a setting through the driver `d`, or writes the tables directly with
 * `exec`, and then reads the result back from the row, the database or BVAppSettings. Child
 * screens are pushed on `nav`, and the settings screen pops them when they answer. Environment
 * variables, network status, Suicide and LedgerHooks are shared by the whole process: the fixture
 * puts back the first three, and a test that installs hooks resets them itself. The TEST_P cases
 * run per device kind, the TEST_F cases on a phone.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <typeinfo>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/HomeSection.h"
#include "Classes/ledger/core/LedgerHooks.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/core/db.h"
#include "Classes/screens/app/Suicide.h"
#include "Classes/screens/entry/CurrencyCodePickerViewControllerMaster.h"
#include "Classes/screens/entry/GetName.h"
#include "Classes/screens/entry/SelectViewController.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Classes/screens/home/SettingsViewController2.h"
#include "Platform/foundation/Files.h"
#include "Platform/services/Reachability.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/TableView.h"
#include "support/BackupRoundTrip.h"
#include "support/ScreenFixture.h"
#include "support/ScreenName.h"

namespace {

using ui::IndexPath;

class SettingsViewController2Test : public testenv::ScreenFixture {
protected:
    // The surroundings come first and the screen last, so that whatever the screen looks up while
    // it opens already has its test value.
    void SetUp() override {
        ScreenFixture::SetUp();
        // No exchange-rate service: a home-currency change keeps its rebased rates.
        ::setenv("BRIVANE_EXCHANGE_RATE_URL", "http://127.0.0.1:9", 1);
        ::setenv("BRIVANE_EXCHANGE_RATE_TIMEOUT", "0.2", 1);
        Suicide::resetForTesting();
        // An empty terminator lets a test go through the reset path and still be running to check
        // what was left behind.
        Suicide::setTerminator([] {});
        svc::Reachability::setStatusForTesting(svc::NetworkStatus::ReachableViaWiFiNetwork);
        // The screen comes from the catalogue by name, the same way topIsScreen makes its
        // comparison copy.
        settings = ScreenCatalogue::open<SettingsViewController2>("SettingsViewController2");
        nav = ui::NavigationController::withRoot(settings);
        show(nav);
    }
    void TearDown() override {
        // nullopt takes the forced status away again, so that a test which ended with NotReachable
        // does not leave the next one offline.
        svc::Reachability::setStatusForTesting(std::nullopt);
        Suicide::resetForTesting();
        ::unsetenv("BRIVANE_EXCHANGE_RATE_URL");
        ::unsetenv("BRIVANE_EXCHANGE_RATE_TIMEOUT");
        ::unsetenv("BRIVANE_GUIDES_URL");
        // Comes last, in reverse of SetUp, because the base fixture was set up before anything
        // here.
        ScreenFixture::TearDown();
    }

    // Searches depth first, starting with the view itself, and answers the first text field met,
    // or nullptr when the whole subtree has none. A row with two fields would therefore give the
    // one that comes earlier in subview order.
    static ui::TextField* fieldIn(ui::View& view) {
        if (auto* f = dynamic_cast<ui::TextField*>(&view)) return f;
        for (const auto& sub : view.subviews())
            if (auto* f = fieldIn(*sub)) return f;
        return nullptr;
    }
    // Scrolls the row to the middle and lays out before asking for the cell, since a table holds
    // cells just for the rows near its visible part. The pointer does not own the cell, so callers
    // fetch it again after a step that may scroll or reload the table.
    ui::TableViewCell* cellAt(IndexPath ip) {
        settings->tableView()->scrollToRow(ip, ui::ScrollPosition::Middle);
        d.layout();
        return settings->tableView()->cellForRow(ip).get();
    }
    // The value column of a row.
    std::string valueAt(IndexPath ip) {
        auto* cell = cellAt(ip);
        auto* field = cell ? fieldIn(*cell) : nullptr;
        // The same text stands for a missing cell and for a cell without a text field. Either way
        // the caller gets a readable mismatch rather than a null pointer.
        return field ? field->text() : "<no row>";
    }
    // Row 3 of section 0 must exist and hold a text field, as both pointers are followed without a
    // check.
    ui::TextField& monthStartField() { return *fieldIn(*cellAt({0, 3})); }
    // Types one keystroke at a time, as the keyboard sends them; answers what was let through.
    std::string typeDay(const std::string& keys) {
        auto& field = monthStartField();
        // Starts from an empty field whatever the previous case left there. The results of
        // insertText are ignored, so a refused key simply drops out: for "29" the 2 goes in, the 9
        // is refused and the answer is "2".
        field.setText({});
        for (char c : keys) field.insertText(std::string(1, c));
        return field.text();
    }
    // Names the top screen by its class; topIsScreen compares against a freshly opened screen
    // instead.
    std::string topScreenName() { return testenv::screenName(nav->topViewController().get()); }
    // Whether the screen on top is of the class the catalogue opens as `name`.
    bool topIsScreen(const std::string& name) {
        const auto top = nav->topViewController();
        // A second instance is opened just to compare classes. typeid on the dereferenced pointers
        // looks at the dynamic type, so a subclass of the expected screen does not count as a
        // match.
        const auto made = ScreenCatalogue::open(name);
        return top && made && typeid(*top) == typeid(*made);
    }
    template <typename T>
    std::shared_ptr<T> topScreen() {
        // Null when the screen on top is of another class, so callers assert on the result before
        // they use it.
        return std::dynamic_pointer_cast<T>(nav->topViewController());
    }
    // The child on top answers; the settings screen pops it.
    void answer(const fnd::Value& context, const fnd::Value& value) {
        // Calls the settings' callback directly instead of tapping in the child, which allows a
        // value the child's list could not offer.
        settings->childControllerDone(*nav->topViewController(), false, context, value, fnd::Value());
    }

    // Also the root of `nav`, so comparing it with topViewController() tells whether a child is
    // still open.
    std::shared_ptr<SettingsViewController2> settings;
    std::shared_ptr<ui::NavigationController> nav;
};

using SettingsViewController2OnPhoneTest = testenv::OnPhone<SettingsViewController2Test>;

TEST_P(SettingsViewController2Test, EveryRowShowsWhatTheSettingsHold) {
    // future2 and future3 hold positions in their option lists, not months: 2 appears as "12
    // months" in row {4, 2} and 0 as "3 months" in row {4, 3}. The empty email and the 'N' group
    // below choose the placeholder texts.
    exec(
        "UPDATE Settings SET email = '', passwordOnOff = 1, startPage = 3, monthlyCycleStart = 12, "
        "currency = 'CAD', future2 = 2, future3 = 0;");
    exec("UPDATE SyncInfo SET inAGroup = 'N';");
    // Called by hand because the tables were changed behind the screen's back after it was shown;
    // this makes it take up the new values before the rows are read.
    settings->viewWillAppear(false);
    struct Case {
        IndexPath ip;
        std::string shown;
    } const cases[] = {{{0, 0}, "Not set"},   {{0, 1}, "ON"},      {{0, 2}, "Bills"},
                       {{0, 3}, "12"},        {{0, 4}, "CAD"},     {{1, 0}, "Not configured"},
                       {{4, 2}, "12 months"}, {{4, 3}, "3 months"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(valueAt(c.ip), c.shown);
    }
    // The second round fills in the address and the group, so both rows are seen with a
    // placeholder and with a real value.
    exec("UPDATE Settings SET email = 'ana@example.org';");
    exec("UPDATE SyncInfo SET inAGroup = 'Y', groupName = 'Family';");
    settings->viewWillAppear(false);
    EXPECT_EQ(valueAt({0, 0}), "ana@example.org");
    EXPECT_EQ(valueAt({1, 0}), "Family");
    EXPECT_EQ(settings->tableView()->numberOfSections(), 5);
    EXPECT_EQ(d.title(), "Settings");
}

TEST_F(SettingsViewController2OnPhoneTest, TheSwitchesWriteYesOrNo) {
    struct Case {
        const char* label;
        const char* column;
    } const cases[] = {{"Keyboard Clicks", "keyBoardClicks"},
                       {"Amount in Numbers", "showAmountInNumbers"},
                       {"Rollover in Forecast", "future4"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Brings the lower part of section 4 into view, so that the switches are there to be found
        // by their labels.
        cellAt({4, 4});
        const std::string read = std::string("SELECT ") + c.column + " FROM Settings;";
        // On and then off, with a read after each step, so the result does not depend on what the
        // column held before.
        EXPECT_TRUE(d.setSwitch(c.label, true));
        EXPECT_EQ(value(read), "Y");
        EXPECT_TRUE(d.setSwitch(c.label, false));
        EXPECT_EQ(value(read), "N");
    }
}

TEST_F(SettingsViewController2OnPhoneTest, TheMonthStartFieldTakesOnlyADayUpTo28) {
    // In "231" the third key is refused because 231 is above 28, which leaves "23". In "1x5" the
    // letter is dropped and typing goes on, which gives "15".
    struct Case {
        const char* keys;
        const char* kept;
    } const cases[] = {{"23", "23"}, {"231", "23"}, {"29", "2"}, {"28", "28"}, {"a", ""}, {"1x5", "15"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        EXPECT_EQ(typeDay(c.keys), c.kept);
    }
    auto& field = monthStartField();
    // Leaves "2" in the field with the 9 refused, so a notice is showing and there is a digit for
    // deleteBackward to remove.
    typeDay("29");
    EXPECT_EQ(field.notice(), "The month can start on a day from 1 to 28.") << "a refused key says why";
    EXPECT_TRUE(field.isEnabled());
    EXPECT_TRUE(field.deleteBackward());
    EXPECT_EQ(field.notice(), "") << "until the next change goes in";
    // A day retyped over the whole day shown replaces it.
    typeDay("25");
    // The range gives a start and a length, and the text is judged as it would be after the
    // replacement: "25" with both digits replaced becomes "1". Judged as an added key it would be
    // 251 and be refused.
    EXPECT_TRUE(field.replaceCharacters({0, 2}, "1"));
    EXPECT_EQ(field.text(), "1");
    EXPECT_TRUE(field.replaceCharacters({0, 1}, "9"));
    EXPECT_EQ(field.text(), "9");
    // A zero length at position 1 inserts after the 9. The result would be 99, so the change is
    // refused and the text stays.
    EXPECT_FALSE(field.replaceCharacters({1, 0}, "9"));
    EXPECT_EQ(field.text(), "9");
}

TEST_F(SettingsViewController2OnPhoneTest, ReturnStoresTheDayAndExplainsTheCycle) {
    // The cases depend on their order, as each starts from the day the one before it stored; that
    // is why the refused days still expect 20. The month named in the alert is the one with more
    // days: January 15 to February 14 has 17 days in January and 14 in February, while January 20
    // to February 19 has 12 and 19.
    struct Case {
        const char* day;
        int stored;
        const char* messageEnd;  // "" for no alert
    } const cases[] = {
        {"1", 1, ""},  // the day already stored
        {"15", 15, "from January 15 to February 14 will appear under January (as most days are in January)."},
        {"20", 20, "from January 20 to February 19 will appear under February (as most days are in February)."},
        {"0", 20, ""},  // only 1 to 28 are kept
        {"", 20, ""},
        {"20", 20, ""},  // the day already stored: no second alert
    };
    // The home screen (beside the settings on a tablet) draws its figures of the new cycle at once.
    int refreshes = 0;
    LedgerHooks::Hooks hooks;
    // The lambda refers to the local counter, so the hooks must not outlive this test. Calls for
    // other sections add nothing.
    hooks.refreshHomeSection = [&](int section) { refreshes += section == 0; };
    LedgerHooks::install(std::move(hooks));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.day);
        // The counter runs on through the cases, so each case compares with the value it started
        // from. The stored day is also read now, before Return can change it.
        const int before = refreshes;
        const int storedBefore = BVAppSettings::getMonthlyCycleStart();
        typeDay(c.day);
        monthStartField().pressReturn();
        EXPECT_EQ(BVAppSettings::getMonthlyCycleStart(), c.stored);
        // Looking at the first character is enough for the days listed here: "0" and the empty
        // text are the two refused ones.
        const bool refused = *c.day == '0' || !*c.day;
        // The refused check comes first, so atoi never sees an empty text. For the third case 20
        // meets a stored 15 and one refresh is expected; for the last case 20 meets 20 and none
        // is.
        const bool again = !refused && std::atoi(c.day) == storedBefore;  // nothing new to store
        EXPECT_EQ(refreshes - before, refused || again ? 0 : 1);
        EXPECT_EQ(monthStartField().notice(), refused ? "The month can start on a day from 1 to 28." : "");
        // An accepted day ends editing, even when it was already stored and nothing else happens.
        EXPECT_EQ(monthStartField().isEditing(), refused) << "a refused day keeps the keyboard";
        if (*c.messageEnd) {
            ASSERT_NE(d.alert(), nullptr);
            EXPECT_EQ(d.alert()->title(), "Monthly cycle start date changed");
            const std::string message = d.alert()->message();
            // Compares just the end of the message, where the dates and the chosen month stand, so
            // the wording before it may change freely.
            EXPECT_EQ(message.substr(message.size() - std::string(c.messageEnd).size()), c.messageEnd);
            // The alert has to go before the next case, which may expect that there is none.
            EXPECT_TRUE(d.pressAlertButton("OK"));
        } else {
            EXPECT_EQ(d.alert(), nullptr);
        }
        // After a refusal the field still holds the refused text while the stored day stays at 20,
        // so the two are compared for accepted days only.
        if (!refused) {
            EXPECT_EQ(monthStartField().text(), std::to_string(c.stored));
        }
    }
    EXPECT_TRUE(Suicide::restartRequested() == false);  // the month-start alert never resets
    LedgerHooks::reset();
    EXPECT_TRUE(testenv::backupComesBackWhole());
}

// A setting other screens show (the month's start, amounts in numbers, the forecasts) refreshes the
// home screen and the screen it shows; one that nothing shows does not.
TEST_F(SettingsViewController2OnPhoneTest, ASettingThatScreensShowRefreshesThem) {
    int refreshes = 0;
    LedgerHooks::Hooks hooks;
    hooks.refreshHomeSection = [&](int section) { refreshes += section == HomeSectionAll; };
    LedgerHooks::install(std::move(hooks));
    // Each case brings its own action, since these settings are changed in different ways: by
    // typing, by a switch or through a list.
    const struct {
        const char* name;
        std::function<void()> change;
        int refreshes;
    } cases[] = {
        {"month start",
         [&] {
             typeDay("12");
             monthStartField().pressReturn();
         },
         1},
        {"month start refused",
         [&] {
             typeDay("0");
             monthStartField().pressReturn();
         },
         0},
        {"amount in numbers", [&] { EXPECT_TRUE(d.setSwitch("Amount in Numbers", true)); }, 1},
        {"rollover in forecast", [&] { EXPECT_TRUE(d.setSwitch("Rollover in Forecast", true)); }, 1},
        {"keyboard clicks", [&] { EXPECT_TRUE(d.setSwitch("Keyboard Clicks", true)); }, 0},
        {"forecast period",
         [&] {
             // Opening the list and picking from it are two taps, yet one refresh is expected for
             // both together.
             EXPECT_TRUE(d.selectRow(IndexPath{4, 2}));
             EXPECT_TRUE(d.selectRow("12 months"));
         },
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cellAt({4, 4});
        // Set to zero after the scroll, so that the count covers nothing but the change itself.
        refreshes = 0;
        c.change();
        // A stored month start raises an alert while other changes do not, so it is dismissed
        // where present and does not cover the next case.
        if (d.alert()) {
            EXPECT_TRUE(d.pressAlertButton("OK"));
        }
        EXPECT_EQ(refreshes, c.refreshes);
    }
    // The refused "0" came after the accepted "12" and must not have overwritten it.
    EXPECT_EQ(BVAppSettings::getMonthlyCycleStart(), 12);
    LedgerHooks::reset();
}

TEST_F(SettingsViewController2OnPhoneTest, TheEmailIsTypedInTheNamePickerAndStoredAsTyped) {
    EXPECT_TRUE(d.selectRow(IndexPath{0, 0}));
    auto name = topScreen<GetName>();
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(settings->title(), "");  // the child's back button shows no text
    EXPECT_EQ(d.title(), "Email");
    EXPECT_EQ(d.text("caption"), "Email Address");
    EXPECT_EQ(d.find<ui::TextField>("textField")->keyboardType(), ui::KeyboardType::EmailAddress);
    // The apostrophe matters: pasted unescaped into an SQL string it would end the literal early,
    // so reading the address back whole shows that it is stored correctly.
    EXPECT_TRUE(d.type("textField", "o'brien@example.org"));
    EXPECT_TRUE(d.tap("Save"));
    EXPECT_EQ(nav->topViewController(), settings);
    EXPECT_EQ(BVAppSettings::getEmail(), "o'brien@example.org");
    EXPECT_EQ(valueAt({0, 0}), "o'brien@example.org");
    // The title was blank while the child was open and has to return once it is gone.
    EXPECT_EQ(d.title(), "Settings");

    // Cancel keeps the address; saving an empty one clears it.
    EXPECT_TRUE(d.selectRow(IndexPath{0, 0}));
    EXPECT_TRUE(d.type("textField", "other@example.org"));
    EXPECT_TRUE(d.tap("Cancel"));
    EXPECT_EQ(nav->topViewController(), settings);
    EXPECT_EQ(BVAppSettings::getEmail(), "o'brien@example.org");
    // Nothing is typed this time. The row then reads "Not set", so the picker opens with an empty
    // field and not with the stored address.
    EXPECT_TRUE(d.selectRow(IndexPath{0, 0}));
    EXPECT_TRUE(d.tap("Save"));
    EXPECT_EQ(valueAt({0, 0}), "Not set");
}

TEST_P(SettingsViewController2Test, TheForecastLengthsArePickedFromTheirLists) {
    // `picked` is the text tapped in the list and later shown in the row, while `stored` is its
    // position in that list as the column keeps it.
    struct Case {
        IndexPath ip;
        const char* title;
        const std::vector<std::string>& items;
        const char* picked;
        const char* column;
        const char* stored;
    } const cases[] = {
        {{4, 2}, "Forecast Period", Utilities::getForecastOptions(), "12 months", "future2", "2"},
        {{4, 3}, "Account Forecast", Utilities::getAccountForecastOptions(), "6 months", "future3", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_TRUE(d.selectRow(c.ip));
        auto select = topScreen<SelectViewController>();
        ASSERT_NE(select, nullptr);
        EXPECT_EQ(d.title(), c.title);
        EXPECT_EQ(select->items, c.items);
        // The popover size is a matter for tablets, so phones skip the check.
        if (kind() == ui::DeviceKind::Tablet) {
            EXPECT_EQ(select->contentSizeForViewInPopover(), (ui::Size{320, 416}));
        }
        EXPECT_TRUE(d.selectRow(c.picked));
        EXPECT_EQ(nav->topViewController(), settings);
        EXPECT_EQ(value(std::string("SELECT ") + c.column + " FROM Settings;"), c.stored);
        EXPECT_EQ(valueAt(c.ip), c.picked);
    }

    // An index outside the list is not stored, and the picker still goes.
    EXPECT_TRUE(d.selectRow(IndexPath{4, 3}));
    // The context string tells the settings which list is answering. Position 7 lies outside the
    // account forecast list, so future3 must still hold the 1 that "6 months" stored in the loop
    // above.
    answer(fnd::Value("AccountForecastPeriod"), fnd::Value(7));
    EXPECT_EQ(nav->topViewController(), settings);
    EXPECT_EQ(value("SELECT future3 FROM Settings;"), "1");
    EXPECT_TRUE(testenv::backupComesBackWhole());
}

TEST_P(SettingsViewController2Test, TheStartScreenIsChosenOnPhonesOnly) {
    exec("UPDATE Settings SET startPage = 0;");
    (void)d.selectRow(IndexPath{0, 2});
    // The result of the tap is ignored above because it differs by device. On a tablet the row
    // opens nothing, has no accessory and is drawn in light gray; the rest of the test needs the
    // list and so applies to phones.
    if (kind() == ui::DeviceKind::Tablet) {
        EXPECT_EQ(nav->topViewController(), settings);
        auto* cell = cellAt({0, 2});
        EXPECT_EQ(cell->accessoryType(), ui::AccessoryType::None);
        EXPECT_EQ(fieldIn(*cell)->textColor(), ui::Color::lightGray());
        return;
    }
    ASSERT_NE(topScreen<SelectViewController>(), nullptr);
    EXPECT_EQ(d.title(), "Start Page");
    EXPECT_TRUE(d.selectRow("Add Expense"));
    // The column gets the number 8, and the row turns it back into the name.
    EXPECT_EQ(value("SELECT startPage FROM Settings;"), "8");
    EXPECT_EQ(valueAt({0, 2}), "Add Expense");
}

TEST_F(SettingsViewController2OnPhoneTest, TheHomeCurrencyPickerChangesTheHomeCurrency) {
    // Starts with USD as the home currency and a euro rate other than 1, so that the rate read at
    // the end can only have come from the change of currency.
    exec("UPDATE Settings SET currency = 'USD', locale = 'en_US';");
    exec("UPDATE Currency SET exchangeRate = '0.5' WHERE code = 'EUR';");
    // Follows the direct writes to the tables, so that BVAppSettings takes up the dollar before
    // the picker opens.
    BVAppSettings::initCurrency();
    int refreshes = 0;
    LedgerHooks::Hooks hooks;
    hooks.refreshHomeSection = [&](int section) { refreshes += section == 0; };
    LedgerHooks::install(std::move(hooks));

    // The built-in table with the device default offered first; Cancel changes nothing.
    EXPECT_TRUE(d.selectRow(IndexPath{0, 4}));
    ASSERT_NE(topScreen<CurrencyCodePickerViewControllerMaster>(), nullptr);
    EXPECT_EQ(d.title(), "Select Currency");
    EXPECT_TRUE(d.exists("Default Currency on this Device"));
    EXPECT_TRUE(d.tap("Cancel"));
    EXPECT_EQ(nav->topViewController(), settings);
    EXPECT_EQ(value("SELECT currency FROM Settings;"), "USD");
    EXPECT_EQ(refreshes, 0);

    EXPECT_TRUE(d.selectRow(IndexPath{0, 4}));
    // Tapping the currency just marks it; the change is made by Select.
    EXPECT_TRUE(d.selectRow("Euro (EUR)"));
    EXPECT_TRUE(d.tap("Select"));
    EXPECT_EQ(nav->topViewController(), settings);
    EXPECT_EQ(valueAt({0, 4}), "EUR");
    EXPECT_EQ(BVAppSettings::getNativeCurrency(), "EUR");
    // The home currency is the base of the other rates, so its own rate has to be one: the 0.5 set
    // above is replaced.
    EXPECT_EQ(value("SELECT exchangeRate FROM Currency WHERE code = 'EUR';"), "1.0");
    EXPECT_EQ(refreshes, 1);
    LedgerHooks::reset();
    EXPECT_TRUE(testenv::backupComesBackWhole());
}

TEST_F(SettingsViewController2OnPhoneTest, TheFamilySyncRowFollowsTheGroupAndTheNetwork) {
    exec("UPDATE SyncInfo SET inAGroup = 'N';");
    // Joining a group needs the network, so offline the row answers with an alert and the settings
    // stay on top.
    svc::Reachability::setStatusForTesting(svc::NetworkStatus::NotReachable);
    EXPECT_TRUE(d.selectRow(IndexPath{1, 0}));
    ASSERT_NE(d.alert(), nullptr);
    EXPECT_EQ(d.alert()->title(), "No network access at the moment");
    EXPECT_TRUE(d.pressAlertButton("OK"));
    EXPECT_EQ(nav->topViewController(), settings);

    svc::Reachability::setStatusForTesting(svc::NetworkStatus::ReachableViaWiFiNetwork);
    EXPECT_TRUE(d.selectRow(IndexPath{1, 0}));
    EXPECT_EQ(topScreenName(), "JoinGroupViewController");
    EXPECT_TRUE(d.back());

    // Written while the settings screen is already showing and without calling viewWillAppear, so
    // the tap itself has to look up the group.
    exec("UPDATE SyncInfo SET inAGroup = 'Y', groupName = 'Family';");
    // For a member the row opens the leave screen even offline, unlike the join screen above.
    svc::Reachability::setStatusForTesting(svc::NetworkStatus::NotReachable);
    EXPECT_TRUE(d.selectRow(IndexPath{1, 0}));
    EXPECT_EQ(topScreenName(), "LeaveGroupViewController");
}

TEST_P(SettingsViewController2Test, ChildScreensOpenOnTheStackWithThePopoverSize) {
    // Every case starts and ends with the settings on top, so the cases do not depend on each
    // other.
    struct Case {
        IndexPath ip;
        const char* screen;
        const char* title;  // nullptr: not checked (a title view in its place, or a title the screen changes)
    } const cases[] = {
        {{0, 1}, "PasswordViewController", "Password Lock"},
        {{2, 0}, "EmailBackupViewController", nullptr},
        {{2, 1}, "DBBackupRestoreVC", nullptr},
        {{2, 2}, "IconUploadViewController", "Upload/Update Icons"},
        {{3, 2}, "SupportViewController", "Support"},
        {{3, 3}, "AboutViewController", "About"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        EXPECT_TRUE(d.selectRow(c.ip));
        EXPECT_TRUE(topIsScreen(c.screen));
        if (c.title) {
            EXPECT_EQ(d.title(), c.title);
        }
        if (kind() == ui::DeviceKind::Tablet) {
            EXPECT_EQ(nav->topViewController()->contentSizeForViewInPopover(), (ui::Size{320, 416}));
        }
        EXPECT_TRUE(d.back());
        // Shows that the settings are back and have restored the title they blank while a child is
        // open.
        EXPECT_EQ(d.title(), "Settings");
    }
}

TEST_F(SettingsViewController2OnPhoneTest, TheGuidesOpenOverHttpsAtTheConfiguredSite) {
    // The configured site is used just when it is an https address, and its trailing slash does
    // not double the one before the path. The plain http and the javascript values fall back to
    // the built-in site.
    struct Case {
        const char* site;  // nullptr: not set
        IndexPath ip;
        const char* url;
    } const cases[] = {
        {nullptr, {3, 0}, "https://brivane.app/site/Brivane.pdf"},
        {nullptr, {3, 1}, "https://brivane.app/site/FAQ.pdf"},
        {"https://docs.example.org/", {1, 1}, "https://docs.example.org/site/BVFamilySync.pdf"},
        {"http://docs.example.org", {3, 0}, "https://brivane.app/site/Brivane.pdf"},
        {"javascript:alert(1)//", {3, 1}, "https://brivane.app/site/FAQ.pdf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // The variable outlives a pass of the loop, so a case without a site has to remove it
        // rather than leave it alone.
        if (c.site)
            ::setenv("BRIVANE_GUIDES_URL", c.site, 1);
        else
            ::unsetenv("BRIVANE_GUIDES_URL");
        EXPECT_TRUE(d.selectRow(c.ip));
        // An assertion and not an expectation, because back() on an empty list is undefined.
        ASSERT_FALSE(app().openedURLs().empty());
        EXPECT_EQ(app().openedURLs().back(), c.url);
        EXPECT_EQ(nav->topViewController(), settings);
    }
}

// Goes through the reset row twice: No must leave the ledger in place, Yes must remove it along
// with its companion files and the receipts.
TEST_F(SettingsViewController2OnPhoneTest, AFullResetDeletesTheLedgerAndAsksForTheRestart) {
    const std::string receipts = Utilities::theReceiptsDir();
    ASSERT_TRUE(fnd::Files::writeAtomically(fnd::Files::join(receipts, "1.jpg"), "photo"));
    for (const char* name : {"bv_secure.db", "options.plist", "fiList.json"})
        ASSERT_TRUE(fnd::Files::writeAtomically(fnd::Files::documentsPath(name), "x"));
    // The path is noted before the reset, so that the check afterwards does not depend on the
    // state of the database layer.
    const std::string ledger = db::databasePath();

    EXPECT_TRUE(d.selectRow(IndexPath{2, 3}));
    ASSERT_NE(d.alert(), nullptr);
    EXPECT_EQ(d.alert()->title(), "Fully reset Brivane?");
    EXPECT_TRUE(d.pressAlertButton("No"));
    EXPECT_TRUE(fnd::Files::exists(ledger));

    EXPECT_TRUE(d.selectRow(IndexPath{2, 3}));
    EXPECT_TRUE(d.pressAlertButton("Yes"));
    // The "-wal" file is SQLite's write-ahead log. It belongs to the database file next to it and
    // has to go together with it.
    for (const std::string& gone : {ledger, ledger + "-wal", fnd::Files::documentsPath("version.plist"),
                                    fnd::Files::documentsPath("bv_secure.db"), fnd::Files::join(receipts, "1.jpg")}) {
        SCOPED_TRACE(gone);
        EXPECT_FALSE(fnd::Files::exists(gone));
    }
    ASSERT_NE(d.alert(), nullptr);
    EXPECT_EQ(d.alert()->title(), "Brivane fully reset!");
    // A ledger that opened is not kept aside.
    for (const auto& name : fnd::Files::list(fnd::Files::documentsDir()))
        EXPECT_EQ(name.find("unopened"), std::string::npos) << name;
}

// Runs the TEST_P cases once per device kind, with the kind in the test name; the phone cases take
// theirs from the OnPhone alias.
INSTANTIATE_TEST_SUITE_P(EveryDevice, SettingsViewController2Test, testenv::everyDeviceKind(), testenv::deviceKindName);

}  // namespace
