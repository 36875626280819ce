#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/sync/AccountSync.h"
#include "Classes/ledger/sync/ExpenseSync.h"
#include "Classes/ledger/sync/IncomeSync.h"
#include "Classes/ledger/sync/OperationCheck.h"
#include "Classes/ledger/sync/PayeeSync.h"
#include "Classes/ledger/sync/SyncStatus.h"
#include "Classes/ledger/sync/TransferSync.h"
#include "Classes/ledger/sync/WriteRules.h"
#include "SyncTestSupport.h"

namespace {

using namespace synctest;

std::string homeCode() { return BVAppSettings::getNativeCurrency(); }
int firstSubCategory() { return number("SELECT key FROM SubCategory ORDER BY key LIMIT 1;"); }
int parentCategory(int sub) { return number(fnd::format("SELECT catKey FROM SubCategory WHERE key = %d;", sub)); }
const std::string kNul("a\0b", 3);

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
    op.setValue("expenseDeviceKeys", fnd::ValueList{deviceKey, deviceKey + 1, deviceKey + 2});
    fnd::ValueList items;
    for (const auto& [sub, amount] : {std::pair{firstSubCategory(), "4.50"}, std::pair{secondSub, "7.25"}}) {
        fnd::Value item;
        item["CategoryDeviceId"] = "";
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
    std::function<void(fnd::Value&)> change;
    const char* problem;
};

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
             op["splitItems"] = fnd::ValueList{fnd::ValueDict{{"NativeAmount", 1e308}}};
         },
         "\"NativeAmount\" is not an amount"},
        {"a split line's currency holding a NUL",
         [](fnd::Value& op) {
             op["splitItems"] = fnd::ValueList{fnd::ValueDict{{"Currency", kNul}}};
         },
         "\"Currency\" holds a NUL"},
    };
    return cases;
}

class OperationCheckTest : public SyncTest {};

TEST_F(OperationCheckTest, EachRuleNamesTheFieldThatBreaksIt) {
    const fnd::Value valid = remoteExpense(1);
    EXPECT_EQ(OperationCheck::problem(valid), std::nullopt);
    for (const Broken& c : brokenFields()) {
        fnd::Value op = valid;
        c.change(op);
        const auto problem = OperationCheck::problem(op);
        ASSERT_TRUE(problem) << c.name;
        EXPECT_NE(problem->find(c.problem), std::string::npos) << c.name << ": " << *problem;
    }
    // At the limit's edges: the largest amount a person can enter, and a negative one.
    for (double amount : {999999999999.99, -999999999999.99, 0.0, 5e-324}) {
        fnd::Value op = valid;
        op["amount"] = amount;
        EXPECT_EQ(OperationCheck::problem(op), std::nullopt) << amount;
    }
}

// A receiver refuses each whole, tells the Family Sync screen, stores its number, and applies the
// operations after it.
TEST_F(OperationCheckTest, AReceiverRefusesABrokenOperationWholeAndGoesOn) {
    const int before = number("SELECT count(*) FROM Expense;");
    int key = 1, seq = 1;
    for (const Broken& c : brokenFields()) {
        fnd::Value op = remoteExpense(key++);
        c.change(op);
        receive({op}, seq++);
        EXPECT_EQ(number("SELECT count(*) FROM Expense;"), before) << c.name;
        EXPECT_EQ(number("SELECT lastUpdateSeq FROM SyncInfo;"), seq - 1) << c.name;
    }
    const auto told = SyncStatus::unappliedLine();
    ASSERT_TRUE(told);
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
    run("DELETE FROM SyncUpdate;");
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::function<bool()> write;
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
             return IncomeSync::addIncome("Pay", "2026-12-01", "1000000000000", homeCode(), "1000000000000", 0, "",
                                          bank, true) != 0;
         },
         "too large"},
        {"a transfer of 1e400",
         [&] {
             return TransferSync::addTransfer("2026-12-01", bank, bank, "1e400", homeCode(), "1e400", 0, "", nullptr,
                                              true) != 0;
         },
         ""},
        {"a split with a line of 1e308",
         [&] {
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
    };
    const std::string money =
        "SELECT (SELECT count(*) FROM Expense) || '|' || (SELECT count(*) FROM Income) || '|' "
        "|| (SELECT count(*) FROM Transfer) || '|' || (SELECT count(*) FROM Payee) || '|' || "
        "(SELECT count(*) FROM AccountTrans);";
    const std::string stored = value(money);
    for (const Case& c : cases) {
        EXPECT_FALSE(c.write()) << c.name;
        EXPECT_NE(WriteRules::refusalOfLastChange().find(c.told), std::string::npos)
            << c.name << ": " << WriteRules::refusalOfLastChange();
        EXPECT_EQ(value(money), stored) << c.name;
        EXPECT_EQ(number("SELECT count(*) FROM SyncUpdate;"), 0) << c.name;
    }
}

// Every row an operation writes is stored with it or none: here the second line of a split fails.
TEST_F(OperationCheckTest, AReceivedOperationWhoseWriteFailsLeavesNothingOfIt) {
    const int bank = AccountSync::addAccount("Bank", "Bank", "", homeCode(), 100, "2026-01-01", true);
    run("CREATE TRIGGER refuseLine BEFORE INSERT ON Expense WHEN NEW.amount = 7.25 "
        "BEGIN SELECT RAISE(ABORT, 'refused line'); END;");
    const int moves = number("SELECT count(*) FROM AccountTrans;");
    receive({remoteSplit(10, bank, firstSubCategory()), remoteExpense(20, bank)}, 1);
    EXPECT_EQ(column("SELECT deviceKey FROM Expense ORDER BY deviceKey;"), (std::vector<std::string>{"20"}))
        << "the split went whole, the expense after it came";
    EXPECT_EQ(number("SELECT count(*) FROM AccountTrans;"), moves + 1);
    EXPECT_EQ(value("SELECT total(transAmount) FROM AccountTrans WHERE transType = 1;"), "10.0");
    EXPECT_EQ(number("SELECT lastUpdateSeq FROM SyncInfo;"), 2);
}

// A line in a category this device does not have is stored with key 0 (no category is required),
// and the account moves what the stored lines add up to.
TEST_F(OperationCheckTest, ASplitLineOfAnUnknownCategoryIsStoredWithItsSplit) {
    const int bank = AccountSync::addAccount("Bank", "Bank", "", homeCode(), 100, "2026-01-01", true);
    receive({remoteSplit(10, bank, 987654)}, 1);
    EXPECT_EQ(column("SELECT amount FROM Expense WHERE isDetailEntry = 'Y' ORDER BY key;"),
              (std::vector<std::string>{"4.5", "7.25"}));
    EXPECT_EQ(value("SELECT transAmount FROM AccountTrans WHERE transType = 1;"), "11.75");
}

// A second addition of an origin already stored is skipped like a repeated number; its delete then
// leaves nothing behind.
TEST_F(OperationCheckTest, AnOriginIsStoredOnce) {
    SyncOperation payee("AddPayee", kRemote, 3);
    payee.setText("payeeName", "Bob's").setText("accountNumber", "").setText("phoneNumber", "");
    payee.setText("webURL", "");
    receive({remoteExpense(7), remoteExpense(7), payee.dictionary(), payee.dictionary()}, 1);
    EXPECT_EQ(number("SELECT count(*) FROM Expense WHERE deviceKey = 7;"), 1);
    EXPECT_EQ(number("SELECT count(*) FROM Payee WHERE deviceKey = 3;"), 1);
    EXPECT_EQ(number("SELECT lastUpdateSeq FROM SyncInfo;"), 4);

    SyncOperation remove("DeleteExpense");
    remove.setIdentifier("deviceId", kRemote).setInt("expenseDeviceKey", 7);
    receive({remove.dictionary()}, 5);
    EXPECT_EQ(number("SELECT count(*) FROM Expense WHERE deviceKey = 7;"), 0);
}

}  // namespace
