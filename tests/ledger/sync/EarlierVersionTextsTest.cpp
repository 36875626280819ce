// A ledger as an earlier version left it: names and notes longer than today's forms take, written
// straight into it. A change of another field, a mark, a delete and the daily generation all work,
// and the long texts stay as they are, in no group and in a family, where the other device ends
// with the same rows.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Classes/ledger/core/AccountTrans.h"
#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/DailyTasks.h"
#include "Classes/ledger/sync/AccountSync.h"
#include "Classes/ledger/sync/BillSync.h"
#include "Classes/ledger/sync/CategorySync.h"
#include "Classes/ledger/sync/ExpenseSync.h"
#include "Classes/ledger/sync/IncomeSync.h"
#include "Classes/ledger/sync/PayeeSync.h"
#include "Classes/ledger/sync/RecurringBillSync.h"
#include "Classes/ledger/sync/RecurringIncomeSync.h"
#include "Classes/ledger/sync/RecurringTransferSync.h"
#include "Classes/ledger/sync/SubCategorySync.h"
#include "Classes/ledger/sync/TransferSync.h"
#include "Classes/ledger/sync/WriteRules.h"
#include "Platform/foundation/Clock.h"
#include "Platform/foundation/Format.h"
#include "SyncTestSupport.h"

namespace {

using namespace synctest;

// A name of 150 characters and notes of 15,000, each with a quote and accents.
const std::string& longName() {
    // The lambda runs once, on the first call, and later calls return the same string. size()
    // counts bytes: in UTF-8 the prefix takes 7, so 143 letters n bring it to exactly 150.
    static const std::string name = [] {
        std::string text = "Zoë's ";
        while (text.size() < 150) text += "n";
        return text;
    }();
    return name;
}
const std::string& longNotes() {
    static const std::string notes = [] {
        std::string text = "Bob's notes: ";
        // The accented letter comes at i = 0, 7, 14 and so on, so seven rounds add 8 bytes. After
        // the 13 bytes of the prefix, 1873 such rounds add 14984 and the last three bytes are one
        // é and one x, which ends the text at exactly 15000 with no character cut in half.
        for (int i = 0; text.size() < 15000; ++i) text += i % 7 ? "x" : "é";
        return text;
    }();
    return notes;
}

std::string currencyOfHome() { return BVAppSettings::getNativeCurrency(); }

// Fixture whose steps build on each other: makeRecords() fills the key members, lengthenTexts()
// finds those records by their short texts, changeEverythingButTheTexts() edits them by key, and
// expectTextsKept() reads the result. Called in another order, the later steps would find no
// records or short texts.
class EarlierVersionTextsTest : public SyncTest {
protected:
    void SetUp() override {
        SyncTest::SetUp();
        // The generated dates depend on this day: entries that repeat monthly from 15 October fall
        // due on 15 October, 15 November and 15 December, the last of them today.
        fnd::Clock::setManual(testenv::localTime(2026, 12, 15, 9));
    }

    // Records of every kind with short texts, as this version writes them.
    void makeRecords() {
        // The payee, categories and accounts come first because the entries below refer to them by
        // the keys returned here.
        payee = PayeeSync::addPayee("Shop", "12-34", "", "", "short");
        category = CategorySync::addCategory("Old category", "Food.png");
        sub = SubCategorySync::addSubCategory(category, "Old sub", "Food.png");
        bank = AccountSync::addAccount("Old bank", "Bank", "Bank.png", currencyOfHome(), 100, "2026-01-01", true);
        savings = AccountSync::addAccount("Savings", "Bank", "Bank.png", currencyOfHome(), 100, "2026-01-01", true);
        // The null first argument makes this an addition; the later edit passes the stored expense
        // in that place. The notes "short" are what lengthenTexts() looks for.
        expense = ExpenseSync::addUpdateExpense(nullptr, nullptr, false, "2026-12-01", category, sub, 10, 1, "short",
                                                bank, payee, currencyOfHome(), "10", 0, true);
        income =
            IncomeSync::addIncome("Old pay", "2026-12-01", "20.00", currencyOfHome(), "20.00", 0, "short", bank, true);
        transfer = TransferSync::addTransfer("2026-12-01", bank, savings, "5.00", currencyOfHome(), "5.00", 0, "short",
                                             nullptr, true);
        bill = BillSync::addBill(payee, 30, currencyOfHome(), "30", 0, "2026-12-20", 0, category, sub, bank, "short",
                                 true);
        // Due since 15 October: three occurrences by today.
        recurringIncome = RecurringIncomeSync::addRecurringIncome("Old salary", "100", currencyOfHome(), "100",
                                                                  "2026-10-15", "", false, 0, "short", bank);
        // No notes are given here. The transfers generated from this record carry its name as
        // their notes, which is what expectTextsKept() compares.
        recurringTransfer = RecurringTransferSync::addRecurringTransfer(
            "Old saving", bank, savings, "7", currencyOfHome(), "7", 0, "2026-10-15", "", false);
        recurringBill = RecurringBillSync::addRecurringBill(payee, "9", currencyOfHome(), "9", "2026-10-15", "", false,
                                                            0, 0, category, sub, bank, "short");
        // A failed assertion leaves only this method, not the test that called it, so each test
        // checks HasFatalFailure() straight after.
        for (int key : {payee, category, sub, bank, savings, expense, income, transfer, bill, recurringIncome,
                        recurringTransfer, recurringBill})
            ASSERT_GT(key, 0);
    }

    // The long texts, written as an earlier version left them; the records are found by what this
    // version named them, the same on every device.
    static void lengthenTexts() {
        // Both texts hold an apostrophe, which would end the SQL literal early if it were not
        // quoted.
        const std::string name = fnd::sqlQuote(longName()), notes = fnd::sqlQuote(longNotes());
        // Name and notes change in one statement where the name is also the search key, since a
        // second statement would no longer find 'Shop' or 'Old pay'. The recurring tables need no
        // condition because each holds a single record. These updates go straight to the tables,
        // so a second device has to run them for itself.
        for (const std::string& sql : std::vector<std::string>{
                 "UPDATE Payee SET name = " + name + ", notes = " + notes + " WHERE name = 'Shop';",
                 "UPDATE Category SET name = " + name + " WHERE name = 'Old category';",
                 "UPDATE SubCategory SET name = " + name + " WHERE name = 'Old sub';",
                 "UPDATE Account SET name = " + name + " WHERE name = 'Old bank';",
                 "UPDATE Expense SET notes = " + notes + " WHERE notes = 'short';",
                 "UPDATE Income SET name = " + name + ", notes = " + notes + " WHERE name = 'Old pay';",
                 "UPDATE Transfer SET notes = " + notes + " WHERE notes = 'short';",
                 "UPDATE Bill SET notes = " + notes + " WHERE notes = 'short';",
                 "UPDATE RecurringIncome SET name = " + name + ", notes = " + notes + ";",
                 "UPDATE RecurringTransfer SET name = " + name + ";",
                 "UPDATE RecurringBill SET notes = " + notes + ";",
             })
            run(sql);
    }

    // A form's save of a field beside the texts, which it passes back as they are stored; a mark; the
    // daily generation; deletes. Every one must work.
    void changeEverythingButTheTexts() {
        const int own = WriteRules::thisDeviceIdKey();
        // Each record is read again after its texts were lengthened, so the object handed to the
        // update holds the long texts. The assertion comes before the value is dereferenced.
        const auto storedPayee = PayeeSync::getPayeeWithDeviceIdKey(own, payee);
        ASSERT_TRUE(storedPayee);
        EXPECT_TRUE(PayeeSync::updatePayee(*storedPayee, storedPayee->name, "99-99", "", "", longNotes()));
        const auto storedCategory = CategorySync::getCategoryWithDeviceIdKey(own, category);
        ASSERT_TRUE(storedCategory);
        EXPECT_TRUE(CategorySync::updateCategory(*storedCategory, storedCategory->name, "Car.png"));
        const auto storedSub = SubCategorySync::getSubCategoryWithDeviceIdKey(own, sub);
        ASSERT_TRUE(storedSub);
        EXPECT_TRUE(SubCategorySync::updateSubCategory(*storedSub, storedSub->name, "Car.png"));
        const auto storedBank = AccountSync::getAccountWithDeviceIdKey(own, bank);
        ASSERT_TRUE(storedBank);
        EXPECT_TRUE(
            AccountSync::updateAccount(*storedBank, storedBank->name, "Bank", "Bank.png", 250, "2026-01-01", true));
        const auto storedExpense = ExpenseSync::getExpenseWithDeviceIdKey(own, expense);
        ASSERT_TRUE(storedExpense);
        // The call returns a key rather than a bool, so success is any value but 0. Passing the
        // stored expense turns the same call into an update, here from 10 to 42.
        EXPECT_NE(ExpenseSync::addUpdateExpense(&*storedExpense, nullptr, false, "2026-12-01", category, sub, 42, 1,
                                                storedExpense->notes, bank, payee, currencyOfHome(), "42", 0, true),
                  0);
        const auto storedIncome = IncomeSync::getIncomeWithDeviceIdKey(own, income);
        ASSERT_TRUE(storedIncome);
        EXPECT_TRUE(IncomeSync::updateIncome(*storedIncome, storedIncome->name, "2026-12-02", "21.00", currencyOfHome(),
                                             "21.00", storedIncome->notes, bank));
        const auto storedTransfer = TransferSync::getTransferWithDeviceIdKey(own, transfer);
        ASSERT_TRUE(storedTransfer);
        EXPECT_TRUE(TransferSync::updateTransfer(*storedTransfer, "2026-12-02", bank, savings, "6.00", currencyOfHome(),
                                                 "6.00", storedTransfer->notes));
        const auto storedBill = BillSync::getBillWithDeviceIdKey(own, bill);
        ASSERT_TRUE(storedBill);
        // The long notes are read from the table by key and passed back unchanged, while the
        // amount goes from 30 to 31 and the due date from the 20th to the 21st.
        EXPECT_TRUE(BillSync::updateBill(*storedBill, payee, 31, currencyOfHome(), "31", "2026-12-21", 0, category, sub,
                                         bank, value(fnd::format("SELECT notes FROM Bill WHERE key = %d;", bill))));
        EXPECT_TRUE(AccountSync::reconcileTran(bank, TransType::Expense, expense, true));
        // This runs after the recurring records got their long texts, so the generated entries
        // have to take those over. Without generated entries the later expectations mean nothing,
        // hence the assertion.
        ASSERT_EQ(DailyTasks::autoGenerateEntries(), DailyTasks::Generation::Generated);
        // The records are fetched afresh because the updates above changed them since the first
        // read. With the one-time income and transfer gone, just the generated ones remain in
        // their tables.
        EXPECT_TRUE(IncomeSync::deleteIncome(*IncomeSync::getIncomeWithDeviceIdKey(own, income)));
        EXPECT_TRUE(TransferSync::deleteTransfer(*TransferSync::getTransferWithDeviceIdKey(own, transfer)));
    }

    // What the changes left: the long texts as they were, the fields changed, the entries generated.
    void expectTextsKept() const {
        const std::string name = fnd::sqlQuote(longName()), notes = fnd::sqlQuote(longNotes());
        // The select text goes in as an argument, not as part of the format, so nothing in the
        // long texts is read as a placeholder.
        const auto row = [](const std::string& select, const char* table, int key) {
            return value(fnd::format("%@ FROM %@ WHERE key = %d;", select, table, key));
        };
        // SQL comparisons give 1 or 0, so "99-99|11" means the new account number with both texts
        // intact, and "99-99|10" would mean the notes changed. The parentheses are needed because
        // || binds tighter than =.
        EXPECT_EQ(row("SELECT accountNum || '|' || (name = " + name + ") || (notes = " + notes + ")", "Payee", payee),
                  "99-99|11");
        EXPECT_EQ(row("SELECT icon || '|' || (name = " + name + ")", "Category", category), "Car.png|1");
        EXPECT_EQ(row("SELECT icon || '|' || (name = " + name + ")", "SubCategory", sub), "Car.png|1");
        EXPECT_EQ(row("SELECT balance || '|' || (name = " + name + ")", "Account", bank), "250.0|1");
        EXPECT_EQ(row("SELECT amount || '|' || (notes = " + notes + ")", "Expense", expense), "42.0|1");
        // The mark is looked up by type and key together, since an expense and an income can have
        // the same key in their own tables.
        EXPECT_EQ(
            value(fnd::format("SELECT checked FROM AccountTrans WHERE transType = 1 AND transKey = %d;", expense)),
            "Y");
        EXPECT_EQ(row("SELECT amount || '|' || (notes = " + notes + ")", "Bill", bill), "31.0|1");
        EXPECT_EQ(
            column("SELECT date || '|' || (name = " + name + ") || (notes = " + notes + ") FROM Income ORDER BY date;"),
            (std::vector<std::string>{"2026-10-15|11", "2026-11-15|11", "2026-12-15|11"}))
            << "the one-time income deleted, the recurring one's three made with its texts";
        EXPECT_EQ(column("SELECT transferDate || '|' || (notes = " + name + ") FROM Transfer ORDER BY transferDate;"),
                  (std::vector<std::string>{"2026-10-15|1", "2026-11-15|1", "2026-12-15|1"}));
        // Generated bills fall due one month after the matching income dates, so the last is in
        // January 2027. The condition on recurringKey leaves out the bill added by hand.
        EXPECT_EQ(column("SELECT dueDate || '|' || (notes = " + notes +
                         ") FROM Bill WHERE recurringKey != 0 ORDER BY dueDate;"),
                  (std::vector<std::string>{"2026-11-15|1", "2026-12-15|1", "2027-01-15|1"}));
        // Three monthly steps from 15 October lead to 15 January, the first date after today.
        EXPECT_EQ(value("SELECT nextGenDate || '|' || (name = " + name + ") || (notes = " + notes +
                        ") FROM RecurringIncome;"),
                  "2027-01-15|11");
        EXPECT_EQ(value("SELECT nextGenDate || '|' || (name = " + name + ") FROM RecurringTransfer;"), "2027-01-15|1");
        EXPECT_EQ(value("SELECT nextGenDate || '|' || (notes = " + notes + ") FROM RecurringBill;"), "2027-01-15|1");
    }

    // The texts of the records device A made here, by their origin keys, to compare two devices.
    std::vector<std::string> textRowsFromA() const {
        // A record's local key may differ between devices, so it is found by its origin: the
        // device that made it and its key there. The DeviceInfo key is local too and is therefore
        // looked up from the device's ID. The trailing AND joins onto the deviceKey condition
        // added below.
        const std::string fromA =
            fnd::format("deviceIdKey = (SELECT key FROM DeviceInfo WHERE deviceId = %@) AND ", fnd::sqlQuote(kDeviceA));
        const std::pair<std::string, int> tables[] = {
            {"SELECT 'Payee ' || quote(name) || '|' || quote(notes) || '|' || accountNum FROM Payee", payee},
            {"SELECT 'Category ' || quote(name) || '|' || icon FROM Category", category},
            {"SELECT 'SubCategory ' || quote(name) || '|' || icon FROM SubCategory", sub},
            {"SELECT 'RecurringIncome ' || quote(name) || '|' || quote(notes) || '|' || nextGenDate FROM "
             "RecurringIncome",
             recurringIncome},
            {"SELECT 'RecurringTransfer ' || quote(name) || '|' || nextGenDate FROM RecurringTransfer",
             recurringTransfer},
            {"SELECT 'RecurringBill ' || quote(notes) || '|' || nextGenDate FROM RecurringBill", recurringBill},
        };
        std::vector<std::string> rows;
        for (const auto& [select, key] : tables)
            rows.push_back(value(fnd::format("%@ WHERE %@deviceKey = %d;", select, fromA, key)));
        return rows;
    }

    // Keys as returned on the device that ran makeRecords(). They stay set when the test switches
    // device, so textRowsFromA() can use them as origin keys on B.
    int payee = 0, category = 0, sub = 0, bank = 0, savings = 0, expense = 0, income = 0, transfer = 0, bill = 0;
    int recurringIncome = 0, recurringTransfer = 0, recurringBill = 0;
};

TEST_F(EarlierVersionTextsTest, EveryChangeKeepsTheLongTextsInNoGroup) {
    ASSERT_TRUE(DbSync::setDeviceID(DbSync::getDeviceID()));  // the daily generation runs only then
    makeRecords();
    if (HasFatalFailure()) return;
    lengthenTexts();
    changeEverythingButTheTexts();
    if (HasFatalFailure()) return;
    expectTextsKept();
    // Outside a group, no change may leave an update waiting to be sent.
    EXPECT_EQ(number("SELECT count(*) FROM SyncUpdate;"), 0);
}

TEST_F(EarlierVersionTextsTest, EveryChangeKeepsTheLongTextsInAFamilyAndTheOtherDeviceHoldsTheSame) {
    // The switch comes before the records are made, so that they carry A as their origin.
    becomeDevice(kDeviceA);
    makeRecords();
    if (HasFatalFailure()) return;
    const fnd::ValueList additions = uploaded(1);
    // Clearing the queue splits the updates in two: the additions already collected, and the
    // changes still to come.
    run("DELETE FROM SyncUpdate;");
    lengthenTexts();
    changeEverythingButTheTexts();
    if (HasFatalFailure()) return;
    expectTextsKept();
    // Numbering continues where the additions stopped: after 12 additions, the first change would
    // be number 13.
    const fnd::ValueList changes = uploaded(static_cast<int>(additions.size()) + 1);
    // A's rows are captured now, because after the switch to B the same queries read B's ledger.
    const auto moneyOnA = moneyRowsFrom(kDeviceA);
    const auto textsOnA = textRowsFromA();
    // Two missing records would compare as equal, so each row must hold something on A first.
    for (const auto& row : textsOnA) ASSERT_FALSE(row.empty());

    // B received the records when A added them, and holds the same long texts from the earlier version.
    becomeDevice(kDeviceB);
    // The order matters: the additions bring the short texts by which lengthenTexts() finds the
    // records, and the changes must then meet a ledger that already holds the long ones.
    DbSync::applyDownloadedBatch(additions);
    lengthenTexts();
    DbSync::applyDownloadedBatch(changes);
    // The last sequence number equals the size of both batches together, so B has worked through
    // to the final update.
    EXPECT_EQ(number("SELECT lastUpdateSeq FROM SyncInfo;"), static_cast<int>(additions.size() + changes.size()));
    EXPECT_EQ(moneyRowsFrom(kDeviceA), moneyOnA);
    EXPECT_EQ(textRowsFromA(), textsOnA);
}

}  // namespace
