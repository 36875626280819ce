/*
 * Drives the expense form through its buttons, sheets and child-screen answers, then checks what
 * reached the screen, the database and the receipts directory. The fixture seeds a GBP home with
 * two foreign currencies, three subcategories and a payee; its helpers put a form on a navigation
 * stack and feed it the answers its pickers would give. A photo is written on the form's own
 * queue, so tests wait for that queue and then drain the UI before they judge how a save with a
 * photo ended. The remembered date and the save under way are shared between forms, hence the
 * reset around each test.
 */
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <cstdlib>
#include <functional>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/Money.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/app/iBrivaneAppDelegate.h"
#include "Classes/screens/entry/ExpenseAddViewController.h"
#include "Classes/screens/entry/MultiCategoriesVC.h"
#include "Classes/screens/entry/ReceiptPhoto.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "EntryTestSupport.h"
#include "Platform/foundation/Clock.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"
#include "Platform/ui/NavigationController.h"

namespace {

using entrytest::addAccount;

// A small JPEG photo.
std::vector<std::uint8_t> jpegPhoto(int width = 16, int height = 12) {
    // Three bytes per pixel, all 200, give an evenly grey picture. The default size, 16 by 12, is
    // what the photo test expects to read back from the file.
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width * height * 3), 200);
    tjhandle encoder = tjInitCompress();
    // A null buffer with no flags lets tjCompress2 allocate the output itself, which is why it is
    // released with tjFree and not with free or delete.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // The first 0 is the pitch: rows are tightly packed, width * 3 bytes each. 90 is the JPEG
    // quality.
    tjCompress2(encoder, pixels.data(), width, 0, height, TJPF_RGB, &out, &size, TJSAMP_420, 90, 0);
    std::vector<std::uint8_t> bytes(out, out + size);
    tjFree(out);
    tjDestroy(encoder);
    return bytes;
}

// The expense row as the lists hand it to the form.
std::shared_ptr<Expense> storedExpense(int key) {
    // The inner joins find no row when the category or subcategory is missing, so such an expense
    // gives nullptr just as an unknown key does. Columns are read by position below: the order in
    // the SELECT and the indexes 0 to 15 have to change together.
    fnd::SqlStatement r(Utilities::theDateBase(),
                        fnd::sql("SELECT E.key, E.date, E.catKey, E.subCatKey, C.name, S.name, E.amount, E.periods, "
                                 "E.notes, E.masterKey, E.payFrom, E.payeeKey, E.billKey, E.currency, "
                                 "E.currencyAmount, E.includesReceipt FROM Expense E JOIN SubCategory S ON "
                                 "E.subCatKey = S.key JOIN Category C ON E.catKey = C.key WHERE E.key = %d;",
                                 key));
    if (!r.step()) return nullptr;
    auto e = std::make_shared<Expense>();
    e->key = r.columnInt(0);
    e->date = r.columnText(1);
    e->catKey = r.columnInt(2);
    e->subCatKey = r.columnInt(3);
    e->catName = r.columnText(4);
    e->subCatName = r.columnText(5);
    e->amount = r.columnDouble(6);
    e->periods = r.columnInt(7);
    e->notes = r.columnText(8);
    e->masterKey = r.columnInt(9);
    e->payFrom = r.columnInt(10);
    e->payeeKey = r.columnInt(11);
    e->billKey = r.columnInt(12);
    e->currency = r.columnText(13);
    e->currencyAmount = r.columnText(14);
    // The flag is text in the table; whatever is not exactly "Y" counts as no receipt.
    e->includesReceipt = r.columnText(15) == "Y";
    return e;
}

// Keeps the navigation stack and the keys of the seeded rows for the tests. The static helpers
// answer on behalf of a child screen, so a test can fill in a form without walking through the
// pickers.
class ExpenseAddViewControllerTest : public testenv::ScreenFixture {
protected:
    // The base fixture is set up first because the inserts below go through its database; TearDown
    // undoes things in the opposite order.
    void SetUp() override {
        ScreenFixture::SetUp();
        // What the forms share outlives any single form: without this, a date saved in one test
        // could become the starting date of the next.
        ExpenseAddViewController::resetSharedStateForTesting();
        ui::ImagePickerController::setCameraAvailable(false);
        entrytest::useHome("GBP", "en_GB");
        // A rate is the worth of one foreign unit in the home currency: at 0.8, 10.00 USD count as
        // 8.00 GBP. The amounts used in the tests below rest on this.
        exec(
            "INSERT INTO Currency (code, locale, name, exchangeRate) VALUES ('EUR', 'fr_FR', 'Euro (EUR)', '0.9'), "
            "('USD', 'en_US', 'US Dollar (USD)', '0.8');");
        groceries = subCategory("Food", "Groceries");
        rent = subCategory("House", "Rent");
        fuel = subCategory("Car", "Fuel");
        exec("INSERT INTO Payee (name) VALUES ('Grocer');");
        // Reads back the key of the row just inserted, which is the highest one as long as keys
        // ascend.
        grocer = std::atoi(value("SELECT max(key) FROM Payee;").c_str());
    }
    void TearDown() override {
        ui::ImagePickerController::setCameraAvailable(false);
        ExpenseAddViewController::resetSharedStateForTesting();
        ScreenFixture::TearDown();
    }
    // Adds a new category on each call, then hangs the subcategory on the highest category key,
    // which is the one just inserted. Returns the subcategory's key, not the category's.
    int subCategory(const std::string& category, const std::string& name) {
        exec(fnd::sql("INSERT INTO Category (name, icon, deleteOK) VALUES (%@, 'Cart.png', 'Y');", category));
        exec(
            fnd::sql("INSERT INTO SubCategory (catKey, name, icon, deleteOK, expenseType) VALUES ((SELECT max(key) "
                     "FROM Category), %@, 'Cart.png', 'Y', 1);",
                     name));
        return std::atoi(value("SELECT max(key) FROM SubCategory;").c_str());
    }
    // Starts a fresh stack with a bare controller at its root, so a form that closes has something
    // to fall back to and isOpen() turns false. The stack of an earlier open() is replaced in
    // `nav`.
    std::shared_ptr<ExpenseAddViewController> open(std::function<void(ExpenseAddViewController&)> setup = {}) {
        auto root = std::make_shared<ui::ViewController>();
        nav = ui::NavigationController::withRoot(root);
        show(nav);
        return push(std::move(setup));
    }
    // Adds a form on top of the current stack, so open() must have run before. `setup` is called
    // before the push: an expense or a bill assigned there is in place by the time the form is
    // shown.
    std::shared_ptr<ExpenseAddViewController> push(std::function<void(ExpenseAddViewController&)> setup = {}) {
        auto form = ScreenCatalogue::open<ExpenseAddViewController>("ExpenseAddViewController");
        if (setup) setup(*form);
        nav->pushViewController(form, false);
        d.layout();
        return form;
    }
    // The child screen the form shows: on its stack (phones) or in its popover (tablets).
    std::shared_ptr<ui::ViewController> shownChild(ExpenseAddViewController& form) {
        // In a popover the child sits inside a navigation controller; with other content the
        // answer is nullptr, which callers have to check.
        if (auto* popover = form.childScreens().popover()) {
            auto* inner = dynamic_cast<ui::NavigationController*>(popover->contentViewController().get());
            return inner ? inner->topViewController() : nullptr;
        }
        return nav->topViewController();
    }
    // Looks at the top of the stack only: a form covered by another one counts as not open.
    bool isOpen(const std::shared_ptr<ExpenseAddViewController>& form) { return nav->topViewController() == form; }
    // The amount pad's answer.
    static void amount(ExpenseAddViewController& form, const std::string& currency, const std::string& typed,
                       const std::string& native) {
        // Nothing is converted here. `typed` is the amount in `currency` and `native` its worth at
        // home, so the caller supplies a matching pair, such as USD 60.00 and 48.00.
        auto pad = std::make_shared<AmountInputController>();
        form.aiControllerDone(*pad, currency, typed, native);
    }
    // Key 0 with an empty name answers "no account". The form is passed as its own child because
    // the call needs some controller.
    static void account(ExpenseAddViewController& form, int key, const std::string& name) {
        form.childControllerDone(form, true, "PayFrom", key, name);
    }
    // A new expense of 12.50 GBP in Food/Groceries, with a photo when asked, saved.
    int addGroceries(bool withPhoto) {
        // The form closes only after its photo is written and the UI has handled the answer, hence
        // the wait and then the drain before isOpen() is checked. The highest key is that of the
        // expense just added.
        auto form = open();
        form->categorySelectControllerSelectedCategory("Food", "Groceries", 0, 0);
        amount(*form, "GBP", "12.50", "12.50");
        if (withPhoto) attachPhoto();
        EXPECT_TRUE(d.tap("Save"));
        form->waitForReceiptFiles();
        d.drain();
        EXPECT_FALSE(isOpen(form));
        return std::atoi(value("SELECT max(key) FROM Expense;").c_str());
    }
    // Works on a form without a photo, where a single tap on the receipt brings up the sheet. A
    // failed ASSERT leaves this helper only; the calling test runs on.
    void attachPhoto() {
        ASSERT_TRUE(d.tap("Receipt"));
        ASSERT_TRUE(d.pressSheetButton("Photo Library"));
        ASSERT_TRUE(d.upload(jpegPhoto(), "image/jpeg"));
    }
    // atoi turns text without a leading number into 0, so an empty answer reads as 0.
    int count(const std::string& sql) { return std::atoi(value(sql).c_str()); }

    // The stack made by the last open(); push() adds to it.
    std::shared_ptr<ui::NavigationController> nav;
    int groceries = 0, rent = 0, fuel = 0, grocer = 0;
};

// The checks run in a fixed order and the first that fails sets the message: the first case lacks
// both category and date and reports the category. A refused save keeps the form open and adds no
// row.
TEST_P(ExpenseAddViewControllerTest, SaveChecksCategoryThenDateThenTheAccountsCurrency) {
    const int pounds = addAccount("Cash", "Wallet", 0, 0, "GBP");
    const int euros = addAccount("Euro Card", "Credit", 0, 1, "EUR");
    struct Case {
        const char* name;
        bool category;
        bool date;
        int account;  // 0: none
        const char* currency;
        const char* message;  // nullptr: saved
    };
    // A euro account takes nothing but euros here, not even pounds, the home currency. A
    // home-currency account, or none at all, accepts dollars too.
    const Case cases[] = {
        {"no category (and no date)", false, false, 0, "GBP", "Category required"},
        {"no date", true, false, 0, "GBP", "Expense date required"},
        {"dollars from a euro account", true, true, euros, "USD", "Currency does not match account"},
        {"pounds (home) from a euro account", true, true, euros, "GBP", "Currency does not match account"},
        {"euros from a euro account", true, true, euros, "EUR", nullptr},
        {"dollars from a home-currency account", true, true, pounds, "USD", nullptr},
        {"dollars from no account", true, true, 0, "USD", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows saved by earlier cases stay in the table, so each case compares with the count it
        // started from.
        const int before = count("SELECT count(*) FROM Expense;");
        auto form = open();
        // The account is answered even when there is none, so that an account the form may have
        // started with does not decide the case.
        account(*form, c.account, c.account ? "chosen" : "");
        if (c.category) form->categorySelectControllerSelectedCategory("Food", "Groceries", 0, 0);
        // A new form comes with a date filled in; a missing one has to be made by emptying the
        // field.
        if (!c.date) d.find<ui::TextField>("expDate")->setText("");
        // The euro case also hands in 8.00, although 0.9 would make it 9.00: the form stores the
        // home amount it is given and does not convert again on Save.
        amount(*form, c.currency, "10.00", c.currency == std::string("GBP") ? "10.00" : "8.00");
        ASSERT_TRUE(d.tap("Save"));
        if (c.message) {
            EXPECT_EQ(d.text("statusLabel"), c.message);
            EXPECT_TRUE(isOpen(form));
            EXPECT_EQ(count("SELECT count(*) FROM Expense;"), before);
        } else {
            EXPECT_FALSE(isOpen(form));
            EXPECT_EQ(count("SELECT count(*) FROM Expense;"), before + 1);
            // The two amounts look different because `amount` is a number, which SQLite prints as
            // 8.0, while `currencyAmount` is text and keeps its 10.00.
            EXPECT_EQ(value("SELECT currency || ' ' || currencyAmount || ' ' || amount FROM Expense ORDER BY key "
                            "DESC LIMIT 1;"),
                      std::string(c.currency) + " 10.00 " + (c.currency == std::string("GBP") ? "10.0" : "8.0"));
        }
    }
}

// A save makes its expense date the starting date of new forms for 300 seconds. The test looks
// just before and just after that limit: at 299 seconds Dec 1 is still offered, at 301 the form is
// back to today, Dec 13.
TEST_P(ExpenseAddViewControllerTest, ANewFormStartsOnTheLastSavedDateForFiveMinutes) {
    // With a manual clock the time moves only when the test moves it, so the seconds since the
    // save are exact.
    fnd::Clock::setManual(testenv::localTime(2026, 12, 13, 10, 0, 0));
    auto form = open();
    EXPECT_EQ(d.text("expDate"), "Dec 13, 2026");
    form->categorySelectControllerSelectedCategory("Food", "Groceries", 0, 0);
    // The chosen day differs from today, otherwise the remembered date and the default could not
    // be told apart.
    form->childControllerDone(*form, false, "SelectDate", fnd::Date{testenv::localTime(2026, 12, 1)}, nullptr);
    ASSERT_TRUE(d.tap("Save"));
    EXPECT_EQ(value("SELECT date FROM Expense;"), "2026-12-01");

    fnd::Clock::advance(299);  // 10:04:59
    push();
    EXPECT_EQ(d.text("expDate"), "Dec 1, 2026");
    fnd::Clock::advance(2);  // 10:05:01
    push();
    EXPECT_EQ(d.text("expDate"), "Dec 13, 2026");

    // Editing an expense never changes the remembered date.
    fnd::Clock::setManual(testenv::localTime(2026, 12, 13, 11, 0, 0));
    // Key 1 is the expense saved at the start of this test.
    auto edit = push([](ExpenseAddViewController& f) { f.expense = storedExpense(1); });
    // At 11:00 the five minutes of the first save are long over. If this edit were remembered, the
    // next form would show Dec 5; Dec 13 shows that it was not.
    edit->childControllerDone(*edit, false, "SelectDate", fnd::Date{testenv::localTime(2026, 12, 5)}, nullptr);
    ASSERT_TRUE(d.tap("Save"));
    push();
    EXPECT_EQ(d.text("expDate"), "Dec 13, 2026");
}

// Two separate conditions block the form: a photo request, which belongs to one form and lasts
// until the sheet is answered, and a save under way, which holds for all forms until the photo is
// written.
TEST_P(ExpenseAddViewControllerTest, SaveAndCancelAreIgnoredWhileAPhotoIsAskedForOrASaveIsUnderWay) {
    auto form = open();
    form->categorySelectControllerSelectedCategory("Food", "Groceries", 0, 0);
    ASSERT_TRUE(d.tap("Receipt"));
    EXPECT_TRUE(form->photoRequestPending());
    // The sheet covers the bar: the form's own operations are what a stray tap would reach.
    form->addUpdateExpense();
    form->returnToPrevious();
    // Both calls were ignored: the cancel did not pop the form and the save, though a category is
    // chosen, added no row.
    EXPECT_TRUE(isOpen(form));
    EXPECT_EQ(count("SELECT count(*) FROM Expense;"), 0);
    ASSERT_TRUE(d.pressSheetButton("Photo Library"));
    ASSERT_TRUE(d.upload(jpegPhoto(), "image/jpeg"));
    EXPECT_FALSE(form->photoRequestPending());

    // The photo is written on the form's queue; until it is, no Save of any form goes through.
    ASSERT_TRUE(d.tap("Save"));
    // The flag is static, so it can be asked without a form and also stops the second form below.
    EXPECT_TRUE(ExpenseAddViewController::savingInProgress());
    EXPECT_EQ(d.text("statusLabel"), "Saving");
    form->addUpdateExpense();
    auto other = push();
    other->categorySelectControllerSelectedCategory("House", "Rent", 0, 0);
    other->addUpdateExpense();
    // The one row comes from the first Save, which writes the expense before its photo is
    // finished. Neither the repeated save nor the other form's has added a second.
    EXPECT_EQ(count("SELECT count(*) FROM Expense;"), 1);

    // Cancel in the other form while the photo is still being written; the saving form pops
    // itself once its file is there.
    form->waitForReceiptFiles();
    // Waiting covers the file write only. Draining then lets the UI handle the answer, which
    // clears the flag and closes the form that was saving.
    d.drain();
    EXPECT_FALSE(ExpenseAddViewController::savingInProgress());
    EXPECT_TRUE(isOpen(other)) << "only the saving form closes";
    // House/Rent is still filled in, so the save refused before now goes through. This form has no
    // photo, so there is nothing to wait for.
    ASSERT_TRUE(d.tap("Save"));
    EXPECT_EQ(count("SELECT count(*) FROM Expense;"), 2);
}

// The form is taken off the stack between Save and the end of its photo write. The write must
// still finish, the shared flag must be cleared and the form must then be released.
TEST_P(ExpenseAddViewControllerTest, ACancelDuringThePhotoWriteLeavesNoSaveUnderWay) {
    auto form = open();
    form->categorySelectControllerSelectedCategory("Food", "Groceries", 0, 0);
    attachPhoto();
    ASSERT_TRUE(d.tap("Save"));
    // The test gives up its own reference, so that once the stack has let go only the queued write
    // can hold the form; the weak pointer shows when it is gone.
    std::weak_ptr<ExpenseAddViewController> watched = form;
    form.reset();
    nav->popToRootViewController(false);
    d.drain();
    // The queued photo keeps the form alive until its write has answered (it may have already).
    if (auto pending = watched.lock()) pending->waitForReceiptFiles();
    d.drain();
    // A flag left set would block Save in every later form, since it is shared.
    EXPECT_FALSE(ExpenseAddViewController::savingInProgress());
    EXPECT_TRUE(watched.expired());
    // The expense was already stored under key 1 when the form was left, so its photo belongs on
    // disk all the same.
    EXPECT_TRUE(fnd::Files::exists(ReceiptPhoto::pathForKey(1)));
}

TEST_P(ExpenseAddViewControllerTest, ChildScreensAnswerIntoTheForm) {
    auto form = open();
    // Additional options: the months, through the options screen itself.
    ASSERT_TRUE(d.tap("Additional Options"));
    // The fourth segment, index 3, stands for six months, as periods() shows below.
    ASSERT_TRUE(d.selectSegment("periodSegementedControl", 3));
    // This is the Save of the options screen, not of the form: it hands the months back and closes
    // only itself.
    ASSERT_TRUE(d.tap("Save"));
    EXPECT_EQ(form->periods(), 6);
    EXPECT_TRUE(isOpen(form)) << "the options screen was closed";
    EXPECT_FALSE(d.popoverVisible());
    EXPECT_EQ(d.title(), "Add Expense");
    EXPECT_FALSE(d.exists("Split Categories")) << "months and categories exclude each other";

    // The account, the payee and the date.
    account(*form, addAccount("Cash", "Wallet", 0, 0, "GBP"), "Cash");
    form->childControllerDone(*form, true, "Payee", grocer, "Grocer");
    form->childControllerDone(*form, false, "SelectDate", fnd::Date{testenv::localTime(2026, 11, 2)}, nullptr);
    // A picker answer with only a subcategory changes only the subcategory.
    form->categorySelectControllerSelectedCategory("Food", "Groceries", 0, 0);
    // An empty category means "leave it as it is". Rent belongs to House, so the odd pair Food and
    // Rent proves that just one field has moved; the proper pair is restored before saving.
    form->categorySelectControllerSelectedCategory("", "Rent", 0, 0);
    EXPECT_EQ(d.text("catTextField"), "Food");
    EXPECT_EQ(d.text("subCatTextField"), "Rent");
    form->categorySelectControllerSelectedCategory("Food", "Groceries", 0, 0);
    amount(*form, "USD", "60.00", "48.00");
    EXPECT_EQ(d.text("nativeAmountField"), "GBP 48.00");
    EXPECT_EQ(d.text("payFromTextField"), "Cash");
    EXPECT_EQ(d.text("payee"), "Grocer");
    EXPECT_EQ(d.text("expDate"), "Nov 2, 2026");
    ASSERT_TRUE(d.tap("Save"));
    // Six months make six detail rows, and each of them carries the payee. The master row is kept
    // out by isDetailEntry.
    EXPECT_EQ(
        count("SELECT count(*) FROM Expense WHERE isDetailEntry = 'Y' AND payeeKey = " + std::to_string(grocer) + ";"),
        6);
    // The first part falls on the chosen day, Nov 2, and the others follow a month apart, across
    // the turn of the year. The inner query sorts the rows before group_concat strings them
    // together.
    EXPECT_EQ(value("SELECT group_concat(date, ' ') FROM (SELECT date FROM Expense WHERE isDetailEntry = 'Y' "
                    "ORDER BY date);"),
              "2026-11-02 2026-12-02 2027-01-02 2027-02-02 2027-03-02 2027-04-02");
}

// The form fills itself from the Bill object, while saving marks the row in the Bill table. The
// test therefore sets up both, with the same values and the same key.
TEST_P(ExpenseAddViewControllerTest, PayingABillTakesItsFieldsAndMarksItPaid) {
    const int card = addAccount("Card", "Credit", 0, 0, "USD");
    const int cash = addAccount("Cash", "Wallet", 0, 1, "GBP");
    // The last account used is Cash on purpose, while the bill names Card: seeing Card in the form
    // shows that the bill's account comes first.
    exec(fnd::sql("UPDATE Settings SET lastUsedAccount = %d;", cash));
    exec(
        fnd::sql("INSERT INTO Bill (payeeKey, amount, dueDate, paid, billType, currency, currencyAmount, catKey, "
                 "subCatKey, fromAccountKey, notes) VALUES (%d, 40, '2026-12-20', 'N', 0, 'USD', '50.00', (SELECT "
                 "catKey FROM SubCategory WHERE key = %d), %d, %d, 'Water');",
                 grocer, rent, rent, card));
    auto bill = std::make_shared<Bill>();
    bill->key = 1;
    bill->payeeKey = grocer;
    // The home amount of the bill: 50.00 USD at 0.8 are 40 GBP, shown below as GBP 40.00.
    bill->amount = 40;
    bill->currency = "USD";
    bill->currencyAmount = "50.00";
    bill->catKey = count(fnd::sql("SELECT catKey FROM SubCategory WHERE key = %d;", rent));
    bill->subCatKey = rent;
    bill->fromAccountKey = card;
    bill->notes = "Water";
    auto form = open([&](ExpenseAddViewController& f) { f.bill = bill; });
    EXPECT_EQ(d.text("payee"), "Grocer");
    EXPECT_FALSE(d.exists("Pick payee")) << "the payee of a bill stays";
    EXPECT_EQ(d.text("catTextField"), "House");
    EXPECT_EQ(d.text("subCatTextField"), "Rent");
    EXPECT_EQ(d.text("payFromTextField"), "Card");
    EXPECT_EQ(d.text("notes"), "Water");
    EXPECT_EQ(d.text("currencyAmount"), "50.00");
    EXPECT_EQ(d.text("currency"), "USD");
    EXPECT_EQ(d.text("nativeAmountField"), "GBP 40.00");
    ASSERT_TRUE(d.tap("Save"));
    EXPECT_EQ(value("SELECT paid FROM Bill WHERE key = 1;"), "Y");
    // The new expense points back to the bill through billKey and keeps the foreign amount as
    // text.
    EXPECT_EQ(value("SELECT billKey || ' ' || payFrom || ' ' || currencyAmount FROM Expense;"),
              "1 " + std::to_string(card) + " 50.00");

    // A bill without a paying account falls back to the last account used.
    exec(fnd::sql("UPDATE Settings SET lastUsedAccount = %d;", cash));
    // Key 0 means the bill names no account. The setting is written again above because the save
    // from Card may have changed the last account used.
    bill->fromAccountKey = 0;
    push([&](ExpenseAddViewController& f) { f.bill = bill; });
    EXPECT_EQ(d.text("payFromTextField"), "Cash");
}

// An edit converts at the rate the entry was made at, as well as the ledger knows it: two rounded
// amounts leave the rate open within their rounding (0.01 € for ￥2: anything from 150 to 250), so the
// stored rate counts wherever it may have made them, and the rate they imply only where it cannot have.
TEST_P(ExpenseAddViewControllerTest, AnEditedForeignExpenseCountsAtTheRateItWasMadeAt) {
    // One edit of a stored foreign expense: the currencies and their present rate, the two amounts
    // as they were saved, the digits typed as the new amount, and the rate and home amount
    // expected from them.
    struct Case {
        const char* home;
        const char* foreign;
        const char* foreignLocale;
        const char* rate;            // the foreign currency's stored rate at home
        const char* currencyAmount;  // the entry, as stored
        const char* amount;
        const char* keys;  // the new amount, typed on the pad
        const char* shownRate;
        const char* stored;  // its home amount afterwards
    };
    // The second case: 3.50 at 150.1 is 525.35, which rounds to the stored 525, so 150.1 may have
    // made it and is kept; 100 then gives 15010. In the last, 455 / 3.50 = 130, too far from 150.1
    // for rounding to explain, so the implied rate counts and 100 gives 13000.
    const Case cases[] = {
        {"JPY", "EUR", "fr_FR", "150.1", "0.01", "2", "100", "1 EUR = 150.1 JPY", "15010"},
        {"JPY", "EUR", "fr_FR", "150.1", "3.50", "525", "100", "1 EUR = 150.1 JPY", "15010"},
        {"KWD", "EUR", "fr_FR", "0.3348", "0.01", "0.003", "100", "1 EUR = 0.3348 KWD", "33.480"},
        // 10,000 yen at 0.006134969325: 61.34969325 €.
        {"EUR", "JPY", "ja_JP", "0.006134969325", "100", "0.61", "10000", "1 JPY = 0.006135 EUR", "61.35"},
        // Made at ￥130 to the euro: 150.1 cannot have made 3.50 € ￥455.
        {"JPY", "EUR", "fr_FR", "150.1", "3.50", "455", "100", "1 EUR = 130 JPY", "13000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.currencyAmount) + " " + c.foreign + " for " + c.amount + " " + c.home);
        entrytest::useHome(c.home, "en_US");
        // SetUp and earlier cases may have left this currency behind with another rate; the old
        // row goes first so that only this case's rate is found.
        exec(fnd::sql("DELETE FROM Currency WHERE code = %@;", c.foreign));
        exec(fnd::sql("INSERT INTO Currency (code, locale, name, exchangeRate) VALUES (%@, %@, %@, %@);", c.foreign,
                      c.foreignLocale, c.foreign, c.rate));
        // The helper is given the home amount only; the foreign currency and its amount are put
        // into the row by the UPDATE that follows.
        const int key = entrytest::addExpense("2026-12-10", count("SELECT catKey FROM SubCategory WHERE key = 1;"), 1,
                                              std::stod(c.amount));
        exec(fnd::sql("UPDATE Expense SET currency = %@, currencyAmount = %@ WHERE key = %d;", c.foreign,
                      c.currencyAmount, key));
        auto form = open([&](ExpenseAddViewController& f) { f.expense = storedExpense(key); });
        ASSERT_TRUE(d.tap("enterAmountButton"));
        EXPECT_EQ(d.text("rateField"), c.shownRate);
        for (const char* k = c.keys; *k; ++k) ASSERT_TRUE(d.pressKey(std::string(1, *k)));
        // The first Save closes the amount pad and hands its result to the form, the second saves
        // the form.
        ASSERT_TRUE(d.tap("Save"));
        ASSERT_TRUE(d.tap("Save"));
        EXPECT_FALSE(isOpen(form));
        const double stored = std::stod(value(fnd::sql("SELECT amount FROM Expense WHERE key = %d;", key)));
        // Money writes the amount with the decimals of the home currency, so yen compare as 15010
        // and dinars as 33.480, whatever the stored double looks like.
        EXPECT_EQ(Money::fromStored(stored, c.home).plain(), c.stored);
    }
}

TEST_P(ExpenseAddViewControllerTest, TheReceiptSheetOffersTheSourcesThereAre) {
    // The type follows from the two flags: no camera adds 1 and a photo already attached adds 2,
    // so a photo without a camera gives 3.
    struct Case {
        bool camera;
        bool photo;
        int type;
        const char* title;
        std::vector<std::string> buttons;
    };
    const Case cases[] = {
        {true, false, 0, "Attach receipt image from", {"Camera", "Photo Library", "Cancel"}},
        {false, false, 1, "Attach receipt image from", {"Photo Library", "Cancel"}},
        {true, true, 2, "Replace with image from", {"Camera", "Photo Library", "Delete Receipt Image", "Cancel"}},
        {false, true, 3, "Attach receipt image from", {"Photo Library", "Delete Receipt Image", "Cancel"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Set before the form is opened, as each case needs its own answer; TearDown switches the
        // camera off again.
        ui::ImagePickerController::setCameraAvailable(c.camera);
        auto form = open();
        if (c.photo) attachPhoto();
        // A photo asks on a double tap; a single tap enlarges it instead.
        ASSERT_TRUE(d.tap("Receipt"));
        if (c.photo) {
            ASSERT_TRUE(d.tap("Receipt"));
        }
        ASSERT_NE(d.sheet(), nullptr);
        EXPECT_EQ(form->receiptActionSheetType(), c.type);
        EXPECT_EQ(d.sheet()->title(), c.title);
        // The titles are gathered in index order, so the comparison checks the order of the
        // buttons as well as which are offered.
        std::vector<std::string> shown;
        for (int i = 0; i < d.sheet()->numberOfButtons(); ++i) shown.push_back(d.sheet()->buttonTitleAtIndex(i));
        EXPECT_EQ(shown, c.buttons);
        EXPECT_EQ(d.sheet()->destructiveButtonIndex(), 0);
        ASSERT_TRUE(d.pressSheetButton("Cancel"));
        // Cancel ends the request, so that Save works again, and leaves the receipt as it was,
        // with or without a photo.
        EXPECT_FALSE(form->photoRequestPending());
        EXPECT_EQ(form->receiptImageView()->showsPhoto(), c.photo);
    }
}

TEST_P(ExpenseAddViewControllerTest, ThePhotoIsNamedByTheKeyAndFollowsEditsAndDeletes) {
    // Added with a photo: "%d.jpg" of the new key, a JPEG, and the row says it has a receipt.
    const int key = addGroceries(true);
    const std::string path = ReceiptPhoto::pathForKey(key);
    ASSERT_TRUE(fnd::Files::exists(path));
    const auto written = fnd::Files::read(path);
    // Finding a size in the bytes shows that the file really holds a JPEG and not just something
    // under the right name.
    EXPECT_TRUE(ReceiptPhoto::jpegSize(std::vector<std::uint8_t>(written->begin(), written->end())));
    EXPECT_EQ(value(fnd::sql("SELECT includesReceipt FROM Expense WHERE key = %d;", key)), "Y");

    // Opened again, the photo is read on the form's queue and shown.
    auto form = open([&](ExpenseAddViewController& f) { f.expense = storedExpense(key); });
    EXPECT_EQ(d.title(), "Update Expense");
    form->waitForReceiptFiles();
    d.drain();
    EXPECT_TRUE(form->receiptImageView()->showsPhoto());
    // 16 by 12 is the default size of jpegPhoto(), unchanged by the way to disk and back.
    EXPECT_EQ(form->receiptImageView()->image().size, (ui::Size{16, 12}));

    // "Delete Receipt Image" and Save: the file goes and the row no longer has a receipt.
    form->setReceiptPhoto(true);
    ASSERT_TRUE(d.pressSheetButton("Delete Receipt Image"));
    // So far only the form has changed; the file and the row follow with Save.
    EXPECT_FALSE(form->receiptImageView()->showsPhoto());
    EXPECT_EQ(form->receiptImageView()->frame(), form->receiptImageView()->stockImageFrame());
    ASSERT_TRUE(d.tap("Save"));
    // Checked without waiting: with no photo to write, the file is already gone when Save returns.
    EXPECT_FALSE(fnd::Files::exists(path));
    EXPECT_EQ(value(fnd::sql("SELECT includesReceipt FROM Expense WHERE key = %d;", key)), "N");

    // A photo attached while editing is written under the same key.
    form = open([&](ExpenseAddViewController& f) { f.expense = storedExpense(key); });
    // The expense was read again after the deletion and has no receipt, so one tap is enough for
    // the sheet to appear.
    attachPhoto();
    ASSERT_TRUE(d.tap("Save"));
    form->waitForReceiptFiles();
    d.drain();
    EXPECT_TRUE(fnd::Files::exists(path));
    EXPECT_EQ(value(fnd::sql("SELECT includesReceipt FROM Expense WHERE key = %d;", key)), "Y");

    // Deleting the expense takes its photo along.
    form = open([&](ExpenseAddViewController& f) { f.expense = storedExpense(key); });
    // Lets the form finish reading its photo before the expense and the file are deleted.
    form->waitForReceiptFiles();
    d.drain();
    ASSERT_TRUE(d.tap("Delete Expense"));
    ASSERT_TRUE(d.pressSheetButton("OK"));
    EXPECT_FALSE(isOpen(form));
    EXPECT_EQ(count("SELECT count(*) FROM Expense;"), 0);
    EXPECT_FALSE(fnd::Files::exists(path));
}

// Dividing an expense stores one master row and its parts. The photo is kept once, under the
// master's key, and a part finds it through that key; whatever belongs to the whole expense cannot
// be changed from a part.
TEST_P(ExpenseAddViewControllerTest, APartOfADividedExpenseSharesItsMastersPhotoAndAccount) {
    const int cash = addAccount("Cash", "Wallet", 0, 0, "GBP");
    auto form = open();
    form->categorySelectControllerSelectedCategory("Food", "Groceries", 0, 0);
    account(*form, cash, "Cash");
    form->childControllerDone(*form, true, "AdditionalOption", "3", nullptr);
    amount(*form, "GBP", "30.00", "30.00");
    attachPhoto();
    ASSERT_TRUE(d.tap("Save"));
    form->waitForReceiptFiles();
    d.drain();
    const int master = count("SELECT key FROM Expense WHERE isDetailEntry = 'N';");
    // The parts are stored after their master, so the highest key is that of a part.
    const int part = count("SELECT max(key) FROM Expense;");
    ASSERT_TRUE(fnd::Files::exists(ReceiptPhoto::pathForKey(master)));
    // The path is looked up from the part's row but named after the master.
    EXPECT_EQ(ExpenseAddViewController::receiptPathFor(*storedExpense(part)), ReceiptPhoto::pathForKey(master));

    form = open([&](ExpenseAddViewController& f) { f.expense = storedExpense(part); });
    form->waitForReceiptFiles();
    d.drain();
    EXPECT_TRUE(form->receiptImageView()->showsPhoto());
    EXPECT_EQ(d.text("payFromTextField"), "Cash");
    // tap() reports failure here, which means that there is nothing to tap.
    EXPECT_FALSE(d.tap("Pick account")) << "a part's account is its master's";
    EXPECT_FALSE(d.exists("Additional Options"));
    EXPECT_FALSE(d.exists("Split Categories"));
}

// Each item of a split keeps its own currency and amount, while the total is made up in the home
// currency. The form then shows one amount and the account is charged once.
TEST_P(ExpenseAddViewControllerTest, AnExpenseSplitOverThreeCategoriesInTwoCurrencies) {
    const int cash = addAccount("Cash", "Wallet", 0, 0, "GBP");
    auto form = open();
    account(*form, cash, "Cash");
    ASSERT_TRUE(d.tap("Split Categories"));
    // The cast gives nullptr if another screen is showing, so the next line stops the test before
    // `split` is used.
    auto split = std::dynamic_pointer_cast<MultiCategoriesVC>(shownChild(*form));
    ASSERT_TRUE(split);
    auto pad = std::make_shared<AmountInputController>();
    const struct {
        const char *category, *subCategory, *currency, *typed, *native;
    } entries[] = {{"Food", "Groceries", "USD", "10.00", "8.00"},
                   {"House", "Rent", "USD", "5.00", "4.00"},
                   {"Car", "Fuel", "GBP", "20.00", "20.00"}};
    // A category followed by an amount makes one item, so the three rounds leave three items.
    for (const auto& e : entries) {
        split->categorySelectControllerSelectedCategory(e.category, e.subCategory, 0, 0);
        split->aiControllerDone(*pad, e.currency, e.typed, e.native);
    }
    ASSERT_EQ(split->items.size(), 3u);
    // The total adds the home amounts, 8.00 + 4.00 + 20.00 = 32.00; the typed ones are in
    // different currencies and cannot be added up.
    EXPECT_EQ(split->totalText(), BVAppSettings::getPrintStringForAmount("32.00", "GBP"));
    split->saveItems();
    EXPECT_TRUE(isOpen(form));
    EXPECT_EQ(d.text("catTextField"), "Multiple");
    EXPECT_EQ(d.text("subCatTextField"), "Multiple");
    EXPECT_EQ(d.text("currencyAmount"), "32.00");
    EXPECT_EQ(d.text("currency"), "GBP");
    EXPECT_FALSE(d.exists("Additional Options"));
    EXPECT_FALSE(d.exists("Pick category"));

    ASSERT_TRUE(d.tap("Save"));
    EXPECT_FALSE(isOpen(form));
    // The master row holds the total and the mark of a category split; the parts below hold the
    // details.
    EXPECT_EQ(value("SELECT amount || ' ' || isCategorySplit FROM Expense WHERE isDetailEntry = 'N';"), "32.0 Y");
    EXPECT_EQ(value("SELECT group_concat(s, '; ') FROM (SELECT S.name || ' ' || E.currency || ' ' || "
                    "E.currencyAmount || ' ' || E.amount AS s FROM Expense E JOIN SubCategory S ON S.key = "
                    "E.subCatKey WHERE E.isDetailEntry = 'Y' ORDER BY E.key);"),
              "Groceries USD 10.00 8.0; Rent USD 5.00 4.0; Fuel GBP 20.00 20.0");
    // The account sees one transaction amount of 32, the total, and not the amount of a single
    // part.
    EXPECT_EQ(value(fnd::sql("SELECT transAmount FROM AccountTrans WHERE accountKey = %d AND transType = 1;", cash)),
              "32.0");
}

TEST_P(ExpenseAddViewControllerTest, AParkedFormReturnsOnlyIntoAFormOfTheSameKind) {
    // The delegate made here lives on this test's stack, so the previous one is kept and put back
    // at the end; otherwise the application would hold a pointer to a destroyed object.
    auto* previous = app().delegate();
    iBrivaneAppDelegate appDelegate;
    app().setDelegate(&appDelegate);
    auto form = open();
    form->categorySelectControllerSelectedCategory("Food", "Groceries", 0, 0);
    amount(*form, "USD", "60.00", "48.00");
    // On a memory warning the form parks its state in the delegate's dictionary, from which a
    // later form can pick it up.
    form->didReceiveMemoryWarning();
    ASSERT_TRUE(appDelegate.savedDictionary().isDict());

    auto bill = std::make_shared<Bill>();
    bill->key = 7;
    push([&](ExpenseAddViewController& f) { f.bill = bill; });
    EXPECT_EQ(d.text("catTextField"), "") << "a bill's form does not take a new expense's state";
    // The bill's form must also leave the parked state where it is, for the form it belongs to.
    EXPECT_TRUE(appDelegate.savedDictionary().isDict());

    push();
    EXPECT_EQ(d.text("catTextField"), "Food");
    EXPECT_EQ(d.text("subCatTextField"), "Groceries");
    EXPECT_EQ(d.text("currencyAmount"), "60.00");
    EXPECT_EQ(d.text("nativeAmountField"), "GBP 48.00");
    // Taking the state over empties the dictionary, so it is restored once and not into each new
    // form after that.
    EXPECT_TRUE(appDelegate.savedDictionary().isNull());
    app().setDelegate(previous);
}

TEST_P(ExpenseAddViewControllerTest, AFailedWriteSaysSoAndKeepsTheForm) {
    // The trigger makes SQLite refuse each insert into Expense, which gives a failed write without
    // harming the database.
    exec("CREATE TRIGGER refuse BEFORE INSERT ON Expense BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    auto form = open();
    form->categorySelectControllerSelectedCategory("Food", "Groceries", 0, 0);
    attachPhoto();
    ASSERT_TRUE(d.tap("Save"));
    form->waitForReceiptFiles();
    d.drain();
    EXPECT_EQ(d.text("statusLabel"), "Couldn't save the expense");
    EXPECT_TRUE(isOpen(form));
    // The flag has to be cleared after a failure as well, or no form could save again.
    EXPECT_FALSE(ExpenseAddViewController::savingInProgress());
    // A photo is named by its expense's key; as the insert failed there is no key, and so no file
    // may be written.
    EXPECT_TRUE(fnd::Files::list(Utilities::theReceiptsDir()).empty()) << "no photo named after no key";
}

// Runs the whole suite once per device kind, because child screens are on the stack on phones and
// in a popover on tablets.
INSTANTIATE_TEST_SUITE_P(EveryDevice, ExpenseAddViewControllerTest, testenv::everyDeviceKind(),
                         testenv::deviceKindName);

}  // namespace
