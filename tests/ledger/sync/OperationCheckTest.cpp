/*
 * Checks that an operation a family could not store is stopped at both ends: when another device
 * sends it and when this device tries to write it. Payloads are built like a remote device's and
 * then broken in one place. The same table of broken fields goes first to OperationCheck::problem
 * directly and then through receive(). Results are read from the ledger itself: row counts show
 * that nothing was left behind, lastUpdateSeq that the receiver moved on, and SyncUpdate that
 * nothing was queued for sending. The later tests cover schedule dates and the size bound of one
 * change.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <limits>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/db.h"
#include "Classes/ledger/sync/AccountSync.h"
#include "Classes/ledger/sync/BudgetSync.h"
#include "Classes/ledger/sync/ExpenseSync.h"
#include "Classes/ledger/sync/IncomeSync.h"
#include "Classes/ledger/sync/OperationCheck.h"
#include "Classes/ledger/sync/PayeeSync.h"
#include "Classes/ledger/sync/RecurringBillSync.h"
#include "Classes/ledger/sync/RecurringExpenseSync.h"
#include "Classes/ledger/sync/RecurringIncomeSync.h"
#include "Classes/ledger/sync/RecurringTransferSync.h"
#include "Classes/ledger/sync/SubCategorySync.h"
#include "Classes/ledger/sync/SyncStatus.h"
#include "Classes/ledger/sync/TransferSync.h"
#include "Classes/ledger/sync/WriteRules.h"
#include "Platform/foundation/Base64.h"
#include "Platform/foundation/Compression.h"
#include "SyncTestSupport.h"
#include "wire/SyncLimits.h"

namespace {

using namespace synctest;

using wire::SyncLimits;

std::string homeCode() { return BVAppSettings::getNativeCurrency(); }
int firstSubCategory() { return number("SELECT key FROM SubCategory ORDER BY key LIMIT 1;"); }
int parentCategory(int sub) { return number(fnd::format("SELECT catKey FROM SubCategory WHERE key = %d;", sub)); }
// The length is given because a string built from the bare literal would end at the NUL and hold
// only "a".
const std::string kNul("a\0b", 3);

// Notes of so many characters as typed: a quote, which the wire doubles, then characters of two and
// four bytes.
std::string notesOf(std::size_t characters) {
    // The quote is the first character, so the loop starts at 1. Four characters come out as a
    // quote, a two-byte, a four-byte and a two-byte one: 9 bytes in UTF-8.
    std::string notes = "'";
    for (std::size_t i = 1; i < characters; ++i) notes += i % 2 ? "\u00e9" : "\U0001F600";
    return notes;
}

// The parent is looked up from the subcategory, so the two keys fit together. One text serves both
// amounts because the line is in the home currency.
CategorySplit line(int sub, const std::string& amount) {
    CategorySplit split;
    split.subCatKey = sub;
    split.catKey = parentCategory(sub);
    split.nativeAmount = split.currencyAmount = amount;
    split.currency = homeCode();
    return split;
}

// An expense of 10 from another device, as its write class sends it, in the seed's first subcategory.
fnd::Value remoteExpense(int deviceKey, int account = 0) {
    // The category keys are read from the ledger under test, so the unchanged operation is valid
    // and a refusal can only come from what a test changes.
    const int sub = firstSubCategory();
    SyncOperation op("AddExpense", kRemote, deviceKey);
    op.setValue("expenseDeviceKeys", fnd::ValueList{deviceKey});
    op.setText("expenseDateString", "2026-12-01").setReal("amount", 10).setInt("periods", 1);
    op.setText("notesString", "lunch").setText("currency", homeCode()).setText("currencyAmount", "10");
    op.setIdentifier("categoryDeviceId", "").setInt("categoryDeviceKey", parentCategory(sub));
    op.setIdentifier("subcategoryDeviceId", "").setInt("subcategoryDeviceKey", sub);
    op.setIdentifier("accountDeviceId", "").setInt("accountDeviceKey", account);
    return op.dictionary();
}

// A split of 4.50 and 7.25 from another device; the second line in `secondSub`.
fnd::Value remoteSplit(int deviceKey, int account, int secondSub) {
    SyncOperation op("AddSplitExpense", kRemote, deviceKey);
    // One key for the split itself and one for each of its two lines: a deviceKey of 10 takes 10,
    // 11 and 12. Operations in the same test need keys outside that range.
    op.setValue("expenseDeviceKeys", fnd::ValueList{deviceKey, deviceKey + 1, deviceKey + 2});
    fnd::ValueList items;
    for (const auto& [sub, amount] : {std::pair{firstSubCategory(), "4.50"}, std::pair{secondSub, "7.25"}}) {
        fnd::Value item;
        item["CategoryDeviceId"] = "";
        // Both lines name the parent of the first subcategory, whatever `secondSub` is. With an
        // unknown `secondSub` the category therefore still exists and only the subcategory is
        // missing.
        item["CategoryDeviceKey"] = parentCategory(firstSubCategory());
        item["SubCategoryDeviceId"] = "";
        item["SubCategoryDeviceKey"] = sub;
        item["NativeAmount"] = amount;
        item["CurrencyAmount"] = amount;
        item["Currency"] = homeCode();
        items.push_back(item);
    }
    op.setValue("splitItems", std::move(items));
    op.setText("expenseDateString", "2026-12-01").setText("notesString", "split");
    op.setIdentifier("accountDeviceId", "").setInt("accountDeviceKey", account);
    return op.dictionary();
}

// A rule broken by one field of an operation, and the words its problem holds.
struct Broken {
    const char* name;
    // Gets a private copy of a valid operation and changes it in place, so the cases do not affect
    // one another.
    std::function<void(fnd::Value&)> change;
    const char* problem;
};

// Two tests walk this table, and the second one also compares its length with the count shown to
// the person. An entry must therefore be refused by the check and by the receiver alike. Several
// cases set fields an expense does not have, such as a schedule's date: the check goes by the
// field's name there, not by the operation.
const std::vector<Broken>& brokenFields() {
    static const std::vector<Broken> cases = {
        {"notes holding a NUL", [](fnd::Value& op) { op["notesString"] = kNul; }, "\"notesString\" holds a NUL"},
        {"a NUL in a field of no known kind", [](fnd::Value& op) { op["somethingNew"] = kNul; }, "holds a NUL"},
        {"an amount of 1e308", [](fnd::Value& op) { op["amount"] = 1e308; }, "\"amount\" is not an amount"},
        {"a negative amount of the limit", [](fnd::Value& op) { op["amount"] = -1e12; }, "\"amount\" is not an amount"},
        {"an amount text out of range", [](fnd::Value& op) { op["amount"] = "1e400"; }, "\"amount\" is not an amount"},
        {"an amount text of nan", [](fnd::Value& op) { op["amount"] = "nan"; }, "\"amount\" is not an amount"},
        {"a currency amount above the limit", [](fnd::Value& op) { op["currencyAmount"] = "1000000000000.5"; },
         "\"currencyAmount\" is not an amount"},
        {"a date that is no day", [](fnd::Value& op) { op["expenseDateString"] = "2026-02-30"; }, "is not a day"},
        {"a key that is no integer", [](fnd::Value& op) { op["accountDeviceKey"] = "three"; }, "is not a key"},
        {"origin keys that are no keys", [](fnd::Value& op) { op["expenseDeviceKeys"] = fnd::ValueList{"x"}; },
         "is not a list of keys"},
        {"a sender that is no text", [](fnd::Value& op) { op["deviceId"] = 12; }, "\"deviceId\" is not text"},
        {"a split line's amount of 1e308",
         [](fnd::Value& op) {
             // The valid expense has no split lines, so this adds the list. The message has to
             // name the field inside the line, which shows that the check descends into the items.
             op["splitItems"] = fnd::ValueList{fnd::ValueDict{{"NativeAmount", 1e308}}};
         },
         "\"NativeAmount\" is not an amount"},
        {"a split line's currency holding a NUL",
         [](fnd::Value& op) {
             op["splitItems"] = fnd::ValueList{fnd::ValueDict{{"Currency", kNul}}};
         },
         "\"Currency\" holds a NUL"},
        {"a sender of 100,000 x", [](fnd::Value& op) { op["deviceId"] = std::string(100000, 'x'); },
         "\"deviceId\" is not a device identifier"},
        {"a reference with a letter that is no hexadecimal digit",
         [](fnd::Value& op) { op["accountDeviceId"] = "g1b2c3d4-0000-4000-8000-00000000beef"; },
         "\"accountDeviceId\" is not a device identifier"},
        {"a split line's reference with its dashes elsewhere",
         [](fnd::Value& op) {
             // This text has the usual 36 characters, all of them hexadecimal digits or dashes,
             // but its first dash follows nine digits instead of eight. A check of length and
             // alphabet alone would let it through.
             op["splitItems"] =
                 fnd::ValueList{fnd::ValueDict{{"CategoryDeviceId", "A1B2C3D40-000-4000-8000-00000000BEEF"}}};
         },
         "\"CategoryDeviceId\" is not a device identifier"},
        {"an origin key beyond 32 bits among many",
         [](fnd::Value& op) {
             // 999 good keys come before the bad one, so a check that samples only the start of
             // the list misses it. 1LL << 40 is 1099511627776, while a signed 32-bit key ends at
             // 2147483647.
             fnd::ValueList keys(999, 7);
             keys.push_back(1LL << 40);
             op["expenseDeviceKeys"] = std::move(keys);
         },
         "\"expenseDeviceKeys\" is not a list of keys"},
        {"an expense's start of -1, which stands for today only as a budget's start",
         [](fnd::Value& op) { op["startDate"] = "-1"; }, "\"startDate\" is not a day"},
        {"a schedule's next date of 30 February", [](fnd::Value& op) { op["nextGenDate"] = "2027-02-30"; },
         "\"nextGenDate\" is not a day"},
        {"a schedule without a next date", [](fnd::Value& op) { op["nextGenDate"] = ""; },
         "\"nextGenDate\" is not a day"},
        {"a budget's end of 31 April", [](fnd::Value& op) { op["endDate"] = "2027-04-31"; },
         "\"endDate\" is not a day"},
        {"a generation that made no day", [](fnd::Value& op) { op["passedDate"] = ""; }, "\"passedDate\" is not a day"},
        {"an edit that saw a count beyond 32 bits", [](fnd::Value& op) { op["seenMadeCount"] = 1LL << 40; },
         "\"seenMadeCount\" is not a key"},
    };
    return cases;
}

class OperationCheckTest : public SyncTest {};

TEST_F(OperationCheckTest, EachRuleNamesTheFieldThatBreaksIt) {
    const fnd::Value valid = remoteExpense(1);
    // The baseline has to pass first; otherwise the cases below could be refused for a reason of
    // its own.
    EXPECT_EQ(OperationCheck::problem(valid), std::nullopt);
    for (const Broken& c : brokenFields()) {
        fnd::Value op = valid;
        c.change(op);
        const auto problem = OperationCheck::problem(op);
        // ASSERT rather than EXPECT, because the next line dereferences the result.
        ASSERT_TRUE(problem) << c.name;
        EXPECT_NE(problem->find(c.problem), std::string::npos) << c.name << ": " << *problem;
    }
    // At the limit's edges: the largest amount a person can enter, and a negative one.
    for (double amount : {999999999999.99, -999999999999.99, 0.0, 5e-324}) {
        // 999999999999.99 lies one cent under the 1e12 that the table above has refused, so the
        // limit itself is outside the range. 5e-324 is the smallest positive double and shows that
        // a tiny amount is not taken for a broken one.
        fnd::Value op = valid;
        op["amount"] = amount;
        EXPECT_EQ(OperationCheck::problem(op), std::nullopt) << amount;
    }
    // Texts of any length, as an earlier version wrote them; identifiers in either case; splits of
    // any number of lines; references to no device; an end of the schedule that is none; a budget's
    // start that stands for today.
    const std::vector<Broken> kept = {
        {"notes of 15,000 characters", [](fnd::Value& op) { op["notesString"] = fnd::sqlEscape(notesOf(15000)); }, ""},
        {"a name of 150 quotes, doubled on the wire", [](fnd::Value& op) { op["payeeName"] = std::string(300, '\''); },
         ""},
        {"a text of no known kind of 100,000 characters",
         [](fnd::Value& op) { op["somethingNew"] = std::string(100000, 'n'); }, ""},
        {"a sender in lower case", [](fnd::Value& op) { op["deviceId"] = "a1b2c3d4-0000-4000-8000-00000000beef"; }, ""},
        {"a reference in lower and upper case",
         [](fnd::Value& op) { op["accountDeviceId"] = "a1B2c3D4-0000-4000-8000-00000000bEEf"; }, ""},
        {"a split of 1,000 lines with their origin keys",
         [](fnd::Value& op) {
             // 1,000 lines come with 1,001 keys, the extra one being the split's own.
             op["splitItems"] = fnd::ValueList(1000, fnd::ValueDict{{"Currency", "EUR"}});
             op["expenseDeviceKeys"] = fnd::ValueList(1001, 7);
         },
         ""},
        {"a budget's start of -1",
         [](fnd::Value& op) {
             // The operation's name has to change as well: under AddExpense the same start date is
             // one of the refused cases above.
             op["Operation"] = "SetBudget2";
             op["startDate"] = "-1";
         },
         ""},
        {"references to no device",
         [](fnd::Value& op) {
             op["accountDeviceId"] = "";
             op["payeeDeviceId"] = "0";
         },
         ""},
        {"no end date", [](fnd::Value& op) { op["endDate"] = ""; }, ""},
        {"the last day of February in a leap year", [](fnd::Value& op) { op["nextGenDate"] = "2028-02-29"; }, ""},
        {"a schedule's progress",
         [](fnd::Value& op) {
             // 2028 is a leap year, so 29 February is a real day here, while the table of refusals
             // uses 30 February.
             op["passedDate"] = "2028-02-29";
             op["seenMadeCount"] = 3;
         },
         ""},
    };
    for (const Broken& c : kept) {
        fnd::Value op = valid;
        c.change(op);
        EXPECT_EQ(OperationCheck::problem(op), std::nullopt) << c.name;
    }
}

// A receiver refuses each whole, tells the Family Sync screen, stores its number, and applies the
// operations after it.
TEST_F(OperationCheckTest, AReceiverRefusesABrokenOperationWholeAndGoesOn) {
    const int before = number("SELECT count(*) FROM Expense;");
    // Key and number rise together, one per case. The fresh key matters: a repeated origin would
    // be skipped anyway and would hide a rule that no longer works.
    int key = 1, seq = 1;
    for (const Broken& c : brokenFields()) {
        fnd::Value op = remoteExpense(key++);
        c.change(op);
        // `seq` has already moved on when the checks below run. The first case is received as
        // number 1 and leaves `seq` at 2, so the stored number must be 1.
        receive({op}, seq++);
        EXPECT_EQ(number("SELECT count(*) FROM Expense;"), before) << c.name;
        EXPECT_EQ(number("SELECT lastUpdateSeq FROM SyncInfo;"), seq - 1) << c.name;
    }
    const auto told = SyncStatus::unappliedLine();
    ASSERT_TRUE(told);
    // Refusals add up over separate batches, so the line shown at the end must count the whole
    // table.
    EXPECT_NE(told->find(std::to_string(brokenFields().size()) + " changes"), std::string::npos) << *told;
    receive({remoteExpense(key)}, seq);
    EXPECT_EQ(number("SELECT count(*) FROM Expense;"), before + 1) << "a valid operation after them applies";
}

// A device in a group refuses up front what its family would refuse: nothing is stored or queued,
// and the form has words for the person.
TEST_F(OperationCheckTest, AWriteTheFamilyWouldRefuseIsRefusedUpFront) {
    joinGroup();
    const int sub = firstSubCategory();
    const int bank = AccountSync::addAccount("Bank", "Bank", "", homeCode(), 100, "2026-01-01", true);
    // Clears what the new account may have queued, so that the count of 0 expected after each
    // refused write speaks of that write alone.
    run("DELETE FROM SyncUpdate;");
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::function<bool()> write;
        // A part of the text the person is shown, looked up with find(), so the rest of the
        // wording can change without breaking the test.
        const char* told;
    };
    const Case cases[] = {
        {"an expense of 1e308",
         [&] {
             return ExpenseSync::addUpdateExpense(nullptr, nullptr, false, "2026-12-01", parentCategory(sub), sub,
                                                  1e308, 1, "", bank, 0, homeCode(), "1e308", 0, true) != 0;
         },
         "too large"},
        {"an expense of minus infinity",
         [&] {
             return ExpenseSync::addUpdateExpense(nullptr, nullptr, false, "2026-12-01", parentCategory(sub), sub, -inf,
                                                  1, "", bank, 0, homeCode(), "-inf", 0, true) != 0;
         },
         "too large"},
        {"an expense whose notes hold a NUL",
         [&] {
             return ExpenseSync::addUpdateExpense(nullptr, nullptr, false, "2026-12-01", parentCategory(sub), sub, 5, 1,
                                                  kNul, bank, 0, homeCode(), "5", 0, true) != 0;
         },
         "NUL character"},
        {"income of a million million",
         [&] {
             // The limit itself, 1e12, is refused as an entered amount too, in line with what the
             // check does to a received one.
             return IncomeSync::addIncome("Pay", "2026-12-01", "1000000000000", homeCode(), "1000000000000", 0, "",
                                          bank, true) != 0;
         },
         "too large"},
        {"a transfer of 1e400",
         [&] {
             // 1e400 is beyond any double, the largest being about 1.8e308, so the text has no
             // finite value to store.
             return TransferSync::addTransfer("2026-12-01", bank, bank, "1e400", homeCode(), "1e400", 0, "", nullptr,
                                              true) != 0;
         },
         ""},
        {"a split with a line of 1e308",
         [&] {
             // The first line is valid and the second is not. The unchanged counts below prove
             // that the valid one was not stored by itself.
             return ExpenseSync::addSplitExpense({line(sub, "4.50"), line(sub, "1e308")}, nullptr, false, "2026-12-01",
                                                 "", bank, 0) != 0;
         },
         "too large"},
        {"a payee whose name holds a NUL", [&] { return PayeeSync::addPayee(kNul, "", "", "", "") != 0; },
         "NUL character"},
        {"a transfer whose notes hold a NUL",
         [&] {
             return TransferSync::addTransfer("2026-12-01", bank, 0, "5", homeCode(), "5", 0, kNul, nullptr, true) != 0;
         },
         "NUL character"},
        {"a payee whose notes no change can carry",
         [&] { return PayeeSync::addPayee("Big", "", "", "", std::string(SyncLimits::kOperationJsonBytes, 'n')) != 0; },
         "notes are too long to sync"},
    };
    // Five counts are joined into one text such as "3|1|0|2|4", so one comparison covers every
    // table these writes could touch. AccountTrans is among them because an entry may be missing
    // while its movement on the account stayed.
    const std::string money =
        "SELECT (SELECT count(*) FROM Expense) || '|' || (SELECT count(*) FROM Income) || '|' "
        "|| (SELECT count(*) FROM Transfer) || '|' || (SELECT count(*) FROM Payee) || '|' || "
        "(SELECT count(*) FROM AccountTrans);";
    const std::string stored = value(money);
    for (const Case& c : cases) {
        EXPECT_FALSE(c.write()) << c.name;
        // Read straight after the write, since it reports on the last change only.
        EXPECT_NE(WriteRules::refusalOfLastChange().find(c.told), std::string::npos)
            << c.name << ": " << WriteRules::refusalOfLastChange();
        EXPECT_EQ(value(money), stored) << c.name;
        EXPECT_EQ(number("SELECT count(*) FROM SyncUpdate;"), 0) << c.name;
    }
}

// Every row an operation writes is stored with it or none: here the second line of a split fails.
TEST_F(OperationCheckTest, AReceivedOperationWhoseWriteFailsLeavesNothingOfIt) {
    const int bank = AccountSync::addAccount("Bank", "Bank", "", homeCode(), 100, "2026-01-01", true);
    // The trigger lets the 4.50 line in and stops the one of 7.25, so the failure comes when part
    // of the split is already written. RAISE(ABORT) undoes just the failing statement, so removing
    // the earlier rows is up to the receiver.
    run("CREATE TRIGGER refuseLine BEFORE INSERT ON Expense WHEN NEW.amount = 7.25 "
        "BEGIN SELECT RAISE(ABORT, 'refused line'); END;");
    const int moves = number("SELECT count(*) FROM AccountTrans;");
    // The two operations take numbers 1 and 2 and the keys 10 to 12 and 20, so the rows left
    // behind tell which of them was applied.
    receive({remoteSplit(10, bank, firstSubCategory()), remoteExpense(20, bank)}, 1);
    EXPECT_EQ(column("SELECT deviceKey FROM Expense ORDER BY deviceKey;"), (std::vector<std::string>{"20"}))
        << "the split went whole, the expense after it came";
    EXPECT_EQ(number("SELECT count(*) FROM AccountTrans;"), moves + 1);
    // Only the expense of 10 may have moved the account. With the first split line left over, the
    // total would be 14.5.
    EXPECT_EQ(value("SELECT total(transAmount) FROM AccountTrans WHERE transType = 1;"), "10.0");
    // The failed operation's number is passed as well: 2 covers both, so the failure does not hold
    // up what follows.
    EXPECT_EQ(number("SELECT lastUpdateSeq FROM SyncInfo;"), 2);
}

// A line in a category this device does not have is stored with key 0 (no category is required),
// and the account moves what the stored lines add up to.
TEST_F(OperationCheckTest, ASplitLineOfAnUnknownCategoryIsStoredWithItsSplit) {
    const int bank = AccountSync::addAccount("Bank", "Bank", "", homeCode(), 100, "2026-01-01", true);
    // 987654 stands for a subcategory key the ledger does not hold; the 4.50 line before it is in
    // a known one.
    receive({remoteSplit(10, bank, 987654)}, 1);
    EXPECT_EQ(column("SELECT amount FROM Expense WHERE isDetailEntry = 'Y' ORDER BY key;"),
              (std::vector<std::string>{"4.5", "7.25"}));
    // 4.5 + 7.25 = 11.75, so the line without a known subcategory counts in full.
    EXPECT_EQ(value("SELECT transAmount FROM AccountTrans WHERE transType = 1;"), "11.75");
}

// A second addition of an origin already stored is skipped like a repeated number; its delete then
// leaves nothing behind.
TEST_F(OperationCheckTest, AnOriginIsStoredOnce) {
    SyncOperation payee("AddPayee", kRemote, 3);
    payee.setText("payeeName", "Bob's").setText("accountNumber", "").setText("phoneNumber", "");
    payee.setText("webURL", "");
    // Two identical pairs in one batch, numbered 1 to 4. The second of each pair meets an origin
    // that the same batch has just stored.
    receive({remoteExpense(7), remoteExpense(7), payee.dictionary(), payee.dictionary()}, 1);
    EXPECT_EQ(number("SELECT count(*) FROM Expense WHERE deviceKey = 7;"), 1);
    EXPECT_EQ(number("SELECT count(*) FROM Payee WHERE deviceKey = 3;"), 1);
    // Skipped repeats use up their numbers too, hence 4 and not 2.
    EXPECT_EQ(number("SELECT lastUpdateSeq FROM SyncInfo;"), 4);

    // The expense to delete is named by the sender's identifier and `expenseDeviceKey`, the pair
    // it was stored under.
    SyncOperation remove("DeleteExpense");
    remove.setIdentifier("deviceId", kRemote).setInt("expenseDeviceKey", 7);
    receive({remove.dictionary()}, 5);
    // Had the repeat been stored, a delete aimed at a single row could have left the other one
    // here.
    EXPECT_EQ(number("SELECT count(*) FROM Expense WHERE deviceKey = 7;"), 0);
}

// ---- Schedule dates ----

// A write of a schedule or a budget with `date` in one of its dates (the others valid).
struct ScheduleWrite {
    const char* name;
    const char* table;
    const char* field;  // the payload key of the date
    // Answers whether the write was accepted, which hides that some calls return a key and others
    // a bool.
    std::function<bool(const std::string& date)> write;
};

// Sets up what the schedules refer to. There are two accounts because a transfer needs a source
// and a target. They are created before a test joins a group.
class ScheduleDatesTest : public SyncTest {
protected:
    void SetUp() override {
        SyncTest::SetUp();
        sub = firstSubCategory();
        cat = parentCategory(sub);
        bank = AccountSync::addAccount("Bank", "Bank", "", homeCode(), 100, "2026-01-01", true);
        savings = AccountSync::addAccount("Savings", "Bank", "", homeCode(), 100, "2026-01-01", true);
    }
    std::vector<ScheduleWrite> writes() {
        // Stand in for the date that is not under test, so a refusal can only be due to `d`.
        const std::string next = "2027-01-31", end = "2027-12-31";
        return {
            {"a recurring income's next date", "RecurringIncome", "nextGenDate",
             [=, this](const std::string& d) {
                 // `next` and `end` are captured by value because they are gone once writes() has
                 // returned; `this` gives access to the keys, which have to be set by SetUp()
                 // before.
                 return RecurringIncomeSync::addRecurringIncome("Pay", "100", homeCode(), "100", d, end, false, 0, "",
                                                                bank) != 0;
             }},
            {"a recurring income's end date", "RecurringIncome", "endDate",
             [=, this](const std::string& d) {
                 return RecurringIncomeSync::addRecurringIncome("Pay", "100", homeCode(), "100", next, d, false, 0, "",
                                                                bank) != 0;
             }},
            {"a recurring expense's next date", "RecurringExpense", "nextGenDate",
             [=, this](const std::string& d) {
                 return RecurringExpenseSync::addRecurringExpense(sub, "5", homeCode(), "5", 0, d, "", false, bank,
                                                                  0) != 0;
             }},
            {"a recurring transfer's end date", "RecurringTransfer", "endDate",
             [=, this](const std::string& d) {
                 return RecurringTransferSync::addRecurringTransfer("Save", bank, savings, "5", homeCode(), "5", 0,
                                                                    next, d, false) != 0;
             }},
            {"a recurring bill's next date", "RecurringBill", "nextGenDate",
             [=, this](const std::string& d) {
                 return RecurringBillSync::addRecurringBill(savings, "5", homeCode(), "5", d, "", false, 1, 0, cat, sub,
                                                            bank, "") != 0;
             }},
            {"a budget override's start", "BudgetFuture", "startDate",
             [=, this](const std::string& d) { return BudgetSync::setBudgetFuture(cat, sub, 0, d, end, "10"); }},
            {"a closed budget period's end", "BudgetHistory", "endDate",
             [=, this](const std::string& d) {
                 return SubCategorySync::addBudgetHistory(cat, sub, "E", "10", "2026-01-01", d, "0", false);
             }},
            {"a budget's start", "BudgetSettings", "startDate",
             [=, this](const std::string& d) {
                 return SubCategorySync::setBudget2(cat, sub, -1, "10", 0, d, false, "0", "E", 0, true, false);
             }},
        };
    }
    // SqlFragment puts the table name in as SQL; a plain string would be bound as a text value.
    static int rows(const char* table) { return number(fnd::sql("SELECT count(*) FROM %@;", fnd::SqlFragment(table))); }

    int sub = 0, cat = 0, bank = 0, savings = 0;
};

// A date that is no day of the calendar never gets into a schedule or a budget: the write is refused
// with words for the person, and a received operation carrying one is skipped and counted.
TEST_F(ScheduleDatesTest, AnImpossibleDateIsRefusedOnBothEnds) {
    joinGroup();
    for (const ScheduleWrite& w : writes()) {
        SCOPED_TRACE(w.name);
        // Needed in every round: the queue must be empty after the refusal, and its last entry
        // after the accepted write must be this round's own.
        run("DELETE FROM SyncUpdate;");
        const int before = rows(w.table);
        EXPECT_FALSE(w.write("2027-02-30"));
        EXPECT_EQ(WriteRules::refusalOfLastChange(), "The date is not a day of the calendar.");
        EXPECT_EQ(rows(w.table), before);
        EXPECT_TRUE(outbox().empty());

        // The 28th is the last day of February 2027. The accepted write supplies a real operation
        // of this kind, so the copy altered below differs from a valid one in its date.
        ASSERT_TRUE(w.write("2027-02-28"));
        fnd::Value op = outbox().back();
        op[w.field] = "2027-02-30";
        const auto problem = OperationCheck::problem(op);
        ASSERT_TRUE(problem);
        EXPECT_EQ(*problem, std::string("\"") + w.field + "\" is not a day (yyyy-MM-dd)");
        // The operation came out of this device's own queue, so it is given another sender before
        // it is received.
        op["deviceId"] = kRemote;
        // A new key keeps the operation from being skipped as an origin already known. Operations
        // without an integer key are left as they are.
        if (op["deviceKey"].isInt()) op["deviceKey"] = 900;
        // Counted again, because the valid write just made may have added a row since `before`.
        const int written = rows(w.table);
        // The next number after the stored one, so every round goes on where the last one ended.
        const int seq = number("SELECT lastUpdateSeq FROM SyncInfo;") + 1;
        receive({op}, seq);
        EXPECT_EQ(rows(w.table), written);
        EXPECT_EQ(number("SELECT lastUpdateSeq FROM SyncInfo;"), seq) << "skipped, and its number stored";
    }
}

// ---- What one change may hold ----

// What a peer sends, packed by hand: the app's own encoder refuses an operation over the bound.
std::string packed(const fnd::Value& op) {
    // The bound is measured on the JSON before compression. Notes of one repeated letter shrink to
    // very little here and still count at full length.
    return fnd::Base64::encode(fnd::Compression::compress(op.toJson()), fnd::Base64::Alphabet::UrlSafe);
}

// A received payee with those notes.
fnd::Value payeeWithNotes(int deviceKey, std::size_t notesLength) {
    SyncOperation op("AddPayee", kRemote, deviceKey);
    op.setText("payeeName", "Sized").setText("accountNumber", "").setText("phoneNumber", "").setText("webURL", "");
    op.setText("notesString", std::string(notesLength, 'n'));
    return op.dictionary();
}

// The same whose fields as JSON take `jsonBytes`, its notes making up the size; and the length of
// those notes.
std::size_t notesForSize(std::size_t jsonBytes) { return jsonBytes - payeeWithNotes(1, 0).toJson().size(); }
// Exact because an "n" takes one byte in JSON. The size is measured with key 1, so `deviceKey` has
// to be a single digit: key 10 would make the operation one byte longer. `jsonBytes` must not be
// below the size without notes, or the unsigned subtraction wraps.
fnd::Value payeeOfSize(int deviceKey, std::size_t jsonBytes) {
    return payeeWithNotes(deviceKey, notesForSize(jsonBytes));
}

// The one bound of a change is its size, the same figure on the device that writes it and on the
// one that receives it: up to it a change is applied whole, beyond it by nothing, and a split of
// many more lines than a form offers comes in whole.
TEST_F(OperationCheckTest, TheSizeOfAnOperationIsItsOnlyBound) {
    const std::size_t limit = SyncLimits::kOperationJsonBytes;
    // Tests the helper first; if it missed the size, the edge cases below would prove nothing.
    ASSERT_EQ(payeeOfSize(1, limit).toJson().size(), limit);
    // One batch holds a change exactly at the bound and one a single byte over it.
    DbSync::applyDownloadedBatch(
        {entry(1, packed(payeeOfSize(1, limit))), entry(2, packed(payeeOfSize(2, limit + 1)))});
    // The length of the stored notes is compared as well, so notes cut short to fit would fail.
    EXPECT_EQ(column("SELECT deviceKey || ':' || length(notes) FROM Payee WHERE name = 'Sized';"),
              (std::vector<std::string>{"1:" + std::to_string(notesForSize(limit))}));
    EXPECT_EQ(number("SELECT lastUpdateSeq FROM SyncInfo;"), 2);
    ASSERT_TRUE(SyncStatus::unappliedLine());

    const int bank = AccountSync::addAccount("Bank", "Bank", "", homeCode(), 100, "2026-01-01", true);
    fnd::Value split = remoteSplit(10, bank, firstSubCategory());
    // 300 copies of the first line, 4.50 each, which makes the 1350.0 expected on the account.
    fnd::ValueList lines(300, (*split["splitItems"].list())[0]);
    split["splitItems"] = std::move(lines);
    split["expenseDeviceKeys"] = fnd::ValueList{};
    // 10 to 310 are 301 keys: one for the split and 300 for its lines.
    for (int key = 10; key <= 310; ++key) split["expenseDeviceKeys"].list()->push_back(key);
    receive({split}, 3);
    EXPECT_EQ(number("SELECT count(*) FROM Expense WHERE isDetailEntry = 'Y' AND deviceKey >= 10;"), 300);
    EXPECT_EQ(value("SELECT transAmount FROM AccountTrans WHERE transType = 1;"), "1350.0");

    // The writer holds the same figure: notes that leave its operation within it go, more do not.
    joinGroup();
    run("DELETE FROM SyncUpdate;");
    ASSERT_NE(PayeeSync::addPayee("Measured", "", "", "", ""), 0);
    // The size of the operation around empty notes, taken from what was really queued instead of
    // being worked out by hand.
    const std::size_t empty = outbox().back().toJson().size();
    // 16 bytes are left free because other fields, such as the key, may be longer than in the
    // measured operation. If that one took 200 bytes, these notes bring the next to about limit -
    // 16, and those on the line below to at least limit + 1.
    ASSERT_NE(PayeeSync::addPayee("Measured", "", "", "", std::string(limit - empty - 16, 'n')), 0);
    EXPECT_EQ(PayeeSync::addPayee("Measured", "", "", "", std::string(limit - empty + 1, 'n')), 0);
    EXPECT_EQ(number("SELECT count(*) FROM Payee WHERE name = 'Measured';"), 2);
    EXPECT_EQ(outbox().size(), 2u);
}

// New pages can go to the -wal file first, so the database file alone would not show growth. For a
// missing file file_size answers the largest value, which wraps the sum to one byte less; the
// margin of the comparison takes that in.
std::uintmax_t ledgerBytes() {
    std::error_code ignored;
    const std::string path = db::databasePath();
    return std::filesystem::file_size(path, ignored) + std::filesystem::file_size(path + "-wal", ignored);
}

// A hundred payees with names of a megabyte each (as a relay of an older version would hand them
// on), and a hundred with names one byte over the size bound: none is stored, and the ledger grows
// by kilobytes.
TEST_F(OperationCheckTest, AHundredPayeesWithNamesOfAMegabyteLeaveTheLedgerAsItWas) {
    // Moves the log into the database and empties it. Space left in an old log could otherwise
    // take new pages and hide the growth.
    run("PRAGMA wal_checkpoint(TRUNCATE);");
    const std::uintmax_t before = ledgerBytes();
    const int payees = number("SELECT count(*) FROM Payee;");
    int seq = 1;
    // In the second batch the name alone is as long as the whole bound, and the fields around it
    // take the operation over.
    for (const std::size_t nameLength : {std::size_t{1} << 20, SyncLimits::kOperationJsonBytes}) {
        fnd::ValueList batch;
        // `seq` runs on over both batches, from 1 to 200, and serves as the key too, so no payee
        // is skipped as a repeat.
        for (int i = 0; i < 100; ++i, ++seq) {
            SyncOperation op("AddPayee", kRemote, seq);
            op.setText("payeeName", std::string(nameLength, 'x')).setText("accountNumber", "");
            op.setText("phoneNumber", "").setText("webURL", "").setText("notesString", "");
            batch.push_back(entry(seq, packed(op.dictionary())));
        }
        DbSync::applyDownloadedBatch(batch);
    }
    EXPECT_EQ(number("SELECT lastUpdateSeq FROM SyncInfo;"), 200) << "every one was handled";
    EXPECT_EQ(number("SELECT count(*) FROM Payee;"), payees);
    // The margin is 65,536 bytes. One stored name of 1,048,576 bytes would exceed it sixteen times
    // over.
    EXPECT_LT(ledgerBytes(), before + (64u << 10)) << "grew from " << before << " to " << ledgerBytes() << " bytes";
}

}  // namespace
