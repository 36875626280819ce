/*
 * Exercises the payee list, the form that adds or edits a payee, and the paged list of payments to
 * one payee, by driving the screens and then looking at the database or the recorded answers. The
 * list has two modes: with selectOnly it is a picker that answers its delegate and has an extra
 * first section, without it a chosen payee leads to the payments. Payees are inserted before a
 * list is opened, into a table the fixture has emptied. The payments tests build on the same
 * fixture.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/screens/entry/ExpenseAddViewController.h"
#include "Classes/screens/entry/PayeeAddViewController.h"
#include "Classes/screens/entry/PayeeViewController2.h"
#include "Classes/screens/entry/PaymentsViewController.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "EntryTestSupport.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Sql.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/TextView.h"
#include "support/BackupRoundTrip.h"

namespace {

class PayeeViewController2Test : public testenv::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        entrytest::useHome("USD", "en_US");
        // Tests address payees by section and row, and a payee already in the table would shift
        // those positions.
        exec("DELETE FROM Payee;");
    }
    // Returns the key of the new payee, taken as the highest in the table. That holds as long as
    // keys grow with each insert.
    static int payee(const std::string& name) {
        exec(fnd::sql("INSERT INTO Payee (name, accountNum, phoneNum, webURL, notes) VALUES (%@, '', '', '', '');",
                      name));
        return std::stoi(value("SELECT max(key) FROM Payee;"));
    }
    // The mode and the delegate are set before the list is shown, because the mode decides which
    // sections there are. Call this after the payees are inserted; tests that add more open a new
    // list.
    std::shared_ptr<PayeeViewController2> open(bool selectOnly) {
        list = ScreenCatalogue::open<PayeeViewController2>("PayeeViewController2");
        list->selectOnly = selectOnly;
        list->delegate = &answers;
        list->delegateContext = "Payee";
        show(ui::NavigationController::withRoot(list));
        d.layout();
        return list;
    }
    // The name a row of the list shows.
    std::string shown(ui::IndexPath ip) { return list->tableViewCellForRow(*d.table(), ip)->textLabel()->text(); }
    // Asks the list for each row's cell directly, so rows outside the visible part are included.
    std::vector<std::string> shownNames(int section) {
        std::vector<std::string> names;
        for (int row = 0; row < d.table()->numberOfRowsInSection(section); ++row)
            names.push_back(shown({section, row}));
        return names;
    }
    entrytest::Answers answers;
    std::shared_ptr<PayeeViewController2> list;
};

TEST_P(PayeeViewController2Test, ThePickerOffersNoPayeeFirstAndAnswersKeysAndNames) {
    open(true);
    EXPECT_EQ(d.title(), "Select Payee");
    auto& table = *d.table();
    // 1 + 26 + 1 = 28. In the picker B is therefore section 2, E is 5 and "#" is 27; without the
    // no-payee row each index is one lower, which makes E 4, Z 25 and "#" 26.
    EXPECT_EQ(table.numberOfSections(), 28) << "no payee, A to Z and #";
    EXPECT_EQ(table.numberOfRowsInSection(0), 1);
    ASSERT_TRUE(d.selectRow("Select No Payee"));
    // Choosing no payee is an answer too, with key 0 and an empty name.
    EXPECT_EQ(answers.last().extraParam2.asInt(), 0);
    EXPECT_EQ(answers.last().extraParam3.asString(), "");

    const int emile = payee("Émile");
    payee("bakery");
    payee("Zoo");
    payee("42 Corner");
    open(true);
    EXPECT_EQ(shown({5, 0}), "Émile") << "the letters' sections follow the no-payee row";
    EXPECT_EQ(shown({2, 0}), "bakery");
    EXPECT_EQ(shown({27, 0}), "42 Corner");
    ASSERT_TRUE(d.selectRow("Émile"));
    EXPECT_EQ(answers.last().extraParam.asString(), "Payee");
    EXPECT_EQ(answers.last().extraParam2.asInt(), emile);
    EXPECT_EQ(answers.last().extraParam3.asString(), "Émile");
}

// A section gathers names by their first letter whatever its case or accent, and orders them by the
// locale; names that start with anything else, or with nothing, are under "#".
TEST_P(PayeeViewController2Test, EachSectionHoldsItsLettersInTheLocalesOrder) {
    // The emoji name contains letters, but only its first character decides the section, so it
    // goes under "#". The two payees called Zoo are separate rows and both must be listed.
    for (const char* name : {"eel", "Émile", "Eagle", "émile", "Zoo", "Zoo", "42 Corner", "", "😀 Café"}) payee(name);
    exec("INSERT INTO Payee (name) VALUES (NULL);");
    open(false);
    EXPECT_EQ(shownNames(4), (std::vector<std::string>{"Eagle", "eel", "émile", "Émile"}));
    EXPECT_EQ(shownNames(25), (std::vector<std::string>{"Zoo", "Zoo"}));
    EXPECT_EQ(shownNames(26).size(), 4u) << "digits, an emoji, an empty name and no name";
    auto& table = *d.table();
    EXPECT_EQ(table.numberOfRowsInSection(4), 4);
    EXPECT_EQ(table.numberOfRowsInSection(26), 4);
    // A letter without names keeps its section, with no rows, so the section numbers do not depend
    // on the data.
    EXPECT_EQ(table.numberOfRowsInSection(0), 0);
}

// A crowded letter is put in order only where rows are shown, in any order the person scrolls:
// case alternates, so the bytes' order is not the locale's.
TEST_P(PayeeViewController2Test, RowsShownAnywhereInACrowdedLetterAreInTheLocalesOrder) {
    constexpr int kPayees = 300;
    auto nameOf = [](int i) {
        // Adding 1000 and dropping the first digit pads the number to three places: 7 becomes 1007
        // and then "007".
        const std::string digits = std::to_string(1000 + i).substr(1);
        // Compared by bytes, each "Ab" would come before each "ab". The locale looks at the
        // letters first and the case last, so the number decides and row i shows nameOf(i).
        return (i % 2 ? "ab " : "Ab ") + digits;
    };
    // 7 and 300 share no factor, so (i * 7) % 300 takes each number from 0 to 299 once, in a
    // scattered order: 0, 7, 14 and so on, with i = 43 giving 301 % 300 = 1.
    for (int i = 0; i < kPayees; ++i) payee(nameOf((i * 7) % kPayees));
    open(false);
    ASSERT_EQ(d.table()->numberOfRowsInSection(0), kPayees);
    // The jumps come before the walk from the top, so the walk also checks that rows put in order
    // early still agree with those ordered later.
    for (int row : {250, 3, 128, 299, 64, 63, 0, 190}) EXPECT_EQ(shown({0, row}), nameOf(row)) << row;
    for (int row = 0; row < kPayees; ++row) ASSERT_EQ(shown({0, row}), nameOf(row)) << row;
}

// Names as people type them, each added many times over, crowd one letter, so that its rows are put
// in order in several steps. Whichever row is asked for first, each row shows and answers the payee
// the locale puts there; names the locale holds equal come by their bytes (typed decomposed first),
// and payees of the same name in the order they were added.
TEST_P(PayeeViewController2Test, ACrowdedLetterListsTypedNamesInTheLocalesOrderFromAnyFirstRow) {
    // clang-format off
    const std::vector<std::string> inOrder = {
        "Eat at Zoe's", "Eat at Zoë's",                     // an accent counts only after the letters
        "emile", "Emile", "émile", "E\u0301mile", "Émile",  // small letters first; the same É typed two ways
        "Emma",
        "eve", "Eve", "EVE", "Ève",                         // a name before its longer forms
        "Eve 😀", "Eve 10", "Eve 2", "Eve 李",               // symbols, then digits one by one, then letters
        "Eve's Café",                                       // a space before an apostrophe
    };
    // clang-format on
    constexpr int kCopies = 36;
    // For each name, the keys of its copies in the order they were added, which is the order the
    // list must give payees of the same name.
    std::vector<std::vector<int>> keys(inOrder.size());
    // One transaction holds all 17 * 36 = 612 inserts, which would otherwise be committed one by
    // one.
    exec("BEGIN;");
    // Each round adds the names from last to first, so the order of insertion is the reverse of
    // the expected one and copies of a name lie 17 inserts apart. Testing name-- > 0 lets the
    // unsigned index reach 0 in the body and stop there.
    for (int copy = 0; copy < kCopies; ++copy)
        for (std::size_t name = inOrder.size(); name-- > 0;) keys[name].push_back(payee(inOrder[name]));
    exec("COMMIT;");
    // Each name fills 36 rows in a row, tagged with the payee's key. Row 40, for example, is 36 +
    // 4: the fifth copy of the second name.
    std::vector<std::string> expected;
    for (std::size_t name = 0; name < inOrder.size(); ++name)
        for (int key : keys[name]) expected.push_back(inOrder[name] + " #" + std::to_string(key));
    const int rows = static_cast<int>(expected.size());
    constexpr int kLetterE = 5;  // after the no-payee row

    // What a row shows, with the key the picker answers for it.
    auto rowAt = [&](int row) {
        const std::string name = shown({kLetterE, row});
        // Leaves early when the row cannot be chosen; otherwise the answer of an earlier row would
        // be read as this one's.
        if (!d.selectRow(ui::IndexPath{kLetterE, row})) return name + " (not chosen)";
        const auto& answer = answers.last();
        const std::string answered = answer.extraParam3.asString();
        // A name in the answer that differs from the one shown is written into the text, so a
        // single comparison covers the row, the key and the name.
        return name + " #" + std::to_string(answer.extraParam2.asInt()) + (answered == name ? "" : " as " + answered);
    };
    open(true);
    ASSERT_EQ(d.table()->numberOfRowsInSection(kLetterE), rows);
    for (int row = 0; row < rows; ++row) ASSERT_EQ(rowAt(row), expected[row]) << "row " << row << " from the top";
    // A newly opened list has shown no rows yet, so the first request lands in the middle of the
    // letter: row 150 is 4 * 36 + 6, a copy of the fifth name.
    open(true);
    for (int row : {150, 40, 303, rows - 1, 0})
        ASSERT_EQ(rowAt(row), expected[row]) << "row " << row << " asked for first";
    for (int row = 0; row < rows; ++row) ASSERT_EQ(rowAt(row), expected[row]) << "row " << row << " after a jump";
}

TEST_P(PayeeViewController2Test, TheListShowsEachPayeesTotalInTheHomeCurrency) {
    const int shop = payee("Shop");
    payee("Idle");
    // Shop's total is 10 + 22 = 32. The EUR expense counts with its home amount of 22 and not with
    // its 20, and the 99 is left out because isDetailEntry is 'N'. Idle has no expenses and must
    // show zero, not a blank.
    exec(
        fnd::sql("INSERT INTO Expense (date, amount, isDetailEntry, payeeKey, currency, currencyAmount) VALUES "
                 "('2026-12-01', 10, 'Y', %d, 'USD', '10'), ('2026-12-02', 22, 'Y', %d, 'EUR', '20'), "
                 "('2026-12-03', 99, 'N', %d, 'USD', '99');",
                 shop, shop, shop));
    open(false);
    EXPECT_EQ(d.title(), "Payees");
    ASSERT_TRUE(d.cell("Shop"));
    EXPECT_EQ(d.cell("Shop")->detailTextLabel()->text(), "$32.00");
    EXPECT_EQ(d.cell("Idle")->detailTextLabel()->text(), "$0.00");
}

TEST_P(PayeeViewController2Test, AddingRefusesANameTakenInAnyCaseAndKeepsQuotes) {
    payee("Émile's");
    open(false);
    list->addPayee();  // the "+" of the bar
    d.layout();
    EXPECT_EQ(d.title(), "Add Payee");
    EXPECT_FALSE(d.exists("Delete Payee"));
    ASSERT_TRUE(d.tap("Save"));
    EXPECT_EQ(d.text("statusMessage"), "Name required");
    // Only the case differs from the stored name, but it includes the accented É, which a
    // comparison that folds just the ASCII letters would not match.
    ASSERT_TRUE(d.type("name", "ÉMILE'S"));
    ASSERT_TRUE(d.tap("Save"));
    EXPECT_EQ(d.text("statusMessage"), "A payee with this name already exists");
    ASSERT_TRUE(d.clearText("name"));
    ASSERT_TRUE(d.type("name", "O'Brien"));
    ASSERT_TRUE(d.type("accountNumber", "12'34"));
    // type() reports false because of the refused letter, yet the characters around it stay in the
    // field: "+1a-2" is saved as "+1-2".
    EXPECT_FALSE(d.type("phoneNumber", "+1a-2")) << "the letter is refused";
    ASSERT_TRUE(d.tap("Save"));
    d.layout();
    EXPECT_EQ(d.title(), "Payees");
    EXPECT_EQ(value("SELECT accountNum || '|' || phoneNum FROM Payee WHERE name = 'O''Brien';"), "12'34|+1-2")
        << "a letter never reaches the phone field";
    // Saving a new payee also records it as the last one used.
    EXPECT_EQ(value("SELECT lastUsedPayee FROM Settings;"), value("SELECT key FROM Payee WHERE name = 'O''Brien';"));
    EXPECT_TRUE(d.cell("O'Brien"));
    // By now the database holds quotes in a name and in an account number as well as an accent,
    // and all of them have to survive the backup.
    EXPECT_TRUE(testenv::backupComesBackWhole());
}

TEST_P(PayeeViewController2Test, EditingMayTakeAnotherNameAndDeletingClosesThePaymentsToo) {
    payee("Alpha");
    const int beta = payee("Beta");
    exec(fnd::sql("UPDATE Payee SET accountNum = '12-34', notes = 'Thé' WHERE key = %d;", beta));
    open(false);
    ASSERT_TRUE(d.selectRow("Beta"));
    EXPECT_EQ(d.text("label2"), "Payments");
    ASSERT_TRUE(d.tap("Edit"));
    EXPECT_EQ(d.title(), "Update Payee");
    EXPECT_EQ(d.text("accountNumber"), "12-34") << "the chosen payee comes whole, not just its name";
    EXPECT_EQ(d.text("notes"), "Thé");
    ASSERT_TRUE(d.clearText("name"));
    // Alpha is already in the table and differs only in case. Adding would refuse this name, but
    // an edit accepts it.
    ASSERT_TRUE(d.type("name", "alpha"));
    ASSERT_TRUE(d.tap("Save"));
    d.layout();
    EXPECT_EQ(value(fnd::sql("SELECT name FROM Payee WHERE key = %d;", beta)), "alpha");

    // Saving has gone back to the payments, whose Edit button opens the form again. Deleting must
    // close both screens, since the payments would otherwise stay open on a payee that is gone.
    ASSERT_TRUE(d.tap("Edit"));
    ASSERT_TRUE(d.tap("Delete Payee"));
    ASSERT_TRUE(d.pressSheetButton("OK"));
    d.layout();
    EXPECT_EQ(d.title(), "Payees");
    EXPECT_EQ(value(fnd::sql("SELECT count(*) FROM Payee WHERE key = %d;", beta)), "0");
    EXPECT_FALSE(d.cell("alpha"));
}

TEST_P(PayeeViewController2Test, TheFormMovesOutOfTheKeyboardsWayAndBordersItsNotes) {
    open(false);
    list->addPayee();
    d.layout();
    const bool tablet = kind() == ui::DeviceKind::Tablet;
    const auto notes = d.find<ui::TextView>("notes");
    ASSERT_TRUE(notes);
    EXPECT_EQ(notes->borderWidth(), 1);
    EXPECT_EQ(notes->borderColor(), ui::Color::white(2.0 / 3.0, tablet ? 0.25 : 0.4));

    auto& form = *d.find("innerView");
    // The resting place, read before a field is tapped. Later positions are measured from it, and
    // ending a field has to bring the form back exactly here.
    const double top = form.frame().y;
    ASSERT_TRUE(d.tap("webURL"));
    EXPECT_EQ(form.frame().y, top - (tablet ? 0 : 75)) << "the web site on phones";
    ASSERT_TRUE(d.pressReturn("webURL"));
    EXPECT_EQ(form.frame().y, top);
    ASSERT_TRUE(d.tap("notes"));
    EXPECT_EQ(form.frame().y, top - (tablet ? 50 : 170)) << "the notes; a tablet stands in landscape";
    // type() returns false because the line break is not entered as text; it ends the editing, and
    // the form goes back down.
    EXPECT_FALSE(d.type("notes", "\n")) << "a line break ends the notes";
    EXPECT_EQ(form.frame().y, top);
    if (tablet) {
        ui::Device::setOrientation(ui::InterfaceOrientation::Portrait);
        // Read again after the turn, so that the check compares two upright positions and does not
        // depend on where the form stood in landscape.
        const double upright = form.frame().y;
        ASSERT_TRUE(d.tap("notes"));
        EXPECT_EQ(form.frame().y, upright) << "an upright tablet leaves room for the keyboard";
    }
}

TEST_P(PayeeViewController2Test, OpenedFromTheMenuTheListCarriesTheMenuButtonOnPhones) {
    // Opened by hand and not with open(), because the flag is set before the list is shown and
    // open() leaves it alone.
    list = ScreenCatalogue::open<PayeeViewController2>("PayeeViewController2");
    list->setReturnToMenu(true);
    show(ui::NavigationController::withRoot(list));
    d.layout();
    EXPECT_EQ(d.exists("Menu"), kind() != ui::DeviceKind::Tablet);
    open(false);
    EXPECT_FALSE(d.exists("Menu")) << "not without the menu";
}

TEST_P(PayeeViewController2Test, TheWebButtonOpensOnlyHttpAddresses) {
    const struct {
        const char* typed;
        std::optional<std::string> opened;
    } cases[] = {
        {"example.com/a b", "http://example.com/a%20b"},
        {"https://bank.example/pay?x=1", "https://bank.example/pay?x=1"},
        {"HTTP://EXAMPLE.COM", "HTTP://EXAMPLE.COM"},
        {"www.example.com:8080/x", "http://www.example.com:8080/x"},
        {"javascript:alert(1)", std::nullopt},
        {"file:///etc/passwd", std::nullopt},
        {"brivane://restore?x", std::nullopt},
        {"mailto:a@b.c", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(PayeeAddViewController::webAddress(c.typed), c.opened);
    }
    const int shop = payee("Shop");
    exec(fnd::sql("UPDATE Payee SET webURL = 'javascript:alert(1)' WHERE key = %d;", shop));
    auto form = ScreenCatalogue::open<PayeeAddViewController>("PayeeAddViewController");
    form->payee = Payee{shop, "Shop", "", "", "javascript:alert(1)", ""};
    show(ui::NavigationController::withRoot(form));
    ASSERT_TRUE(d.tap("Open Web Site"));
    EXPECT_TRUE(ui::Application::shared().openedURLs().empty());
    ASSERT_TRUE(d.clearText("webURL"));
    ASSERT_TRUE(d.type("webURL", "shop.example"));
    // The new address has been typed but not saved, so the button goes by what the field holds and
    // not by the stored payee.
    ASSERT_TRUE(d.tap("Open Web Site"));
    ASSERT_EQ(ui::Application::shared().openedURLs().size(), 1u);
    EXPECT_EQ(ui::Application::shared().openedURLs()[0], "http://shop.example");
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, PayeeViewController2Test, testenv::everyDeviceKind(), testenv::deviceKindName);

// ---- The payments to one payee ----

class PaymentsViewControllerTest : public PayeeViewController2Test {
protected:
    // Replaces all categories with one pair of known keys, then adds count expenses on the 1st,
    // 2nd and following days of November, each with its day as the amount. The highest number is
    // therefore the newest. Keep count within the 30 days of the month; the largest used here is
    // 15 + 3 = 18.
    void payments(int payeeKey, int count) {
        exec("DELETE FROM SubCategory;");
        exec("DELETE FROM Category;");
        exec("INSERT INTO Category (key, name, icon, deleteOK, seqNum) VALUES (900, 'Food', '', 'Y', 0);");
        exec(
            "INSERT INTO SubCategory (key, catKey, name, icon, deleteOK, seqNum) VALUES (901, 900, 'Lunch', "
            "'Lunch.png', 'Y', 0);");
        for (int i = 1; i <= count; ++i)
            exec(
                fnd::sql("INSERT INTO Expense (date, catKey, subCatKey, amount, isDetailEntry, payeeKey) VALUES "
                         "(%@, 900, 901, %d, 'Y', %d);",
                         fnd::format("2026-11-%02d", i), i, payeeKey));
    }
    // The name is "Shop" whichever key is passed, and the title shows this name. The key alone
    // decides which payments are read.
    std::shared_ptr<PaymentsViewController> openPayments(int payeeKey) {
        screen = ScreenCatalogue::open<PaymentsViewController>("PaymentsViewController");
        screen->payee = Payee{payeeKey, "Shop", "", "", "", ""};
        show(ui::NavigationController::withRoot(screen));
        d.layout();
        return screen;
    }
    std::shared_ptr<PaymentsViewController> screen;
};

TEST_P(PaymentsViewControllerTest, PagesOfAPhoneOrTabletPageEachNewestFirst) {
    const int shop = payee("Shop");
    const int page = kind() == ui::DeviceKind::Tablet ? 15 : 10;
    // Three more than a page: 13 payments on phones and 18 on tablets, so the second page holds 3.
    payments(shop, page + 3);
    // Both rows are newer than the rest, so if either were listed it would come first and the date
    // check below would see December. One is marked 'N'; the other points to subcategory 999,
    // which payments() has not created.
    exec(
        fnd::sql("INSERT INTO Expense (date, catKey, subCatKey, amount, isDetailEntry, payeeKey) VALUES "
                 "('2026-12-01', 900, 901, 50, 'N', %d), ('2026-12-02', 900, 999, 50, 'Y', %d);",
                 shop, shop));
    openPayments(shop);
    auto& title = *screen->titleView();
    EXPECT_EQ(title.label()->text(), "Shop");
    ASSERT_EQ(static_cast<int>(screen->items().size()), page);
    EXPECT_EQ(screen->items().front().date, fnd::format("2026-11-%02d", page + 3)) << "master rows and rows of a "
                                                                                      "deleted subcategory do not show";
    // The inserts name no currency, so the payment reads as one in the home currency.
    EXPECT_EQ(screen->items().front().currency, "USD");
    EXPECT_FALSE(title.prevButton()->isEnabled());
    EXPECT_TRUE(title.nextButton()->isEnabled());
    ASSERT_TRUE(d.tap(*title.nextButton()));
    EXPECT_EQ(screen->items().size(), 3u);
    EXPECT_FALSE(title.nextButton()->isEnabled());
    EXPECT_TRUE(title.prevButton()->isEnabled());
    ASSERT_TRUE(d.tap(*title.prevButton()));
    EXPECT_EQ(screen->pageIndex(), 0);

    // A payee without payments: nothing to page.
    openPayments(payee("Idle"));
    EXPECT_TRUE(screen->items().empty());
    EXPECT_FALSE(screen->titleView()->prevButton()->isEnabled());
    EXPECT_FALSE(screen->titleView()->nextButton()->isEnabled());
}

TEST_P(PaymentsViewControllerTest, AnExactlyFullLastPageLeadsToAnEmptyPage) {
    const int shop = payee("Shop");
    payments(shop, PaymentsViewController::pageSize());
    openPayments(shop);
    // A full page still offers the next one although nothing follows it, whereas the short page of
    // 3 in the test above does not. The person then sees an empty page, and the screen has to cope
    // with that.
    ASSERT_TRUE(screen->titleView()->nextButton()->isEnabled());
    ASSERT_TRUE(d.tap(*screen->titleView()->nextButton()));
    EXPECT_TRUE(screen->items().empty());
}

TEST_P(PaymentsViewControllerTest, ATappedPaymentOpensTheExpenseFormOnIt) {
    const int shop = payee("Shop");
    payments(shop, 2);
    openPayments(shop);
    ASSERT_TRUE(d.selectRow(ui::IndexPath{0, 0}));
    auto form =
        std::dynamic_pointer_cast<ExpenseAddViewController>(screen->navigationController()->topViewController());
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->expense);
    // Row 0 is the newer of the two payments, the one of the 2nd, so the form must have received
    // the tapped row and not the first one inserted.
    EXPECT_EQ(form->expense->date, "2026-11-02");
    EXPECT_EQ(d.title(), "Update Expense");
    EXPECT_EQ(d.text("payee"), "Shop");
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, PaymentsViewControllerTest, testenv::everyDeviceKind(), testenv::deviceKindName);

}  // namespace
