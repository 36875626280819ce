// The keys new rows take: within 1..2^31-1 and never one a row holds, also when a ledger put in
// place of this one holds the top key or the kept floors are damaged.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/CurrencyTable.h"
#include "Classes/ledger/core/KeyFloors.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/AccountSync.h"
#include "Classes/ledger/sync/BudgetSync.h"
#include "Classes/ledger/sync/CategorySync.h"
#include "Classes/ledger/sync/DbSync.h"
#include "Classes/ledger/sync/ExpenseSync.h"
#include "Classes/ledger/sync/IncomeSync.h"
#include "Classes/ledger/sync/PayeeSync.h"
#include "Classes/ledger/sync/SubCategorySync.h"
#include "Classes/ledger/sync/SyncOperation.h"
#include "Classes/ledger/sync/TransferSync.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/PropertyList.h"
#include "support/TestEnv.h"

namespace {

constexpr long long kTop = 2147483647;
const std::string kSender = "A1B2C3D4-0000-4000-8000-00000005E4DE";

// The Payee floor KeyFloors.plist holds, as a ledger replaced earlier left it or as it was
// damaged; none without one. The floors are read again at the next look-up, as after the ledger's
// connection closed.
void keepPayeeFloor(const std::optional<fnd::Value>& floor) {
    const std::string path = fnd::Files::documentsPath(KeyFloors::kFile);
    KeyFloors::forget();
    if (!floor) {
        fnd::Files::remove(path);
        return;
    }
    fnd::ValueDict floors;
    floors.emplace("Payee", *floor);
    ASSERT_TRUE(fnd::PropertyList::write(path, fnd::Value(std::move(floors))));
}

int addLocalPayee(const std::string& name) { return PayeeSync::addPayee(name, "", "", "", ""); }

// Applies another device's new payee; answers the key it took here, 0 when it took none.
int receivePayee(int originKey, int sequence) {
    SyncOperation op("AddPayee", kSender, originKey);
    op.setText("payeeName", "Received").setText("accountNumber", "").setText("phoneNumber", "");
    op.setText("webURL", "").setText("notesString", "");
    fnd::ValueList entry;
    entry.emplace_back(sequence);
    entry.emplace_back(*SyncOperation::encode(op.dictionary()));
    fnd::ValueList batch;
    batch.emplace_back(std::move(entry));
    DbSync::applyDownloadedBatch(batch);
    return std::atoi(
        Utilities::getSingleValueFromSql(fnd::format("SELECT key FROM Payee WHERE deviceKey = %d AND deviceIdKey = %d;",
                                                     originKey, DbSync::getDeviceIdKey(kSender)),
                                         "test")
            .c_str());
}

class RowKeysTest : public testenv::DbTest {
protected:
    static void holdPayeeKeys(const std::vector<long long>& keys) {
        exec("DELETE FROM Payee;");
        for (long long key : keys)
            exec(fnd::format("INSERT INTO Payee (key, deviceKey, name) VALUES (%d, %d, 'Held');", key, key));
    }
    // Puts a row with the top key into the table, as a ledger put in place of this one may hold.
    static void holdTopKey(const char* table) { exec(fnd::format("INSERT INTO %s (key) VALUES (%d);", table, kTop)); }
    static int rowsWhere(const char* table, const char* condition) {
        return std::stoi(value(fnd::format("SELECT count(*) FROM %s WHERE %s;", table, condition)));
    }
};

struct AllocationCase {
    const char* name;
    std::vector<long long> held;      // the Payee keys the ledger holds
    std::optional<fnd::Value> floor;  // the Payee floor kept beside the ledger
    bool received;                    // the new rows come from another device
    std::vector<int> keys;            // the keys the next adds take, in order
    bool damagedFloorLogged;
};

const std::vector<AllocationCase>& allocationCases() {
    static const std::vector<AllocationCase> cases = {
        {"the largest key plus one", {1, 2, 3}, std::nullopt, false, {4, 5}, false},
        {"above a floor over the largest key", {1, 2}, fnd::Value(500), false, {501, 502}, false},
        {"the top held: the smallest free key", {1, 2, 4, kTop}, std::nullopt, false, {3, 5, 6}, false},
        {"the top held: the smallest free key above the floor",
         {1, 2, 3, 6, 7, 10, kTop},
         fnd::Value(5),
         false,
         {8, 9, 11},
         false},
        {"the top held and no key free above the floor: the smallest free key",
         {1, 3, kTop - 1, kTop},
         fnd::Value(kTop - 2),
         false,
         {2, 4},
         false},
        {"the floor at the top: the smallest free key", {1, 2, 4}, fnd::Value(kTop), false, {3, 5}, false},
        {"a row beyond the top: the smallest free key", {1, 2, kTop + 1}, std::nullopt, false, {3, 4}, false},
        {"received rows with the top held: the smallest free key", {1, 3, kTop}, std::nullopt, true, {2, 4}, false},
        {"a floor beyond 32 bits is ignored, not cut", {1, 2}, fnd::Value(4294967301LL), false, {3, 4}, true},
        {"a negative floor is ignored", {1, 2}, fnd::Value(-7), false, {3, 4}, true},
        {"a floor that is text is ignored", {1, 2}, fnd::Value("500"), false, {3, 4}, true},
    };
    return cases;
}

TEST_F(RowKeysTest, AddsTakeKeysWithinTheTopThatNoRowHolds) {
    int sequence = 0;
    for (const AllocationCase& c : allocationCases()) {
        SCOPED_TRACE(c.name);
        holdPayeeKeys(c.held);
        keepPayeeFloor(c.floor);
        testing::internal::CaptureStderr();
        std::vector<int> keys;
        for (std::size_t i = 0; i < c.keys.size(); ++i)
            keys.push_back(c.received ? receivePayee(900 + static_cast<int>(i), ++sequence)
                                      : addLocalPayee("New " + std::to_string(i)));
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(log.find("the floor of Payee is damaged") != std::string::npos, c.damagedFloorLogged) << log;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const int origin = c.received ? 900 + static_cast<int>(i) : keys[i];
            EXPECT_EQ(value(fnd::format("SELECT deviceKey FROM Payee WHERE key = %d;", keys[i])),
                      std::to_string(origin))
                << "a row made here is its own origin; a received one keeps its sender's";
        }
    }
}

// A ledger put in place of this one may hold the top key in any table: every kind of write still
// adds its rows, and none takes a key beyond the top.
TEST_F(RowKeysTest, EveryTableAWriteAddsToKeepsItsKeysWithinTheTop) {
    const std::vector<const char*> tables = {"Account",      "AccountTrans",   "AccountLog",    "Category",
                                             "SubCategory",  "Payee",          "Expense",       "Income",
                                             "Transfer",     "BudgetSettings", "BudgetHistory", "Budget",
                                             "BudgetFuture", "DeviceInfo",     "SyncUpdate",    "Currency"};
    std::vector<int> rowsBefore;
    for (const char* table : tables) {
        holdTopKey(table);
        rowsBefore.push_back(rowsWhere(table, "key < 2147483647"));
    }
    exec("UPDATE SyncInfo SET inAGroup = 'Y';");  // every write queues its operation
    const std::string home = BVAppSettings::getNativeCurrency();

    const int bank = AccountSync::addAccount("Bank", "Bank", "", home, 100, "2026-01-01", true);
    const int cash = AccountSync::addAccount("Cash", "Cash", "", home, 0, "2026-01-01", true);
    const int cat = CategorySync::addCategory("Food", "Cart.png");
    const int sub = SubCategorySync::addSubCategory(cat, "Groceries", "Cart.png");
    for (int key : {bank, cash, cat, sub}) ASSERT_GT(key, 0);
    EXPECT_GT(addLocalPayee("Shop"), 0);
    EXPECT_GT(ExpenseSync::addUpdateExpense(nullptr, nullptr, false, "2026-03-02", cat, sub, 25, 1, "", bank, 0, home,
                                            "25.00", 0, true),
              0);
    EXPECT_GT(IncomeSync::addIncome("Pay", "2026-03-02", "40.00", home, "40.00", 0, "", bank, true), 0);
    EXPECT_GT(TransferSync::addTransfer("2026-03-03", bank, cash, "5.00", home, "5.00", 0, "", nullptr, true), 0);
    EXPECT_TRUE(TransferSync::performTransfer(2, bank, cash, "2026-03-04", nullptr, true));
    EXPECT_TRUE(SubCategorySync::setBudget2(cat, sub, -1, "100", 0, "2026-12-01", true, "0", "E", 0, true, false));
    EXPECT_TRUE(SubCategorySync::addBudgetHistory(cat, sub, "E", "100", "2026-11-01", "2026-11-30", "0", true));
    EXPECT_TRUE(BudgetSync::setBudget(cat, sub, 3, 2026, "80"));
    EXPECT_TRUE(BudgetSync::setBudgetFuture(cat, sub, 0, "2027-01-01", "2027-01-31", "90"));
    EXPECT_GT(DbSync::getDeviceIdKey("A1B2C3D4-0000-4000-8000-00000000AE0D"), 0);
    CurrencyTable::addLocaleForCurrency("CHF");

    for (std::size_t t = 0; t < tables.size(); ++t) {
        SCOPED_TRACE(tables[t]);
        EXPECT_GT(rowsWhere(tables[t], "key < 2147483647"), rowsBefore[t]) << "a write added a row";
        EXPECT_EQ(rowsWhere(tables[t], "key > 2147483647 OR key < 1"), 0);
    }
}

}  // namespace
