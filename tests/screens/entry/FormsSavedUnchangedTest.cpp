// Every form that edits a stored record with an amount (and the payee form), opened on a record stored
// as a person entered it and saved without a change: every shared row stays as it was and nothing is
// queued for the family, under every home currency and for an amount of every currency's decimals. The amounts are what
// a person typed; the home amounts are their value at the stored rates.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/Money.h"
#include "Classes/ledger/core/Rate.h"
#include "Classes/ledger/sync/AccountSync.h"
#include "Classes/ledger/sync/BillSync.h"
#include "Classes/ledger/sync/ExpenseSync.h"
#include "Classes/ledger/sync/IncomeSync.h"
#include "Classes/ledger/sync/PayeeSync.h"
#include "Classes/ledger/sync/RecurringExpenseSync.h"
#include "Classes/ledger/sync/RecurringIncomeSync.h"
#include "Classes/ledger/sync/RecurringTransferSync.h"
#include "Classes/ledger/sync/ReplicatedTable.h"
#include "Classes/ledger/sync/SubCategorySync.h"
#include "Classes/ledger/sync/TransferSync.h"
#include "Classes/ledger/sync/WriteRules.h"
#include "Classes/screens/accounts/AccountAddViewController.h"
#include "Classes/screens/accounts/BudgetAddViewController.h"
#include "Classes/screens/entry/AddRecurringIncomeViewController.h"
#include "Classes/screens/entry/AddRecurringTransferViewController.h"
#include "Classes/screens/entry/BillFormRequest.h"
#include "Classes/screens/entry/ExpenseFormRequest.h"
#include "Classes/screens/entry/IncomeFormRequest.h"
#include "Classes/screens/entry/PayeeAddViewController.h"
#include "Classes/screens/entry/RecurringExpenseViewController.h"
#include "Classes/screens/entry/RecurringSeries.h"
#include "Classes/screens/entry/TransferFormRequest.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "EntryTestSupport.h"
#include "Platform/foundation/Clock.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"
#include "Platform/ui/NavigationController.h"

namespace {

// Home currency and the locale the app runs under for it; `useHome` applies both together.
struct Home {
    const char* currency;
    const char* locale;
};
// These differ in decimals: JPY has none, USD and EUR have two, KWD has three. Crossed with the
// amounts below, an entry can carry more decimals than the home currency (1.234 KWD at a JPY home)
// or fewer (1234 JPY at a KWD home), so formatting an amount in the wrong currency's decimals
// would show up as a changed row.
const Home kHomes[] = {{"JPY", "ja_JP"}, {"USD", "en_US"}, {"EUR", "de_DE"}, {"KWD", "ar_KW"}};
// What a person entered, in the currency of the accounts it concerns.
const std::pair<const char*, const char*> kAmounts[] = {{"JPY", "1234"}, {"EUR", "12.34"}, {"KWD", "1.234"}};

// One unit of each currency in dollars, for the stored rates.
double dollarsOf(const std::string& currency) {
    // `at` throws for a currency that is not listed, so a currency added to the tables above needs
    // its rate here as well.
    static const std::map<std::string, double> dollars = {{"JPY", 0.0067}, {"USD", 1}, {"EUR", 1.1}, {"KWD", 3.25}};
    return dollars.at(currency);
}

constexpr int kMonthly = 0;

// Fixture with a fixed date, one category, one payee and helpers that must run in order: `useHome`
// first, then `enter`, which converts into `home`, and only then the storing of a record, which
// reads the amounts and account keys that `enter` left in the members.
class FormsSavedUnchangedTest : public testenv::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        // The dates used in the tests are laid around this day: the single expense, income and
        // transfer fall on 10 December, before it, while the bill and the next dates of the
        // recurring records come after it.
        fnd::Clock::setManual(testenv::localTime(2026, 12, 13));
        // Category 900, subcategory 901 and payee 801 are the keys the stored records refer to
        // below.
        entrytest::addCategory(900, "Household", 0, 901, "Groceries");
        exec("INSERT INTO Payee (key, name) VALUES (801, 'Power');");
    }

    // Switches the app to another home currency. The stored rates are relative to the home
    // currency, so the whole Currency table is rebuilt each time, and `initCurrency` comes after
    // the new rows are in place.
    void useHome(const Home& h) {
        entrytest::useHome(h.currency, h.locale);
        exec("DELETE FROM Currency;");
        // A rate is the value of one unit in the home currency, kept to six decimals. At a JPY
        // home, KWD gets 3.25 / 0.0067 = 485.074627; at a KWD home, JPY gets 0.0067 / 3.25 =
        // 0.002062. The home currency's own row gets 1.000000.
        for (const auto& [code, locale] : {std::pair{"JPY", "ja_JP"}, std::pair{"USD", "en_US"},
                                           std::pair{"EUR", "fr_FR"}, std::pair{"KWD", "ar_KW"}})
            exec(fnd::sql("INSERT INTO Currency (code, locale, name, exchangeRate) VALUES (%@, %@, %@, %@);", code,
                          locale, code, fnd::format("%.6f", dollarsOf(code) / dollarsOf(h.currency))));
        BVAppSettings::initCurrency();
        home = h.currency;
    }
    // The amount entered and its value in the home currency, as the forms store them.
    void enter(const char* currency, const char* amount) {
        // `value()` throws if the text is no valid amount for the currency, so a bad table entry
        // fails at once instead of storing an empty amount.
        entered = Money::fromStoredText(amount, currency).value();
        // The rate goes through the same six-decimal text as the Currency row. Converting with the
        // unrounded quotient could give a home amount that differs from the one at the stored
        // rate. For 12.34 EUR at a USD home the rate is 1.100000, so the product is 13.574
        // dollars.
        homeAmount =
            entered.convertedTo(home, *Rate::fromText(fnd::format("%.6f", dollarsOf(currency) / dollarsOf(home))))
                .value();
        // Both accounts are in the entered currency, so a transfer between them has the same
        // amount on both sides. `from` opens with the entered amount, which also gives the account
        // form an amount to preserve; `to` opens with zero.
        from = AccountSync::addAccount(std::string("From ") + currency, "Bank", "", currency, entered.value(),
                                       "2026-12-01", true);
        to = AccountSync::addAccount(std::string("To ") + currency, "Bank", "", currency, 0, "2026-12-01", true);
    }

    // Every shared row, and the changes waiting for the family.
    std::vector<std::string> sharedRows() {
        // Each row becomes one string of its table name and all its columns, so comparing two
        // snapshots catches a changed, added or removed row, and a failed comparison prints the
        // row itself.
        std::vector<std::string> rows;
        std::vector<std::string> tables = {"AccountTrans", "BudgetHistory", "SyncUpdate"};
        // Walks the enum by number up to and including `BudgetSettings`. This relies on the values
        // being contiguous from 0; a table placed after `BudgetSettings` would not be compared.
        for (int t = 0; t <= static_cast<int>(ReplicatedTable::BudgetSettings); ++t)
            tables.push_back(replicatedTableName(static_cast<ReplicatedTable>(t)));
        for (const std::string& table : tables) {
            // `SELECT *` takes in columns added later without a change here. The fixed order keeps
            // two snapshots comparable, since SQL promises no row order without it.
            fnd::SqlStatement s(Utilities::theDateBase(), "SELECT * FROM " + table + " ORDER BY rowid;");
            while (s.step()) {
                std::string row = table;
                // A null is spelled out so that a save which turns null into an empty text, or the
                // reverse, counts as a change.
                for (int c = 0; c < s.columnCount(); ++c) row += "|" + (s.isNull(c) ? "NULL" : s.columnText(c));
                rows.push_back(row);
            }
        }
        return rows;
    }
    // Records are looked up by the device that created them together with their key; everything
    // stored here was created on this device.
    int origin() const { return WriteRules::thisDeviceIdKey(); }

    // Opens `form`, as its list would, and presses `save`.
    void openAndSave(std::shared_ptr<ui::ViewController> form, const std::string& save = "Save") {
        // The form is pushed above an empty root, so it has a screen to return to when saving
        // closes it.
        auto nav = ui::NavigationController::withRoot(std::make_shared<ui::ViewController>());
        show(nav);
        nav->pushViewController(std::move(form), false);
        d.layout();
        // A failed ASSERT leaves only this helper, not the calling test: the test is marked as
        // failed and the caller still goes on to its comparison.
        ASSERT_TRUE(d.tap(save));
        d.layout();
    }

    // Set by `useHome`; `enter` and the stored rates depend on it.
    std::string home;
    // The same amount twice: as typed in the accounts' currency, and as its value in the home
    // currency. Forms get the first as the currency amount and the second as the amount.
    Money entered, homeAmount;
    int from = 0, to = 0;
};

using FormsSavedUnchangedOnPhoneTest = testenv::OnPhone<FormsSavedUnchangedTest>;

// Runs each form against each home currency and each amount, 4 x 3 x 10 = 120 rounds in one
// database. The records of earlier rounds stay, so a round compares only its own snapshots from
// before and after the save, never fixed contents.
TEST_F(FormsSavedUnchangedOnPhoneTest, EveryFormSavedWithoutAChangeStoresNothing) {
    // Each form: stores its record as the person entered it and makes the form that edits it.
    struct Form {
        // `storeAndMake` is a function rather than a finished form because the record can be
        // stored only after `useHome` and `enter` have run for the round. `save` is what gets
        // tapped, for forms whose button is not called Save.
        const char* name;
        std::function<std::shared_ptr<ui::ViewController>()> storeAndMake;
        const char* save = "Save";
    };
    // An expense in one part, or divided over three months.
    const auto expense = [&](int periods) {
        // `periods` is captured by value because it is gone once `expense` returns, while the
        // inner function runs much later. The rest is captured by reference so that it reads the
        // amounts of the current round.
        return [&, periods] {
            const int key =
                ExpenseSync::addUpdateExpense(nullptr, nullptr, false, "2026-12-10", 900, 901, homeAmount.value(),
                                              periods, "Milk", from, 801, entered.currency(), entered.plain(), 0, true);
            return ExpenseFormRequest{.expense = ExpenseSync::getExpenseWithDeviceIdKey(origin(), key)}.open();
        };
    };
    // Built once, while `entered`, `homeAmount` and the account keys are still unset; the
    // functions see the real values only when called in the loop.
    const std::vector<Form> forms = {
        {"expense", expense(1)},
        {"divided expense", expense(3)},
        {"income",
         [&] {
             const int key = IncomeSync::addIncome("Salary", "2026-12-10", homeAmount.plain(), entered.currency(),
                                                   entered.plain(), 0, "", from, true);
             return IncomeFormRequest{.income = IncomeSync::getIncomeWithDeviceIdKey(origin(), key)}.open();
         }},
        {"transfer",
         [&] {
             // The entered text is passed for both the arriving and the leaving side, which is
             // right only because `enter` gives both accounts the same currency.
             const int key = TransferSync::addTransfer("2026-12-10", from, to, entered.plain(), entered.currency(),
                                                       entered.plain(), 0, "Savings", nullptr, true);
             return TransferFormRequest{.transfer = TransferFormRequest::storedTransfer(key)}.open();
         },
         "doTransferButton"},
        {"recurring transfer with its transfers",
         [&] {
             const int key = RecurringTransferSync::addRecurringTransfer("Savings", from, to, entered.plain(),
                                                                         entered.currency(), entered.plain(), kMonthly,
                                                                         "2026-02-10", "2027-12-10", true);
             // The series runs from February 2026 to December 2027, so it has transfers on both
             // sides of the fixed date, and saving must leave past and future ones alone. EXPECT
             // is used since ASSERT cannot return from a function that returns a value.
             for (const std::string& date : RecurringSeries::dates("2026-02-10", kMonthly, "2027-12-10", false))
                 EXPECT_GT(TransferSync::addTransfer(date, from, to, entered.plain(), entered.currency(),
                                                     entered.plain(), key, "Savings", nullptr, true),
                           0);
             auto form =
                 ScreenCatalogue::open<AddRecurringTransferViewController>("AddRecurringTransferViewController");
             form->recurringTransfer = std::make_shared<RecurringTransfer>(
                 *RecurringTransferSync::getRecurringTransferWithDeviceIdKey(origin(), key));
             return form;
         }},
        {"recurring income",
         [&] {
             const int key =
                 RecurringIncomeSync::addRecurringIncome("Rent", homeAmount.plain(), entered.currency(),
                                                         entered.plain(), "2027-01-10", "", false, kMonthly, "", from);
             auto form = ScreenCatalogue::open<AddRecurringIncomeViewController>("AddRecurringIncomeViewController");
             form->recurringIncome = std::make_shared<RecurringIncome>(
                 *RecurringIncomeSync::getRecurringIncomeWithDeviceIdKey(origin(), key));
             return form;
         }},
        {"recurring expense",
         [&] {
             const int key =
                 RecurringExpenseSync::addRecurringExpense(901, homeAmount.plain(), entered.currency(), entered.plain(),
                                                           kMonthly, "2027-01-10", "", false, from, 0);
             // Here the form's record is filled by hand instead of read back from the database.
             // Each field must therefore agree with what was just stored, or the form would open
             // on a difference and the save would rightly write it.
             auto r = std::make_shared<RecurringExpense>();
             r->key = key;
             r->catKey = 900;
             r->subCatKey = 901;
             r->catName = "Household";
             r->subCatName = "Groceries";
             r->amount = homeAmount.plain();
             r->nextGenDate = "2027-01-10";
             r->payFrom = from;
             r->currency = entered.currency();
             r->currencyAmount = entered.plain();
             auto form = ScreenCatalogue::open<RecurringExpenseViewController>("RecurringExpenseViewController");
             form->recurringExpense = r;
             return form;
         }},
        {"bill",
         [&] {
             const int key = BillSync::addBill(801, homeAmount.value(), entered.currency(), entered.plain(), 0,
                                               "2026-12-20", 0, 900, 901, from, "Power", true);
             BillFormRequest request;
             request.bill = BillSync::getBillWithDeviceIdKey(origin(), key);
             return request.open();
         }},
        {"payee",
         [&] {
             // A payee has no amount; this round checks that its texts, with their spaces, plus
             // sign and punctuation, come back from the fields as stored.
             const int key = PayeeSync::addPayee("Baker", "DE44 5001", "+49 30 1234", "https://baker.example", "Bread");
             auto form = ScreenCatalogue::open<PayeeAddViewController>("PayeeAddViewController");
             form->payee = PayeeSync::getPayeeWithDeviceIdKey(origin(), key);
             return form;
         }},
        {"account",
         [&] {
             auto form = ScreenCatalogue::open<AccountAddViewController>("AccountAddViewController");
             // Edits the `from` account made by `enter`, whose opening amount is the entered one.
             // The form gets its own copy.
             form->account = std::make_shared<BVAccount>(*AccountSync::getAccountWithDeviceIdKey(origin(), from));
             return form;
         }},
    };
    for (const Home& h : kHomes)
        for (const auto& [currency, amount] : kAmounts)
            for (const Form& form : forms) {
                SCOPED_TRACE(std::string(form.name) + ", home " + h.currency + ", " + amount + " " + currency);
                useHome(h);
                // Set before anything is stored, so that the save runs as it does for a member of
                // a family, where a write has someone to be queued for.
                exec("UPDATE SyncInfo SET inAGroup = 'Y';");
                enter(currency, amount);
                auto screen = form.storeAndMake();
                ASSERT_TRUE(screen);
                // Storing the record may itself queue changes. With the queue emptied here, the
                // snapshot holds no SyncUpdate rows, and equality after the save means that
                // nothing was queued.
                exec("DELETE FROM SyncUpdate;");
                const std::vector<std::string> before = sharedRows();
                openAndSave(screen, form.save);
                EXPECT_EQ(sharedRows(), before);
                // Back out of the group before the next round rebuilds currencies and adds
                // accounts.
                exec("UPDATE SyncInfo SET inAGroup = 'N';");
            }
}

// A budget whose amount comes back from the pad as it was, under every home currency.
TEST_F(FormsSavedUnchangedOnPhoneTest, ABudgetGivenItsOwnAmountAgainStoresNothing) {
    for (const Home& h : kHomes) {
        SCOPED_TRACE(std::string("home ") + h.currency);
        useHome(h);
        exec("UPDATE SyncInfo SET inAGroup = 'Y';");
        // The text is taken from `Money` rather than used as written, so the stored budget and the
        // answer handed to the form below are the same string in the home currency's own form.
        const std::string budget = Money::fromStoredText("1234.567", h.currency)->plain();
        ASSERT_TRUE(
            SubCategorySync::setBudget2(900, 901, 0, budget, 0, "2026-12-01", true, budget, "E", 0, true, true));
        exec("DELETE FROM SyncUpdate;");
        const std::vector<std::string> before = sharedRows();
        auto form = ScreenCatalogue::open<BudgetAddViewController>("BudgetAddViewController");
        // The form finds the budget by these keys, so they must be the 900 and 901 it was stored
        // under.
        form->category.key = form->subCategory.catKey = 900;
        form->subCategory.key = 901;
        auto nav = ui::NavigationController::withRoot(std::make_shared<ui::ViewController>());
        show(nav);
        nav->pushViewController(form, false);
        d.layout();
        // Hands the form the amount pad's answer directly, without opening the pad. The form thus
        // goes through its path for a newly entered amount, though the amount equals the stored
        // one. The temporary controller lives until the call returns.
        form->aiControllerDone(*std::make_shared<AmountInputController>(), h.currency, budget, budget);
        ASSERT_TRUE(d.tap("Save"));
        EXPECT_EQ(sharedRows(), before);
        exec("UPDATE SyncInfo SET inAGroup = 'N';");
    }
}

// A transfer and a recurring transfer saved with another text keep what arrives as it was entered:
// the arriving side is written in the to account's decimals, not the home currency's.
TEST_F(FormsSavedUnchangedOnPhoneTest, ATransferSavedWithAnotherTextKeepsWhatArrives) {
    // Unlike the tests above, this one makes a real change, so rows may be rewritten; it checks
    // the amounts in them rather than comparing snapshots.
    for (const Home& h : kHomes)
        for (const auto& [currency, amount] : kAmounts) {
            SCOPED_TRACE(std::string("home ") + h.currency + ", " + amount + " " + currency);
            useHome(h);
            enter(currency, amount);
            const int key = TransferSync::addTransfer("2026-12-10", from, to, entered.plain(), entered.currency(),
                                                      entered.plain(), 0, "Savings", nullptr, true);
            auto nav = ui::NavigationController::withRoot(std::make_shared<ui::ViewController>());
            show(nav);
            nav->pushViewController(TransferFormRequest{.transfer = TransferFormRequest::storedTransfer(key)}.open(),
                                    false);
            d.layout();
            // Typing adds to the text already in the field: "Savings" becomes "Savings for the
            // car". The change makes the save write the transfer again.
            ASSERT_TRUE(d.type("notes", " for the car"));
            ASSERT_TRUE(d.tap("doTransferButton"));
            // What arrives and what leaves, the amount entered.
            const std::string exact = fnd::format("%.17g", entered.value());
            // The comparison yields 1 when the amount matches, so one string checks the amount,
            // the currency amount and the notes: for 12.34 EUR, "1 12.34 Savings for the car".
            EXPECT_EQ(value(fnd::sql("SELECT (amount = %@) || ' ' || currencyAmount || ' ' || notes FROM Transfer "
                                     "WHERE key = %d;",
                                     fnd::SqlFragment(exact), key)),
                      "1 " + entered.plain() + " Savings for the car");
            // One account row for each side of the transfer, both holding the entered amount with
            // the same sign.
            EXPECT_EQ(value(fnd::sql("SELECT count(*) FROM AccountTrans WHERE transKey = %d and transType in (3, 4) "
                                     "and transAmount = %@;",
                                     key, fnd::SqlFragment(exact))),
                      "2");
            const int recurring = RecurringTransferSync::addRecurringTransfer(
                "Savings", from, to, entered.plain(), entered.currency(), entered.plain(), kMonthly, "2026-02-10",
                "2027-12-10", true);
            for (const std::string& date : RecurringSeries::dates("2026-02-10", kMonthly, "2027-12-10", false))
                ASSERT_GT(TransferSync::addTransfer(date, from, to, entered.plain(), entered.currency(),
                                                    entered.plain(), recurring, "Savings", nullptr, true),
                          0);
            auto form = ScreenCatalogue::open<AddRecurringTransferViewController>("AddRecurringTransferViewController");
            form->recurringTransfer = std::make_shared<RecurringTransfer>(
                *RecurringTransferSync::getRecurringTransferWithDeviceIdKey(origin(), recurring));
            // A fresh stack replaces the one of the single transfer, so the taps below reach the
            // recurring form.
            nav = ui::NavigationController::withRoot(std::make_shared<ui::ViewController>());
            show(nav);
            nav->pushViewController(form, false);
            d.layout();
            ASSERT_TRUE(d.type("name", " account"));
            ASSERT_TRUE(d.tap("Save"));
            // Compares the transfers with the exact amount to all transfers of the series, so the
            // check does not depend on how many dates the series has after the save.
            EXPECT_EQ(value(fnd::sql("SELECT count(*) FROM Transfer WHERE recurringKey = %d and amount = %@;",
                                     recurring, fnd::SqlFragment(exact))),
                      value(fnd::sql("SELECT count(*) FROM Transfer WHERE recurringKey = %d;", recurring)));
            // The recurring record keeps its own copy of the amount, which is checked apart from
            // its transfers.
            EXPECT_EQ(value(fnd::sql("SELECT amount = %@ FROM RecurringTransfer WHERE key = %d;",
                                     fnd::SqlFragment(exact), recurring)),
                      "1");
        }
}

}  // namespace
