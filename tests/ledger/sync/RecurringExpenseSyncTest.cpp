/*
 * Runs the shared write-class contract for recurring expenses and adds two tests of what is
 * particular to them. One checks that the category is derived from the subcategory on an add and
 * on an update; the other checks that references leave the device as pairs of device id and device
 * key, from which a receiver finds its own rows. Both write through RecurringExpenseSync and then
 * read the stored row or the queued operations back.
 */
#include <gtest/gtest.h>

#include "Classes/ledger/sync/CategorySync.h"
#include "Classes/ledger/sync/RecurringExpenseSync.h"
#include "Classes/ledger/sync/SubCategorySync.h"
#include "RecurringTraits.h"

namespace {

using namespace synctest;

INSTANTIATE_TYPED_TEST_SUITE_P(RecurringExpense, WriteClassContract, RecurringExpenseWrites);

class RecurringExpenseSyncTest : public SyncTest {
protected:
    static std::string row(int key, const std::string& columns) { return stored<RecurringExpenseWrites>(key, columns); }
};

TEST_F(RecurringExpenseSyncTest, TheCategoryAlwaysFollowsTheSubcategory) {
    const int cat = CategorySync::addCategory("Car", "car.png");
    const int fuel = SubCategorySync::addSubCategory(cat, "Fuel", "fuel.png");
    const int key =
        RecurringExpenseSync::addRecurringExpense(fuel, "40", "EUR", "40", 0, "2024-01-05", "", false, 0, 0);
    EXPECT_EQ(row(key, "catKey || '|' || subCatKey || '|' || amount"), fnd::format("%d|%d|40", cat, fuel));

    RecurringExpense expense;
    expense.key = key;
    // No subcategory has the key 9999, so no category can be derived and catKey becomes 0. The
    // update still succeeds and stores the unknown key as given.
    ASSERT_TRUE(RecurringExpenseSync::updateRecurringExpense(expense, 9999, "41.5", "EUR", "41.5", 0, "2024-01-05", "",
                                                             false, 0, 0, 0, true));
    EXPECT_EQ(row(key, "catKey || '|' || subCatKey || '|' || amount"), "0|9999|41.5") << "no such subcategory";
}

TEST_F(RecurringExpenseSyncTest, ReferencesTravelByOriginPairAndTheSameAddTwiceMakesOneRow) {
    joinGroup();
    const int payee = PayeeSync::addPayee("Garage", "", "", "", "");
    const int sub = firstSubCategory();
    const int key = RecurringExpenseSync::addRecurringExpense(sub, "40", "EUR", "40", 0, "2024-01-05", "", false,
                                                              anAccount(), payee);
    const auto ops = outbox();
    // The payee's add is queued first, so the expense is ops[1]. The account comes from a plain
    // INSERT, which queues nothing.
    ASSERT_EQ(ops.size(), 2u);
    const fnd::Value& add = ops[1];
    EXPECT_EQ(add["subcategoryDeviceKey"], fnd::Value(SubCategorySync::getDeviceKeyForSubCategoryWithKey(sub)));
    EXPECT_EQ(add["payFromDeviceKey"], fnd::Value(anAccount()));
    EXPECT_EQ(add["payeeDeviceId"], fnd::Value(DbSync::getDeviceID()));
    EXPECT_EQ(add["payeeDeviceKey"], fnd::Value(payee));
    EXPECT_FALSE(add.contains("catKey")) << "the receiver derives it";

    // Only the origin of the operation changes; its references still name this device's rows, so
    // the copy must end up with the same four keys as the original.
    fnd::Value received = add;
    received["deviceId"] = kRemote;
    receive({received, received}, 1);
    const auto copies = column(fnd::format(
        "SELECT catKey || '|' || subCatKey || '|' || payFrom || '|' || payee FROM RecurringExpense WHERE deviceIdKey = "
        "%d and deviceKey = %d;",
        DbSync::getDeviceIdKey(kRemote), key));
    // A vector of exactly one element fails both when the copy is missing and when the second
    // delivery made another row.
    EXPECT_EQ(copies,
              std::vector<std::string>(1, row(key, "catKey || '|' || subCatKey || '|' || payFrom || '|' || payee")));
}

}  // namespace
