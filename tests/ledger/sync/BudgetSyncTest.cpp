/*
 * Exercises the three ways a budget amount is set: for a dated period, as one overall figure, and
 * for a calendar month. Three traits structs plug these into the shared WriteOperationContract,
 * each pairing a local write(n) with the operation a peer would send for the same n. The
 * BudgetSyncTest cases then check replacement against addition, refused input, and that cached
 * budget figures agree with a fresh computation. Budgets hang on the seed's first subcategory, so
 * the seed must contain one.
 */
#include <gtest/gtest.h>

#include "BudgetTraits.h"
#include "Classes/ledger/core/BudgetAmountCache.h"
#include "Classes/ledger/core/HomeSection.h"
#include "Classes/ledger/sync/BudgetSync.h"
#include "Classes/ledger/sync/SubCategorySync.h"
#include "SyncTestSupport.h"
#include "WriteClassContract.h"

namespace {

using namespace synctest;

// write and received must describe the same row for the same n: n = 2 gives the amount "20" for
// January 2027 in both. If one changes its factor or dates, the other must follow.
struct BudgetFutureWrites {
    static constexpr const char* kTable = "BudgetFuture";
    static constexpr const char* kOperation = "PerformBudgetFuture";
    static inline const std::vector<TextField> kTextFields = {};
    static inline const std::vector<std::string> kReferenceIds = {"categoryDeviceId"};
    static void prepare() {}
    static bool write(int n) {
        return BudgetSync::setBudgetFuture(seedCategory(), seedSubCategory(), 0, "2027-01-01", "2027-01-31",
                                           std::to_string(10 * n));
    }
    static SyncOperation received(int n, const std::string& deviceId) {
        SyncOperation op = budgetOperation(kOperation, deviceId);
        op.setInt("cycle", 0).setText("startDate", "2027-01-01").setText("endDate", "2027-01-31");
        op.setText("amount", std::to_string(10 * n));
        return op;
    }
};
INSTANTIATE_TYPED_TEST_SUITE_P(BudgetFuture, WriteOperationContract, BudgetFutureWrites);

// The figure lives in Settings and belongs to no category, hence no reference ids and an operation
// built without budgetOperation.
struct OneBudgetWrites {
    static constexpr const char* kTable = "Settings";
    static constexpr const char* kOperation = "PerformSetOneBudget";
    static inline const std::vector<TextField> kTextFields = {};
    static inline const std::vector<std::string> kReferenceIds = {};
    static void prepare() {}
    static bool write(int n) { return BudgetSync::setOneBudget(std::to_string(250 * n)); }
    static SyncOperation received(int n, const std::string& deviceId) {
        SyncOperation op(kOperation);
        op.setIdentifier("deviceId", deviceId).setText("amount", std::to_string(250 * n));
        return op;
    }
};
INSTANTIATE_TYPED_TEST_SUITE_P(OneBudget, WriteOperationContract, OneBudgetWrites);

struct MonthBudgetWrites {
    static constexpr const char* kTable = "Budget";
    static constexpr const char* kOperation = "PerformBudgetOverride";
    static inline const std::vector<TextField> kTextFields = {};
    static inline const std::vector<std::string> kReferenceIds = {"categoryDeviceId"};
    static void prepare() {}
    // Month and year are fixed, so a different n changes the amount of the same month: 5 for n =
    // 1, 10 for n = 2.
    static bool write(int n) {
        return BudgetSync::setBudget(seedCategory(), seedSubCategory(), 12, 2026, std::to_string(5 * n));
    }
    static SyncOperation received(int n, const std::string& deviceId) {
        SyncOperation op = budgetOperation(kOperation, deviceId);
        op.setInt("month", 12).setInt("year", 2026).setText("amount", std::to_string(5 * n));
        return op;
    }
};
INSTANTIATE_TYPED_TEST_SUITE_P(MonthBudget, WriteOperationContract, MonthBudgetWrites);

class BudgetSyncTest : public SyncTest {};

TEST_F(BudgetSyncTest, AnOverrideOfAPeriodReplacesItsAmountAndAnotherPeriodAddsOne) {
    const int sub = seedSubCategory(), cat = seedCategory();
    // A regular budget of 100 from December 2026 is the base that the overrides below are laid
    // over.
    ASSERT_TRUE(SubCategorySync::setBudget2(cat, sub, -1, "100", 0, "2026-12-01", false, "", "E", 0, true, true));
    expectBudgetsAgreeWithRecomputation();
    ASSERT_TRUE(BudgetSync::setBudgetFuture(cat, sub, 0, "2026-12-01", "2026-12-31", "60"));
    EXPECT_EQ(BudgetAmountCache::fetchSubCategoryBudget(sub).budgetAmount, 60) << "the current period's override";
    expectBudgetsAgreeWithRecomputation();
    // The period starting 2026-12-01 already has a row, so its 60 becomes 75.5; the January period
    // has none and gets a second row.
    ASSERT_TRUE(BudgetSync::setBudgetFuture(cat, sub, 0, "2026-12-01", "2026-12-31", "75.50"));
    ASSERT_TRUE(BudgetSync::setBudgetFuture(cat, sub, 0, "2027-01-01", "2027-01-31", "80"));
    EXPECT_EQ(column("SELECT startDate || ' ' || amount FROM BudgetFuture ORDER BY startDate;"),
              (std::vector<std::string>{"2026-12-01 75.5", "2027-01-01 80"}));
    // The January override of 80 must not leak into the current period's figure.
    EXPECT_EQ(BudgetAmountCache::fetchSubCategoryBudget(sub).budgetAmount, 75.5);
    expectBudgetsAgreeWithRecomputation();

    // Each call has one bad argument, first the amount and then the end date. Both must return
    // false and leave the two rows as they were, which also shows that the text never runs as SQL.
    EXPECT_FALSE(BudgetSync::setBudgetFuture(cat, sub, 0, "2027-02-01", "2027-02-28", "1; DELETE FROM Budget"));
    EXPECT_FALSE(BudgetSync::setBudgetFuture(cat, sub, 0, "2027-02-01", "February", "10"));
    EXPECT_EQ(number("SELECT count(*) FROM BudgetFuture;"), 2);
}

TEST_F(BudgetSyncTest, TheSingleBudgetIsStoredAndTheBudgetSectionRefreshed) {
    // The hooks have to be in place before the write, since they record the sections refreshed
    // from then on.
    RecordedHooks hooks;
    ASSERT_TRUE(BudgetSync::setOneBudget("250"));
    EXPECT_EQ(value("SELECT initialBudget FROM Settings;"), "250.0");
    EXPECT_EQ(hooks.sections, std::vector<int>{HomeSectionBudget});
    ASSERT_TRUE(BudgetSync::setOneBudget(""));
    EXPECT_EQ(value("SELECT initialBudget FROM Settings;"), "0.0") << "no amount is 0.00";
}

TEST_F(BudgetSyncTest, AMonthsBudgetIsAddedThenReplaced) {
    const int sub = seedSubCategory(), cat = seedCategory();
    ASSERT_TRUE(BudgetSync::setBudget(cat, sub, 11, 2026, "40"));
    ASSERT_TRUE(BudgetSync::setBudget(cat, sub, 12, 2026, "50"));
    // December is set twice and November once, so the month and year together select the row: 50
    // gives way to 55 while 40 stays.
    ASSERT_TRUE(BudgetSync::setBudget(cat, sub, 12, 2026, "55"));
    EXPECT_EQ(column("SELECT month || ' ' || year || ' ' || amount FROM Budget ORDER BY month;"),
              (std::vector<std::string>{"11 2026 40", "12 2026 55"}));
}

}  // namespace
