/*
 * Fills in the transfer form, saves, edits and deletes through its buttons, and reads the result
 * back from the ledger's tables. The fixture stores three accounts and one exchange rate, and open
 * puts the form above an empty root controller. from and to hand the form an account as its picker
 * would, so most tests need no picker on screen; the last test goes through the real one. stored
 * joins a transfer with its two register rows, so one comparison covers all three records.
 */
#include <gtest/gtest.h>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/sync/TransferSync.h"
#include "Classes/screens/accounts/TransactionViewController.h"
#include "Classes/screens/entry/TransferViewController.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "EntryTestSupport.h"
#include "Platform/foundation/Clock.h"
#include "Platform/foundation/Sql.h"
#include "Platform/ui/ActionSheet.h"
#include "Platform/ui/NavigationController.h"

namespace {

using entrytest::addAccount;

class TransferViewControllerTest : public testenv::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        fnd::Clock::setManual(testenv::localTime(2026, 12, 13));
        entrytest::useHome("GBP", "en_US");
        // The rate is pounds per euro: 100 euros arrive as 100 * 0.5 = 50 pounds, and 50 pounds
        // need 50 / 0.5 = 100 euros. The converted amounts expected in the tests rest on it.
        exec("INSERT INTO Currency (code, locale, name, exchangeRate) VALUES ('EUR', 'fr_FR', 'Euro (EUR)', '0.5');");
        pounds = addAccount("Pounds", "Checking", 0, 0, "GBP");
        euros = addAccount("Euros", "Checking", 0, 1, "EUR");
        plain = addAccount("Plain", "Cash", 0, 2);  // no currency stored: the home currency
    }
    // An empty request opens a blank new transfer. The plain root controller stays beneath the
    // form, so a test can see the form leave the stack. Each call replaces nav, and a test that
    // opens a second form starts it on a fresh stack.
    std::shared_ptr<TransferViewController> open(const TransferFormRequest& request = {}) {
        nav = ui::NavigationController::withRoot(std::make_shared<ui::ViewController>());
        show(nav);
        auto form = std::dynamic_pointer_cast<TransferViewController>(request.open());
        nav->pushViewController(form, false);
        d.layout();
        return form;
    }
    // Answers in place of the account picker. The context string tells the form which side was
    // chosen, and key is the chosen account's key in the database.
    static void from(TransferViewController& form, int key) {
        form.childControllerDone(form, true, "selectFromDate", key, "from");
    }
    static void to(TransferViewController& form, int key) {
        form.childControllerDone(form, true, "selectToDate", key, "to");
    }
    // Replaces the text of the leaving amount and nothing else. Where the arriving amount has to
    // be converted from it, the tests choose an account afterwards.
    void typeAmount(const std::string& amount) { d.find<ui::TextField>("currencyAmount")->setText(amount); }
    bool isOpen(const std::shared_ptr<TransferViewController>& form) { return nav->topViewController() == form; }
    // std::stoi throws on a text that does not begin with a number, so the query must yield one.
    int count(const std::string& sql) { return std::stoi(value(sql)); }
    // The stored transfer `key` and its two register rows: "amount currency currencyAmount | out | in".
    std::string stored(int key) {
        // amount is what arrives, while currency and currencyAmount describe what leaves. With 100
        // typed in euros the result is "50.0 EUR 100 | 100.0 | 50.0": amount comes back as a
        // number, currencyAmount as the text that was entered. transType 3 is the row of the
        // account paid from, 4 that of the account paid into.
        return value(fnd::sql("SELECT amount || ' ' || currency || ' ' || currencyAmount FROM Transfer WHERE key = %d;",
                              key)) +
               " | " +
               value(fnd::sql("SELECT transAmount FROM AccountTrans WHERE transType = 3 AND transKey = %d;", key)) +
               " | " +
               value(fnd::sql("SELECT transAmount FROM AccountTrans WHERE transType = 4 AND transKey = %d;", key));
    }
    // max(key) of an empty table is NULL; ifnull makes it 0, so a test can take this value before
    // the first save and compare it later.
    int lastTransfer() { return count("SELECT ifnull(max(key), 0) FROM Transfer;"); }

    std::shared_ptr<ui::NavigationController> nav;
    int pounds = 0, euros = 0, plain = 0;
};

TEST_P(TransferViewControllerTest, EachSideIsConvertedFromTheOtherWhenAnAccountIsChosen) {
    // 100 euros leave: choosing the pound account sets what arrives.
    auto form = open();
    from(*form, euros);
    typeAmount("100");
    to(*form, pounds);
    EXPECT_EQ(form->nativeCurrency(), "GBP");
    EXPECT_EQ(form->nativeAmount(), "50.00");
    EXPECT_EQ(d.text("nativeAmountField"), "GBP 50.00");
    ASSERT_TRUE(d.tap("doTransferButton"));
    EXPECT_EQ(d.text("statusMessage"), "Transfer Complete");
    EXPECT_EQ(stored(lastTransfer()), "50.0 EUR 100 | 100.0 | 50.0");

    // 50 pounds are to arrive: choosing the euro account sets what leaves.
    form = open();
    to(*form, pounds);
    // Stands in for the amount pad, which hands over the currency, the amount that leaves and the
    // amount that arrives. With no from account yet, both are 50.00 pounds.
    form->aiControllerDone(*std::make_shared<AmountInputController>(), "GBP", "50.00", "50.00");
    from(*form, euros);
    EXPECT_EQ(d.text("currencyAmount"), "100.00");
    EXPECT_EQ(d.text("currency"), "EUR");
    EXPECT_EQ(d.text("nativeAmountField"), "GBP 50.00");

    // A to account in the from side's currency: one amount, nothing converted.
    to(*form, euros);
    // Both sides now hold the same account. The form objects to that on saving, not on choosing,
    // so the arriving amount simply follows the 100.00 that leaves.
    EXPECT_EQ(form->nativeAmount(), "100.00");
    EXPECT_EQ(d.text("nativeAmountField"), "");
}

// Choosing another account keeps an amount in the accounts' currency exactly, in its own decimals.
TEST_P(TransferViewControllerTest, AnotherAccountKeepsTheAmountInItsCurrencysDecimals) {
    // The home currency has two decimals and the dinar three, so an amount rounded to the home
    // currency on its way would come out as 1.23. No dinar rate is stored either: the amount has
    // to pass from account to account without a conversion.
    entrytest::useHome("EUR", "de_DE");
    const int first = addAccount("Dinars", "Checking", 0, 3, "KWD"), second = addAccount("More", "Cash", 0, 4, "KWD"),
              third = addAccount("Third", "Cash", 0, 5, "KWD");
    auto form = open();
    from(*form, first);
    to(*form, second);
    form->aiControllerDone(*std::make_shared<AmountInputController>(), "KWD", "1.234", "1.234");
    from(*form, third);
    EXPECT_EQ(d.text("currencyAmount"), "1.234");
    EXPECT_EQ(form->nativeAmount(), "1.234");
    ASSERT_TRUE(d.tap("doTransferButton"));
    EXPECT_EQ(stored(lastTransfer()), "1.234 KWD 1.234 | 1.234 | 1.234");
}

// Between currencies without a known rate nothing arrives at a guess: the form asks for the amount.
TEST_P(TransferViewControllerTest, NoAmountArrivesAtARateNobodyKnows) {
    const int dinars = addAccount("Dinars", "Checking", 0, 3, "KWD");
    auto form = open();
    from(*form, euros);
    typeAmount("100");
    to(*form, dinars);
    EXPECT_EQ(form->nativeAmount(), "");
    EXPECT_EQ(d.text("nativeAmountField"), "No exchange rate");
    // Taken before the refused save, to show that the refusal writes no transfer.
    const int before = lastTransfer();
    ASSERT_TRUE(d.tap("doTransferButton"));
    EXPECT_EQ(d.text("statusMessage"),
              "No exchange rate is known for EUR in KWD: enter the amount with the amount pad.");
    EXPECT_EQ(lastTransfer(), before);
    // The pad supplies both amounts, 100.00 euros leaving and 30.500 dinars arriving, so saving no
    // longer depends on a rate.
    form->aiControllerDone(*std::make_shared<AmountInputController>(), "EUR", "100.00", "30.500");
    ASSERT_TRUE(d.tap("doTransferButton"));
    EXPECT_EQ(stored(lastTransfer()), "30.5 EUR 100.00 | 100.0 | 30.5");

    // 30.500 dinars are to arrive: choosing the euro account leaves nothing to convert from.
    form = open();
    to(*form, dinars);
    form->aiControllerDone(*std::make_shared<AmountInputController>(), "KWD", "30.500", "30.500");
    from(*form, euros);
    // The 30.500 must not be carried over as euros; the field falls back to zero in the euro's two
    // decimals, which saving refuses.
    EXPECT_EQ(d.text("currencyAmount"), "0.00");
}

TEST_P(TransferViewControllerTest, SaveChecksTheFieldsInOrder) {
    // One attempt to save. A from or to of 0 leaves that side unchosen; the negative numbers stand
    // for the fixture's accounts, whose keys are known only once SetUp has run.
    struct Case {
        const char* name;
        const char* amount;
        int from, to;  // -1: the pound account, -2: the euro account, -3: the account without a currency
        const char* date;
        const char* message;  // nullptr: saved
    };
    // The first case lacks both accounts as well, yet hears about the amount, which shows that the
    // amount is checked before them. Zero is refused but a negative amount is saved.
    const Case cases[] = {
        {"zero, before any account", "0", 0, 0, "Dec 13, 2026", "Amount cannot be 0"},
        {"no from account", "5", 0, -1, "Dec 13, 2026", "Select from account"},
        {"no to account", "5", -1, 0, "Dec 13, 2026", "Select to account"},
        {"the same account", "5", -1, -1, "Dec 13, 2026", "From and To accounts are same"},
        {"pounds shown leaving a euro account", "5", -2, -1, "Dec 13, 2026", "Currency does not match account"},
        {"no date", "5", -1, -3, "", "Transfer date required"},
        {"to the account without a currency, in pounds", "5", -1, -3, "Dec 13, 2026", nullptr},
        {"a negative amount", "-5", -1, -3, "Dec 13, 2026", nullptr},
    };
    const auto key = [this](int which) { return which == -1 ? pounds : which == -2 ? euros : which == -3 ? plain : 0; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Transfers saved by earlier cases stay in the table, so each case compares with the count
        // before it, not with a fixed number.
        const int before = count("SELECT count(*) FROM Transfer;");
        auto form = open();
        if (c.from) from(*form, key(c.from));
        if (c.to) to(*form, key(c.to));
        // Choosing the euro account has set this label to EUR, so it is overwritten after both
        // accounts are chosen; an earlier change would be lost.
        if (c.from == -2) d.find<ui::Label>("currency")->setText("GBP");  // as a bill in pounds would show
        typeAmount(c.amount);
        d.find<ui::TextField>("transDateTextField")->setText(c.date);
        ASSERT_TRUE(d.tap("doTransferButton"));
        EXPECT_EQ(d.text("statusMessage"), c.message ? c.message : "Transfer Complete");
        EXPECT_EQ(count("SELECT count(*) FROM Transfer;"), before + (c.message ? 0 : 1));
        // The button stays enabled after a refusal, so the entry can be corrected, and is disabled
        // once the transfer is saved.
        EXPECT_EQ(d.find<ui::Button>("doTransferButton")->isEnabled(), c.message != nullptr);
    }
}

TEST_P(TransferViewControllerTest, AFailedWriteSaysSoAndTheFormStaysEditable) {
    // The trigger aborts any insert into Transfer, which makes the save fail in the database after
    // the form's own checks have passed.
    exec("CREATE TRIGGER refuse BEFORE INSERT ON Transfer BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    auto form = open();
    from(*form, pounds);
    to(*form, plain);
    typeAmount("12");
    ASSERT_TRUE(d.tap("doTransferButton"));
    EXPECT_EQ(d.text("statusMessage"), "Couldn't save the transfer");
    EXPECT_TRUE(d.find<ui::Button>("doTransferButton")->isEnabled());
    // A failed save must not leave register rows behind, since they would change the accounts
    // without a transfer to explain them.
    EXPECT_EQ(count("SELECT count(*) FROM AccountTrans;"), 0);

    // With the trigger gone the same form saves on a second tap, without any field being entered
    // again.
    exec("DROP TRIGGER refuse;");
    ASSERT_TRUE(d.tap("doTransferButton"));
    EXPECT_EQ(d.text("statusMessage"), "Transfer Complete");
    // Choosing an account after the save must not enable the button again, or a second tap could
    // store the transfer twice.
    to(*form, euros);
    EXPECT_FALSE(d.find<ui::Button>("doTransferButton")->isEnabled()) << "a form saves once";
    EXPECT_EQ(count("SELECT count(*) FROM Transfer;"), 1);
}

TEST_P(TransferViewControllerTest, ARegisterRowOpensItsTransferToEditAndDelete) {
    // 80.00 euros leave and 80 * 0.5 = 40.00 pounds arrive. The returned key is used below to
    // check that the register opens this transfer and that saving updates it in place.
    const int key =
        TransferSync::addTransfer("2026-12-10", euros, pounds, "40.00", "EUR", "80.00", 0, "rent", nullptr, true);
    auto account = std::make_shared<BVAccount>();
    account->key = pounds;
    account->name = "Pounds";
    account->currency = "GBP";
    account->balanceDate = "2026-12-01";
    auto reg = ScreenCatalogue::open<TransactionViewController>("TransactionViewController");
    reg->account = account;
    nav = ui::NavigationController::withRoot(reg);
    show(nav);
    d.layout();
    ASSERT_TRUE(d.selectRow(ui::IndexPath{0, 1}));
    auto form = std::dynamic_pointer_cast<TransferViewController>(nav->topViewController());
    // Both the form and its transfer are dereferenced below, so the test stops here if either is
    // missing.
    ASSERT_TRUE(form && form->transfer);
    EXPECT_EQ(form->transfer->key, key);
    EXPECT_EQ(d.text("currencyAmount"), "80.00");
    EXPECT_EQ(d.text("nativeAmountField"), "GBP 40.00");
    EXPECT_EQ(d.text("notes"), "rent");
    EXPECT_EQ(d.find<ui::Button>("doTransferButton")->currentTitle(), "Update");

    // Typing changes only the leaving amount. Choosing the pound account again, though it is
    // already set, makes the form convert once more: 90 * 0.5 = 45.
    typeAmount("90.00");
    to(*form, pounds);
    ASSERT_TRUE(d.tap("doTransferButton"));
    EXPECT_EQ(d.text("statusMessage"), "Transfer Complete");
    EXPECT_EQ(stored(key), "45.0 EUR 90.00 | 90.0 | 45.0");

    // Deleting waits for the sheet's OK. It then removes the transfer together with both register
    // rows and takes the form off the stack.
    ASSERT_TRUE(d.tap("trashButton"));
    ASSERT_TRUE(d.pressSheetButton("OK"));
    EXPECT_NE(nav->topViewController(), form);
    EXPECT_EQ(count("SELECT count(*) FROM Transfer;"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM AccountTrans;"), 0);
}

TEST_P(TransferViewControllerTest, PayingABillTakesItsAccountAndDeletingThePaymentLeavesItUnpaid) {
    // For this bill payeeKey holds the key of the account to pay into. The bill is 60.00 euros,
    // and amount is the same sum in pounds, 60 * 0.5 = 30.
    exec(
        fnd::sql("INSERT INTO Bill (payeeKey, amount, dueDate, paid, billType, currency, currencyAmount, "
                 "fromAccountKey, notes) VALUES (%d, 30, '2026-12-20', 'N', 1, 'EUR', '60.00', 0, 'card');",
                 pounds));
    // The form is given this struct while the results are read from the Bill table, so the key and
    // amounts here must match the row just inserted.
    Bill bill;
    bill.key = count("SELECT max(key) FROM Bill;");
    bill.billType = 1;
    bill.payeeKey = pounds;
    bill.amount = 30;
    bill.currency = "EUR";
    bill.currencyAmount = "60.00";
    bill.notes = "card";
    auto form = open({.bill = bill});
    EXPECT_EQ(d.text("toAccountTextField"), "Pounds");
    // The bill settles which account is paid, so the form offers no button to choose another.
    EXPECT_FALSE(d.exists("selectToDateButton"));
    EXPECT_EQ(d.text("nativeAmountField"), "GBP 30.00");
    EXPECT_EQ(d.text("notes"), "card");

    // Any account pays it: one in pounds (none stored) pays what arrives, the euro account the bill itself.
    from(*form, plain);
    EXPECT_EQ(d.text("statusMessage"), "");
    EXPECT_EQ(d.text("currency"), "GBP");
    EXPECT_EQ(d.text("currencyAmount"), "30.00");

    // The bill's own 60.00 euros come back although the pound account had replaced them with
    // 30.00: passing through another account does not lose the original amount.
    from(*form, euros);
    EXPECT_EQ(d.text("currency"), "EUR");
    EXPECT_EQ(d.text("currencyAmount"), "60.00");
    ASSERT_TRUE(d.tap("doTransferButton"));
    EXPECT_EQ(d.text("statusMessage"), "Transfer Complete");
    const int transfer = lastTransfer();
    // Saving marks the bill paid and keeps the transfer's key in expenseKey, which links the bill
    // to its payment.
    EXPECT_EQ(value(fnd::sql("SELECT paid || ' ' || expenseKey FROM Bill WHERE key = %d;", bill.key)),
              "Y " + std::to_string(transfer));
    EXPECT_EQ(stored(transfer), "30.0 EUR 60.00 | 60.0 | 30.0");

    // The form is opened with the stored transfer and its bill together; deleting the payment then
    // sets the bill's row back to unpaid.
    form = open({.transfer = TransferFormRequest::storedTransfer(transfer), .bill = bill});
    ASSERT_TRUE(d.tap("trashButton"));
    ASSERT_TRUE(d.pressSheetButton("OK"));
    EXPECT_EQ(value(fnd::sql("SELECT paid FROM Bill WHERE key = %d;", bill.key)), "N");
}

// Here expenseKey leads to an AccountLog row instead of a transfer. In that row transKey is the
// account the money left and accountKey the one it reached.
TEST_P(TransferViewControllerTest, ABillPaidBeforeTransfersWereKeptShowsItsOldMovementReadOnly) {
    exec(
        fnd::sql("INSERT INTO AccountLog (transDate, transKey, accountKey, transAmount) VALUES ('2026-11-02', %d, %d, "
                 "25);",
                 pounds, plain));
    Bill bill;
    // No row with this key is put in the Bill table; what the form shows comes from this struct,
    // the log row and the accounts.
    bill.key = 7;
    bill.billType = 1;
    bill.paid = true;
    bill.payeeKey = plain;
    bill.expenseKey = count("SELECT max(key) FROM AccountLog;");
    open({.bill = bill});
    EXPECT_EQ(d.text("transDateTextField"), "Nov 2, 2026");
    EXPECT_EQ(d.text("fromAccountTextField"), "Pounds");
    EXPECT_EQ(d.text("toAccountTextField"), "Plain");
    EXPECT_EQ(d.text("currencyAmount"), "25.00");
    EXPECT_EQ(d.text("currency"), "GBP");
    for (const char* hidden :
         {"doTransferButton", "trashButton", "selectTransDateButton", "selectFromDateButton", "selectToDateButton"})
        EXPECT_FALSE(d.exists(hidden)) << hidden;
    // The amount button remains on the form, unlike the controls above, but cannot be pressed.
    EXPECT_FALSE(d.find<ui::Button>("selectAmountButton")->isEnabled());
}

TEST_P(TransferViewControllerTest, ANewTransferInAPopoverPushesItsPickersOnItsOwnStack) {
    auto form = open();
    // Goes through the real picker, unlike the tests that call from and to. The form must drop
    // below the picker on the stack, and choosing a row must bring it back to the top.
    ASSERT_TRUE(d.tap("Pick from account"));
    const bool pushed = nav->topViewController() != form;
    EXPECT_EQ(pushed, true) << "pushed on a phone, and on a tablet onto the popover's stack";
    EXPECT_EQ(form->childScreens().popover(), nullptr);
    ASSERT_TRUE(d.selectRow("Euros"));
    EXPECT_TRUE(isOpen(form));
    EXPECT_EQ(d.text("fromAccountTextField"), "Euros");
    EXPECT_EQ(d.text("currency"), "EUR");
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, TransferViewControllerTest, testenv::everyDeviceKind(), testenv::deviceKindName);

}  // namespace
