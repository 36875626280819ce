/*
 * Drives the accounts screen as a user would, by taps, switches and typing, and reads the outcome
 * from its labels, its cells and the database. The first fixture runs its tests for each device
 * kind; a second, derived from it, fixes the tablet, where the screen stays open in a pane and
 * forms come up in popovers. Tests write accounts first and call open() afterwards, which puts a
 * new screen into a new navigation controller. Which sections are expanded outlives a screen, so
 * SetUp resets it. Some tests install LedgerHooks, which are shared by the whole program, and
 * reset them on leaving.
 */
#include <gtest/gtest.h>

#include "AccountsTestSupport.h"
#include "Classes/ledger/core/AccountBalanceCache.h"
#include "Classes/ledger/core/HomeCurrency.h"
#include "Classes/ledger/core/HomeSection.h"
#include "Classes/ledger/core/LedgerHooks.h"
#include "Classes/screens/accounts/AccountCell.h"
#include "Classes/screens/accounts/AccountInfoViewController.h"
#include "Classes/screens/accounts/AccountOptions.h"
#include "Classes/screens/accounts/AccountViewController2.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Classes/screens/home/ScreenRefresh.h"
#include "Platform/foundation/Sql.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/TextField.h"
#include "Platform/ui/TextMeasure.h"
#include "support/BackupRoundTrip.h"
#include "support/ScreenFixture.h"

namespace {

using namespace accountstest;

class AccountViewController2Test : public testenv::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        AccountViewController2::resetForTesting();
    }
    std::shared_ptr<AccountViewController2> open() {
        auto screen = ScreenCatalogue::open<AccountViewController2>("AccountViewController2");
        nav = ui::NavigationController::withRoot(screen);
        show(nav);
        d.layout();
        return screen;
    }
    std::shared_ptr<AccountCell> cell(AccountViewController2& s, int section, int row) {
        return std::dynamic_pointer_cast<AccountCell>(s.myTableView()->cellForRow({section, row}));
    }
    // Taps the expand button of the section header of `type`.
    bool expand(const std::string& type) {
        // Other views than the button can answer to the type's name, so the first match that is a
        // button is tapped. The tap toggles: a section already open closes.
        for (const auto& v : d.findAll(type))
            if (auto button = std::dynamic_pointer_cast<ui::Button>(v)) return d.tap(*button);
        return false;
    }
    std::shared_ptr<ui::NavigationController> nav;
};

TEST_P(AccountViewController2Test, AccountsByExactTypeWithTheirBalancesAndTotals) {
    exec("INSERT INTO Currency (code, exchangeRate) VALUES ('EUR', 2.0);");
    auto visa = account("Visa", -40, "2026-12-01", "USD", "Credit");
    auto euro = account("Euro", 10, "2026-12-01", "EUR", "checking");
    auto main = account("Main", 100, "2026-12-01", "USD", "Checking");
    auto side = account("Side", 5, "2026-12-01", "USD", "Checking");
    auto closed = account("Closed", 1000, "2026-12-01", "USD", "Checking");
    // Side stays listed but out of the totals, while Closed, with deleteOK 'N', is not listed at
    // all. That leaves Main and Side as the two rows of the first section.
    exec(fnd::sql("UPDATE Account SET includeAccount = 'N' WHERE key = %d;", side->key));
    exec(fnd::sql("UPDATE Account SET deleteOK = 'N' WHERE key = %d;", closed->key));
    row(main->key, 2, 1, 20, "2026-12-02", "2026-01-01", true);
    auto screen = open();
    ASSERT_EQ(screen->items().size(), 3u) << "Checking and checking are two sections";
    EXPECT_EQ(screen->items()[0].front()->accountType, "Checking");
    EXPECT_EQ(screen->titleView()->label2()->text(), "$100.00");  // 120 + 2 × 10 − 40; Side is left out
    EXPECT_DOUBLE_EQ(AccountViewController2::total(), 100);
    EXPECT_EQ(screen->myTableView()->numberOfRowsInSection(0), 2);
    EXPECT_EQ(screen->myTableView()->numberOfRowsInSection(1), 0) << "only the first section starts expanded";

    auto mainRow = cell(*screen, 0, 0);
    EXPECT_EQ(mainRow->label1()->text(), "Main");
    EXPECT_EQ(mainRow->label2()->text(), "$120.00");
    // The row added above is an income of 20 marked as checked, so the reconciled balance equals
    // the full one: 100 + 20.
    EXPECT_EQ(mainRow->label3()->text(), "Reconciled: $120.00");
    EXPECT_EQ(mainRow->mark()->text(), "");
    EXPECT_EQ(cell(*screen, 0, 1)->mark()->text(), "*");

    ASSERT_TRUE(expand("checking"));
    auto euroRow = cell(*screen, 2, 0);  // upper case sorts first: Checking, Credit, checking
    ASSERT_TRUE(euroRow);
    EXPECT_NE(euroRow->label2()->text().find("10"), std::string::npos);
    EXPECT_EQ(euroRow->label4()->text(), "$20.00");
    ASSERT_TRUE(expand("Checking"));
    EXPECT_EQ(screen->myTableView()->numberOfRowsInSection(0), 0);
    auto again = open();
    EXPECT_EQ(again->myTableView()->numberOfRowsInSection(0), 0) << "collapsed stays collapsed";
    EXPECT_EQ(again->myTableView()->numberOfRowsInSection(2), 1);
}

// Yen at home and a dinar account whose currency has no rate: the totals count it at no rate, the
// line under them says what they leave out and leads to the rate, the section's total names the dinars
// beside it, and its row says why it shows no yen.
TEST_P(AccountViewController2Test, AnAccountWithoutAKnownRateIsLeftOutOfTheTotalsAndNamed) {
    ASSERT_TRUE(HomeCurrency::change("JPY", "ja_JP", "Japanese Yen (JPY)"));
    // KWD is stored without an exchangeRate, which is the state under test. Taken at a rate of 1,
    // the dinars would make the total ￥2,601 instead of ￥2,600.
    exec("INSERT INTO Currency (code, locale, name) VALUES ('KWD', 'en_KW', 'Kuwaiti Dinar (KWD)');");
    exec("INSERT INTO Currency (code, exchangeRate) VALUES ('EUR', 160);");
    account("Cash", 1000, "2026-12-01", "JPY");
    account("Dinars", 1.234, "2026-12-01", "KWD");
    account("Euro", 10, "2026-12-01", "EUR");
    auto screen = open();
    EXPECT_EQ(screen->titleView()->label2()->text(), "￥2,600");  // 1000 + 10 × 160
    // The dinars are written as their own format writes them, a no-break space after the code.
    EXPECT_TRUE(
        d.exists("Without KWD\u00a0"
                 "1.234: no exchange rate"));
    EXPECT_TRUE(
        d.exists("￥2,600 + KWD\u00a0"
                 "1.234"))
        << "the section's total";
    EXPECT_EQ(cell(*screen, 0, 1)->label1()->text(), "Dinars");
    EXPECT_EQ(cell(*screen, 0, 1)->label4()->text(), "No exchange rate");
    EXPECT_EQ(cell(*screen, 0, 2)->label4()->text(), "￥1,600");

    ASSERT_TRUE(d.tap("missingRate"));
    d.layout();
    EXPECT_EQ(d.text("paidCurrencyField"), "KWD");
    EXPECT_EQ(d.text("defaultCurrencyField"), "JPY");
    ASSERT_TRUE(d.type("exchangeRateField", "485.12"));
    ASSERT_TRUE(d.tap("Save"));
    d.layout();
    EXPECT_FALSE(d.exists("exchangeRateField"));
    EXPECT_EQ(value("SELECT exchangeRate FROM Currency WHERE code = 'KWD';"), "485.12");
    // The sum is 3,198.64, and yen show no decimals: 3,199 here and 599 in the dinars' own row
    // below.
    EXPECT_EQ(screen->titleView()->label2()->text(), "￥3,199");  // and 1.234 × 485.12 = 598.64
    EXPECT_TRUE(d.exists("￥3,199")) << "the section's total counts the dinars";
    EXPECT_FALSE(
        d.exists("Without KWD\u00a0"
                 "1.234: no exchange rate"));
    EXPECT_EQ(cell(*screen, 0, 1)->label4()->text(), "￥599");
}

TEST_P(AccountViewController2Test, NoAccountsShowsOneEmptySection) {
    auto screen = open();
    EXPECT_EQ(screen->myTableView()->numberOfSections(), 1);
    EXPECT_EQ(screen->myTableView()->numberOfRowsInSection(0), 0);
    EXPECT_TRUE(d.exists("No accounts"));
    EXPECT_EQ(screen->titleView()->label2()->text(), "$0.00");
}

TEST_P(AccountViewController2Test, ReorderingStaysInTheSectionAndNumbersIt) {
    auto a = account("A", 1, "2026-12-01");
    auto b = account("B", 1, "2026-12-01");
    auto c = account("C", 1, "2026-12-01");
    // account() gives its accounts the sequence number 0; distinct numbers in key order make A, B,
    // C the known starting order. Z is added after this and keeps 0, in a section of its own.
    exec(fnd::sql("UPDATE Account SET seqNum = key;"));
    account("Z", 1, "2026-12-01", "USD", "Savings");
    auto screen = open();
    ASSERT_TRUE(d.tap("Edit"));
    EXPECT_EQ(cell(*screen, 0, 0)->label2()->text(), "");
    auto& table = *screen->myTableView();
    // A drop aimed at the Savings section is turned back to the last row of the section the drag
    // began in: from {0, 0} towards {1, 0} gives row 2.
    EXPECT_EQ(screen->tableViewTargetIndexPathForMove(table, {0, 0}, {1, 0}).row, 2);
    // Moving C from row 2 to the top writes new numbers for the section, counted from 0: C 0, A 1,
    // B 2. The checks below read that order from the database, not from the screen.
    ASSERT_TRUE(table.moveRow({0, 2}, {0, 0}));
    EXPECT_EQ(text(fnd::sql("SELECT group_concat(name, '') FROM (SELECT name FROM Account WHERE accountType = "
                            "'Checking' ORDER BY seqNum);")),
              "CAB");
    EXPECT_EQ(text(fnd::sql("SELECT seqNum FROM Account WHERE key = %d;", b->key)), "2");
    ASSERT_TRUE(d.tap("Done"));
    (void)a;
    (void)c;
    EXPECT_TRUE(testenv::backupComesBackWhole());
}

TEST_P(AccountViewController2Test, ARowOpensItsInfoAndTheOptionsSwitchAnAccountOff) {
    auto a = account("Main", 100, "2026-12-01");
    auto screen = open();
    ASSERT_TRUE(d.selectRow("Main"));
    auto info = std::dynamic_pointer_cast<AccountInfoViewController>(nav->topViewController());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->account->key, a->key);
    ASSERT_TRUE(d.back());

    ASSERT_TRUE(d.tap("Account Options"));
    // A tablet shows the options in a popover and other devices on the navigation stack, so they
    // are also left in different ways below: by a tap outside or by going back.
    if (kind() == ui::DeviceKind::Tablet) {
        EXPECT_TRUE(d.popoverVisible());
    }
    ASSERT_TRUE(d.setSwitch("Main", false));
    EXPECT_EQ(text("SELECT deleteOK FROM Account;"), "N");
    ASSERT_TRUE(d.setSwitch("List View", true));
    EXPECT_EQ(text("SELECT future5 FROM Settings;"), "Y");
    if (kind() == ui::DeviceKind::Tablet)
        ASSERT_TRUE(d.tapOutside());
    else
        ASSERT_TRUE(d.back());
    // The one account is switched off by now, so regrouping leaves no section in items().
    screen->updateView();
    EXPECT_TRUE(screen->items().empty());
    EXPECT_TRUE(testenv::backupComesBackWhole());
}

// Each option changes the home screen's accounts total (future entries count or not, an account made
// inactive leaves it): the home screen, which a tablet keeps in view beside the options, hears to
// draw that figure again, and reads the new total then.
TEST_P(AccountViewController2Test, TheOptionsRedrawTheHomeAccountsTotal) {
    auto main = account("Main", 100, "2026-12-01");
    account("Savings", 40, "2026-12-01", "USD", "Savings");
    income(main->key, "Pay next week", 25, "2026-12-20");
    std::vector<double> totals;
    // Resets the hooks however the test ends, also when an ASSERT returns early. It is declared
    // after totals and so destroyed before it, which keeps the hook from writing to a vector that
    // is gone.
    struct Uninstall {
        ~Uninstall() { LedgerHooks::reset(); }
    } uninstall;
    LedgerHooks::Hooks hooks;
    // The total is read inside the hook, so a call made before the balances were brought up to
    // date would record the old figure.
    hooks.refreshHomeSection = [&](int section) {
        if (section == HomeSectionAccounts) totals.push_back(AccountBalanceCache::getAccountTotal());
    };
    LedgerHooks::install(std::move(hooks));
    open();
    ASSERT_TRUE(d.tap("Account Options"));
    ASSERT_TRUE(d.setSwitch("Account Balance", true));
    ASSERT_TRUE(d.setSwitch("Savings", false));
    // Counting future entries adds the income of 12-20: 100 + 40 + 25 = 165. Switching Savings off
    // takes its 40 away: 125. Two values also mean that each of the two switches redraws the
    // section exactly once.
    EXPECT_EQ(totals, (std::vector<double>{165, 125}));
}

// Tests of this class use TEST_F and so get no device parameter; kind() names the tablet in its
// place.
class AccountViewController2OnTabletTest : public AccountViewController2Test {
protected:
    ui::DeviceKind kind() const override { return ui::DeviceKind::Tablet; }

    // The fields of `form` whose text is wider than the field draws it (a rounded field keeps 8
    // points of its width on each side).
    static std::vector<std::string> cutFields(ui::View& form) {
        // Nested views are searched first, then the view's own text is measured. With 8 points
        // kept on both sides, a field 100 wide holds text of up to 84; anything wider is reported.
        // Hidden fields are passed over, as nobody sees them.
        std::vector<std::string> cut;
        for (const auto& v : form.subviews()) {
            for (const auto& name : cutFields(*v)) cut.push_back(name);
            auto* field = dynamic_cast<ui::TextField*>(v.get());
            if (field && !field->isHidden() &&
                ui::TextMeasure::width(field->text(), field->font()) + 16 > field->frame().width)
                cut.push_back(field->outletName() + " \"" + field->text() + "\"");
        }
        return cut;
    }
    // Whether `view` lies wholly inside `area` on the screen.
    static bool inside(const ui::View& view, const ui::View& area) {
        // Both rectangles are brought into an ancestor's coordinates before comparing, since
        // frames are relative to their own superview. Touching edges count as inside.
        const ui::Rect v = view.convertRectToAncestor(view.bounds());
        const ui::Rect a = area.convertRectToAncestor(area.bounds());
        return v.x >= a.x && v.y >= a.y && v.maxX() <= a.maxX() && v.maxY() <= a.maxY();
    }
};

TEST_F(AccountViewController2OnTabletTest, TheTransferPopoverShowsWholeValuesAndItsStatusLine) {
    account("Checking Unlimited", 500, "2026-12-01");
    account("Savings", 0, "2026-12-01");
    open();
    ASSERT_TRUE(d.tap("Transfer"));
    ASSERT_TRUE(d.popoverVisible());
    ASSERT_TRUE(d.tap("Pick from account"));
    ASSERT_TRUE(d.selectRow("Checking Unlimited"));
    ASSERT_TRUE(d.tap("Pick to account"));
    ASSERT_TRUE(d.selectRow("Savings"));
    ASSERT_TRUE(d.tap("Enter amount"));
    for (const char* key : {"one", "zero", "zero"}) ASSERT_TRUE(d.tap(key));
    ASSERT_TRUE(d.tap("Save"));
    d.layout();
    EXPECT_EQ(d.text("currencyAmount"), "100.00");
    auto form = d.find<ui::Label>("statusMessage")->superview();
    ASSERT_TRUE(form);
    // Measured after the fields are filled, with the long account name in place, since empty
    // fields could not be cut.
    EXPECT_EQ(cutFields(*form), std::vector<std::string>{});

    ASSERT_TRUE(d.tap("doTransferButton"));
    auto status = d.find<ui::Label>("statusMessage");
    EXPECT_EQ(status->text(), "Transfer Complete");
    // Climbs from the status line to the view directly under the popover, the panel the user sees;
    // with no popover above, it would end at the topmost view.
    const ui::View* panel = status.get();
    while (panel->superview() && panel->superview()->kind() != ui::ViewKind::Popover) panel = panel->superview();
    EXPECT_TRUE(inside(*status, *panel)) << "the status line lies below the popover's edge";
}

// What the tablet's right pane shows of the accounts, read as a person reads it.
std::vector<std::string> shownFigures(AccountViewController2& screen) {
    std::vector<std::string> shown{screen.titleView()->label2()->text()};
    // A collapsed section reports no rows and so adds nothing to the list.
    for (int section = 0; section < screen.myTableView()->numberOfSections(); ++section)
        for (int r = 0; r < screen.myTableView()->numberOfRowsInSection(section); ++r)
            if (auto c = std::dynamic_pointer_cast<AccountCell>(screen.myTableView()->cellForRow({section, r})))
                shown.push_back(c->label1()->text() + " " + c->label2()->text());
    return shown;
}

// The accounts screen kept open in the pane follows the ledger: a transfer made from its own
// popover and an expense received from the family redraw its title's total with its rows, as a
// fresh opening of the screen shows them.
TEST_F(AccountViewController2OnTabletTest, ThePaneFollowsEveryChangeOfTheLedger) {
    struct Uninstall {
        ~Uninstall() { LedgerHooks::reset(); }
    } uninstall;
    LedgerHooks::Hooks hooks;
    // Whatever section is named, the screens are told that the ledger changed; this is the path by
    // which the pane is meant to hear of the transfer.
    hooks.refreshHomeSection = [](int) { ScreenRefresh::ledgerChanged(); };
    LedgerHooks::install(std::move(hooks));
    auto main = account("Main", 500, "2026-12-01");
    auto side = account("Side", 0, "2026-12-01");
    // Side is left out of the total, so a transfer to it shows in the title: 500 becomes 400.
    // Between two counted accounts the sum would not move.
    exec(fnd::sql("UPDATE Account SET includeAccount = 'N' WHERE key = %d;", side->key));
    auto pane = open();
    EXPECT_EQ(shownFigures(*pane), (std::vector<std::string>{"$500.00", "Main $500.00", "Side $0.00"}));

    ASSERT_TRUE(d.tap("Transfer"));
    ASSERT_TRUE(d.tap("Pick from account"));
    ASSERT_TRUE(d.selectRow("Main"));
    ASSERT_TRUE(d.tap("Pick to account"));
    ASSERT_TRUE(d.selectRow("Side"));
    ASSERT_TRUE(d.tap("Enter amount"));
    for (const char* key : {"one", "zero", "zero"}) ASSERT_TRUE(d.tap(key));
    ASSERT_TRUE(d.tap("Save"));
    ASSERT_TRUE(d.tap("doTransferButton"));
    // The figures are not read straight after the tap: advance(0) first lets work that is already
    // due run.
    d.advance(0);
    EXPECT_EQ(shownFigures(*pane), (std::vector<std::string>{"$400.00", "Main $400.00", "Side $100.00"}));

    // A change received from another device: applied, its caches dropped, the home refreshed.
    expense(main->key, 25.5, "2026-12-12", "Groceries");
    // expense() writes the tables directly and calls no hook, so the refresh is set off by hand,
    // after the caches are dropped so that the redraw reads fresh balances. 400 - 25.50 gives
    // 374.50.
    AccountBalanceCache::invalidateAllAccounts();
    LedgerHooks::refreshHomeSection(HomeSectionAll);
    d.advance(0);
    EXPECT_EQ(shownFigures(*pane), (std::vector<std::string>{"$374.50", "Main $374.50", "Side $100.00"}));
    // pane outlives the second open() through its own pointer, so the screen that followed the
    // changes can be held against one built from scratch.
    auto fresh = open();
    EXPECT_EQ(shownFigures(*pane), shownFigures(*fresh));
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, AccountViewController2Test, testenv::everyDeviceKind(), testenv::deviceKindName);

}  // namespace
