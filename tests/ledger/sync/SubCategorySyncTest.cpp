// The budget half of SubCategorySync: a subcategory's budget setting, its closed periods and the
// older per-subcategory amount. (Its name and icon writes are tested with CategorySync's.)
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "BudgetTraits.h"
#include "Classes/ledger/core/BudgetAmountCache.h"
#include "Classes/ledger/core/BudgetCalc.h"
#include "Classes/ledger/core/HomeSection.h"
#include "Classes/ledger/sync/BudgetSync.h"
#include "Classes/ledger/sync/CategorySync.h"
#include "Classes/ledger/sync/SubCategorySync.h"
#include "Classes/ledger/sync/SyncOutbox.h"
#include "Classes/ledger/sync/SyncStatus.h"
#include "Platform/foundation/Clock.h"
#include "SyncTestSupport.h"
#include "WriteClassContract.h"

namespace {

using namespace synctest;

// Describes one operation to the shared WriteOperationContract suite. write(n) makes the change on
// this device and received(n) builds the same change as another device sends it, so a field added
// to one has to be added to the other.
struct SetBudget2Writes {
    static constexpr const char* kTable = "BudgetSettings";
    static constexpr const char* kOperation = "SetBudget2";
    static inline const std::vector<TextField> kTextFields = {{"budgetType", "budgetType"}};
    static inline const std::vector<std::string> kReferenceIds = {"categoryDeviceId"};
    static void prepare() {}
    static bool write(int n) {
        // The amount grows with n, 100 for 1 and 200 for 2, so that each write changes what is
        // stored.
        return SubCategorySync::setBudget2(seedCategory(), seedSubCategory(), -1, std::to_string(100 * n), 0,
                                           "2026-12-01", false, "", "E", 0, true, true);
    }
    static SyncOperation received(int n, const std::string& deviceId) {
        SyncOperation op = budgetOperation(kOperation, deviceId);
        // Filled in by hand rather than taken from a write, so these field names and value types
        // are what the receiving side must keep reading. Tests further down start from this
        // operation and replace single fields.
        op.setInt("expenseType", -1).setText("amount", std::to_string(100 * n)).setInt("budgetCycle", 0);
        op.setText("startDate", "2026-12-01").setFlag("rolloverOnOff", false).setText("rolloverBalance", "0");
        op.setText("budgetType", "E").setInt("modulus", 0).setFlag("cleanHistory", true);
        return op;
    }
};
INSTANTIATE_TYPED_TEST_SUITE_P(SetBudget2, WriteOperationContract, SetBudget2Writes);

// Here n picks the month. A closed period is recorded only once, so two writes with the same dates
// would leave one row; n has to stay within 1 to 12.
struct BudgetHistoryWrites {
    static constexpr const char* kTable = "BudgetHistory";
    static constexpr const char* kOperation = "AddBudgetHistory";
    static inline const std::vector<TextField> kTextFields = {{"budgetType", "budgetType"}};
    static inline const std::vector<std::string> kReferenceIds = {"categoryDeviceId"};
    static void prepare() {}
    static std::string start(int n) { return fnd::format("2026-%02d-01", n); }
    // Every month has a 28th, so the end is a real day for each n, February included.
    static std::string end(int n) { return fnd::format("2026-%02d-28", n); }
    static bool write(int n) {
        return SubCategorySync::addBudgetHistory(seedCategory(), seedSubCategory(), "E", "100", start(n), end(n), "0",
                                                 true);
    }
    static SyncOperation received(int n, const std::string& deviceId) {
        SyncOperation op = budgetOperation(kOperation, deviceId);
        op.setText("budgetType", "E").setText("amount", "100").setText("startDate", start(n));
        op.setText("endDate", end(n)).setText("rolloverBalance", "0").setFlag("rolloverOnOff", true);
        return op;
    }
};
INSTANTIATE_TYPED_TEST_SUITE_P(BudgetHistory, WriteOperationContract, BudgetHistoryWrites);

// The older form: an amount on the subcategory itself, named by its origin pair.
struct OlderBudgetWrites {
    static constexpr const char* kTable = "SubCategory";
    static constexpr const char* kOperation = "SetBudget";
    static inline const std::vector<TextField> kTextFields = {};
    static inline const std::vector<std::string> kReferenceIds = {};
    // The newest subcategory, which is the one prepare() adds. The suite therefore has to call
    // prepare() before write or received, and nothing may add another subcategory in between.
    static int own() { return number("SELECT max(key) FROM SubCategory;"); }
    static void prepare() { ASSERT_GT(SubCategorySync::addSubCategory(seedCategory(), "Own", "Cart.png"), 0); }
    // The expense type goes round through 0, 1 and 2 while the amount grows: n = 1 gives 10.5 with
    // type 1, n = 2 gives 21 with type 2, n = 3 gives 31.5 with type 0.
    static bool write(int n) { return SubCategorySync::setBudget(own(), 10.5 * n, 1, n % 3); }
    // Named by the subcategory's origin pair, whoever sends it.
    static SyncOperation received(int n, const std::string&) {
        // The key also serves as the deviceKey of the pair, which works because the subcategory
        // was made on this device.
        SyncOperation op(kOperation, DbSync::getDeviceID(), own());
        op.setReal("budgetAmount", 10.5 * n).setInt("forPeriod", 1).setInt("expenseType", n % 3);
        return op;
    }
};
INSTANTIATE_TYPED_TEST_SUITE_P(OlderBudget, WriteOperationContract, OlderBudgetWrites);

// Gives each test a seeded subcategory with its category, and short forms for setting a budget and
// reading back what was stored.
class SubCategoryBudgetTest : public SyncTest {
protected:
    void SetUp() override {
        // The base class has to set up first, since the seeded rows are looked up in the database
        // it prepares.
        SyncTest::SetUp();
        sub = seedSubCategory();
        cat = seedCategory();
    }
    bool setMonthly(const std::string& amount, const std::string& start, int cycle = 0, int modulus = 0,
                    bool cleanHistory = true) {
        // Monthly is only the default, cycle 0; a test may pass another cycle. Rollover is off and
        // its balance is left empty, which is stored as 0.00.
        return SubCategorySync::setBudget2(cat, sub, -1, amount, cycle, start, false, "", "E", modulus, true,
                                           cleanHistory);
    }
    std::string setting() const {
        // Puts the whole setting in one line, so a single comparison covers all six columns. In
        // SQL a NULL joined with || makes the whole text NULL, so a column left unset cannot pass
        // unnoticed.
        return value(
            fnd::format("SELECT cycle || ' ' || startDate || ' ' || endDate || ' ' || amount || ' ' || "
                        "rolloverBalance || ' ' || modulus FROM BudgetSettings WHERE subCatKey = %d;",
                        sub));
    }
    int overrides() const {
        return number(fnd::format("SELECT count(*) FROM BudgetFuture WHERE subCatKey = %d;", sub));
    }
    int sub = 0, cat = 0;
};

TEST_F(SubCategoryBudgetTest, APeriodEndsByTheMonthStepRuleTheCachesReadItWith) {
    // A period ends the day before the next one starts. A month on from 2024-01-10 is 02-10, so
    // the end is 02-09. From 2027-01-31 the step lands on 02-28, the last day of that February, so
    // the end is 02-27; two months from 2026-12-31 land on the same day.
    const struct {
        const char* name;
        const char* start;
        int cycle, modulus;
        const char* end;
    } cases[] = {
        {"monthly", "2024-01-10", 0, 0, "2024-02-09"},
        {"weekly from a Monday", "2026-12-07", 6, 0, "2026-12-13"},
        {"second half of a month", "2026-12-16", 10, 1, "2026-12-31"},
        {"monthly from the 31st", "2027-01-31", 0, 0, "2027-02-27"},
        {"two months from the 31st", "2026-12-31", 1, 0, "2027-02-27"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases write to the same subcategory, so each one replaces the setting of the case
        // before.
        ASSERT_TRUE(setMonthly("100", c.start, c.cycle, c.modulus));
        EXPECT_EQ(setting(), fnd::format("%d %@ %@ 100 0.00 %d", c.cycle, c.start, c.end, c.modulus));
    }

    // An override of exactly the stored period is the one the budget figures find again.
    ASSERT_TRUE(setMonthly("100", "2027-01-31"));
    // The override carries the same start and end as the stored setting. Getting 40 back instead
    // of 100 shows that the stored end, 2027-02-27, is the one the lookup uses.
    ASSERT_TRUE(BudgetSync::setBudgetFuture(cat, sub, 0, "2027-01-31", "2027-02-27", "40"));
    EXPECT_EQ(BudgetAmountCache::fetchSubCategoryBudget(sub).budgetAmount, 40);
    expectBudgetsAgreeWithRecomputation();
}

// A budget set to start on the 31st, then moved on by the roll-over: the device that applies the
// moves keeps the day as the one that made them, period ends included.
TEST_F(SubCategoryBudgetTest, EveryDeviceKeepsTheDayOfTheStartThroughTheRollOvers) {
    // Declared outside the steps because the first step sets the keys and the later ones use them.
    int food = 0, groceries = 0;
    std::vector<std::function<void()>> steps{[&] {
        food = CategorySync::addCategory("Food", "Cart.png");
        groceries = SubCategorySync::addSubCategory(food, "Groceries", "Cart.png");
        ASSERT_TRUE(
            SubCategorySync::setBudget2(food, groceries, -1, "100", 0, "2027-01-31", false, "0", "E", 0, true, true));
    }};
    // The starts a roll-over reaches from the 31st: cut to the 28th in February, back to the 31st
    // in March, and cut to the 30th in April. Each step copies its start, because it runs after
    // the loop has moved on.
    for (const char* start : {"2027-02-28", "2027-03-31", "2027-04-30"})
        steps.push_back([&, start] {
            ASSERT_TRUE(
                SubCategorySync::setBudget2(food, groceries, -1, "100", 0, start, false, "0.00", "E", 0, true, false));
        });
    // The second device adds a subcategory of its own, so that the same subcategory does not get
    // the same key on both.
    expectReceivedAlike(steps, [] { SubCategorySync::addSubCategory(seedCategory(), "B's own", "Cart.png"); });
    // Seen alone, a month from 2027-04-30 would end on 05-29. The end of 05-30 shows that the 31st
    // is remembered: the next period starts on 05-31.
    EXPECT_EQ(value("SELECT startDate || '..' || endDate FROM BudgetSettings;"), "2027-04-30..2027-05-30");
}

TEST_F(SubCategoryBudgetTest, NormalisesWhatTheCallerLeftOpenAndRefusesWhatIsNoBudget) {
    // Leaves the amount empty, the start as "-1" and the rollover balance as blanks, all of which
    // the write has to fill in.
    ASSERT_TRUE(SubCategorySync::setBudget2(cat, sub, 2, "", 0, "-1", true, "  ", "E", 0, true, true));
    EXPECT_EQ(setting(), fnd::format("0 %@ %@ 0.0 0.00 0", value("SELECT date('now', 'localtime');"),
                                     BudgetCalc::periodEnd({value("SELECT date('now', 'localtime');"), 0, 0, ""})))
        << "no amount is 0.00; a start beginning with '-' is today";
    EXPECT_EQ(value(fnd::format("SELECT amount || ' ' || forPeriod || ' ' || expenseType FROM SubCategory WHERE key "
                                "= %d;",
                                sub)),
              "0.0 1 2")
        << "an expense type is stored on the subcategory too";

    // Each row has one wrong value and is otherwise a valid budget, so the refusal can only come
    // from that value. A modulus of 2 fails with cycle 10, the half-month cycle, where 1 stands
    // for the second half.
    const struct {
        const char* name;
        const char* amount;
        int cycle, modulus;
        const char* start;
    } refused[] = {
        {"an amount that is no number", "12); DROP TABLE Expense; --", 0, 0, "2026-12-01"},
        {"a cycle that is no frequency", "10", 11, 0, "2026-12-01"},
        {"a half that is neither", "10", 10, 2, "2026-12-01"},
        {"a start that is no day", "10", 0, 0, "soon"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        // The setting from the first write is still stored, so this also shows that a refused
        // write leaves the old budget as it was.
        const std::string before = setting();
        EXPECT_FALSE(setMonthly(r.amount, r.start, r.cycle, r.modulus));
        EXPECT_EQ(setting(), before);
    }
    // Looks for the table itself: if the text of the amount had been run as SQL, Expense would no
    // longer exist.
    EXPECT_EQ(number("SELECT count(*) FROM sqlite_master WHERE name = 'Expense';"), 1);
}

// A start beginning with "-" stands for today: a write stores the day and sends it, so that a
// device applying it later stores the same day; a received one (as an earlier version sends it) is
// applied as the receiver's today.
TEST_F(SubCategoryBudgetTest, AStartOfMinusOneIsTodayOnWriteAndOnApply) {
    // The clock is fixed so that today is a known day. From 2026-12-15 a monthly period runs to
    // 2027-01-14.
    fnd::Clock::setManual(testenv::localTime(2026, 12, 15, 9));
    joinGroup();
    ASSERT_TRUE(setMonthly("100", "-1"));
    EXPECT_EQ(setting(), "0 2026-12-15 2027-01-14 100 0.00 0");
    ASSERT_EQ(outbox().size(), 1u);
    EXPECT_EQ(outbox()[0]["startDate"], fnd::Value("2026-12-15"));
    SyncOutbox::empty();  // sent and settled: the received change comes after it

    // Moves today on to another day, so the receiver's today cannot be mistaken for the day of the
    // earlier write.
    fnd::Clock::setManual(testenv::localTime(2027, 3, 2, 9));
    SyncOperation op = SetBudget2Writes::received(2, kRemote);
    op.setText("startDate", "-1");
    receive({op.dictionary()}, 1);
    // The period starts on the receiver's day and the amount is the 200 of n = 2. The rollover
    // balance stays "0" as it was sent, while the local write above stored 0.00.
    EXPECT_EQ(setting(), "0 2027-03-02 2027-04-01 200 0 0");
    EXPECT_EQ(number("SELECT lastUpdateSeq FROM SyncInfo;"), 1);
    EXPECT_FALSE(SyncStatus::unappliedLine());
}

TEST_F(SubCategoryBudgetTest, AChangedCycleOrStartDropsTheOverridesOnlyWhenAskedTo) {
    // Every case starts from a monthly budget of 100 from 2026-12-01 with one override for January
    // 2027. A new cycle or start drops the override if cleanHistory is set; a new amount alone, or
    // a new cycle without the flag, keeps it.
    const struct {
        const char* name;
        int cycle;
        const char* start;
        bool cleanHistory;
        int overridesLeft;
    } cases[] = {
        {"a new cycle", 6, "2026-12-01", true, 0},
        {"a new start", 0, "2026-12-05", true, 0},
        {"the amount alone", 0, "2026-12-01", true, 1},
        {"the roll-over's new cycle", 6, "2026-12-01", false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Some cases leave their override in place, so both tables are emptied for the count to
        // start from none.
        run("DELETE FROM BudgetSettings; DELETE FROM BudgetFuture;");
        ASSERT_TRUE(setMonthly("100", "2026-12-01"));
        ASSERT_TRUE(BudgetSync::setBudgetFuture(cat, sub, 0, "2027-01-01", "2027-01-31", "50"));
        ASSERT_TRUE(setMonthly("120", c.start, c.cycle, 0, c.cleanHistory));
        EXPECT_EQ(overrides(), c.overridesLeft);
        // Whatever happens to the overrides, the setting is replaced and not added a second time.
        EXPECT_EQ(number(fnd::format("SELECT count(*) FROM BudgetSettings WHERE subCatKey = %d;", sub)), 1);
    }
}

TEST_F(SubCategoryBudgetTest, AClosedPeriodIsRecordedOnce) {
    ASSERT_TRUE(SubCategorySync::addBudgetHistory(cat, sub, "E", "100", "2026-11-01", "2026-11-30", "5", true));
    // Same subcategory and same dates with other figures: the call succeeds, but the first record
    // stays as it is and is not updated.
    ASSERT_TRUE(SubCategorySync::addBudgetHistory(cat, sub, "E", "80", "2026-11-01", "2026-11-30", "0", false));
    EXPECT_EQ(column("SELECT amount || ' ' || rolloverBalance || ' ' || rolloverOnOff FROM BudgetHistory;"),
              std::vector<std::string>{"100 5 Y"});
}

TEST_F(SubCategoryBudgetTest, InsideTheRollOversTransactionNothingCommitsOrRefreshes) {
    RecordedHooks hooks;
    joinGroup();
    // Stands in for the roll-over, which opens the transaction itself and makes several writes
    // inside it.
    run("BEGIN TRANSACTION;");
    ASSERT_TRUE(SubCategorySync::setBudget2(cat, sub, -1, "100", 0, "2026-12-01", true, "20", "E", 0, false, false));
    ASSERT_TRUE(SubCategorySync::addBudgetHistory(cat, sub, "E", "100", "2026-11-01", "2026-11-30", "0", true));
    // If either write had committed, the caller's transaction would already be closed and the
    // rollback below would have nothing to undo.
    EXPECT_TRUE(transactionOpen());
    EXPECT_EQ(outbox().size(), 2u) << "queued inside the caller's transaction";
    EXPECT_TRUE(hooks.sections.empty());
    run("ROLLBACK TRANSACTION;");
    // Counts cannot be negative, so a sum of 0 means that both tables are empty. The queued
    // operations go with the rollback too; otherwise the family would receive changes this device
    // does not have.
    EXPECT_EQ(number("SELECT count(*) FROM BudgetSettings;") + number("SELECT count(*) FROM BudgetHistory;"), 0);
    EXPECT_TRUE(outbox().empty());

    // The same kind of write outside a transaction does refresh, and reports the budget section
    // exactly once.
    ASSERT_TRUE(setMonthly("100", "2026-12-01"));
    EXPECT_EQ(hooks.sections, std::vector<int>{HomeSectionBudget});
}

TEST_F(SubCategoryBudgetTest, EveryDeviceStoresTheSubcategorysOriginPair) {
    int groceries = 0;
    // Covers the three budget writes in one step: the setting, a closed period and the older
    // amount, all for a subcategory made by the first device.
    expectReceivedAlike({[&] {
                            const int food = CategorySync::addCategory("Food", "Cart.png");
                            groceries = SubCategorySync::addSubCategory(food, "Groceries", "Cart.png");
                            ASSERT_TRUE(SubCategorySync::setBudget2(food, groceries, 1, "200", 0, "2026-12-31", true,
                                                                    "15", "E", 0, true, true));
                            ASSERT_TRUE(SubCategorySync::addBudgetHistory(food, groceries, "E", "200", "2026-11-30",
                                                                          "2026-12-30", "0", true));
                            ASSERT_TRUE(SubCategorySync::setBudget(groceries, 30, 1, 2));
                        }},
                        [] { SubCategorySync::addSubCategory(seedCategory(), "B's own", "Cart.png"); });
    // The row holds the first device's id and its key for the subcategory, not the key the
    // receiving device gave it. B's own subcategory was added so that the two keys would differ.
    EXPECT_EQ(value("SELECT deviceIdKey || ' ' || deviceKey FROM BudgetSettings;"),
              fnd::format("%d %d", DbSync::getDeviceIdKey(kDeviceA), groceries));

    // A budget of a subcategory this device does not have is dropped; its number is stored.
    SyncOperation op = SetBudget2Writes::received(3, kRemote);
    // Points the operation at a deviceKey that no subcategory here has, while the rest of it stays
    // valid.
    op.setIdentifier("subcategoryDeviceId", kRemote).setInt("subcategoryDeviceKey", 999);
    receive({op.dictionary()}, 50);
    // Still the one row from the steps above, so the dropped change left no setting without a
    // subcategory.
    EXPECT_EQ(number("SELECT count(*) FROM BudgetSettings;"), 1);
    EXPECT_EQ(number("SELECT lastUpdateSeq FROM SyncInfo;"), 50);
}

}  // namespace
