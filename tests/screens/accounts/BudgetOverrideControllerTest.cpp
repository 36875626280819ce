#include <gtest/gtest.h>

#include "BudgetTestSupport.h"
#include "Classes/ledger/core/LedgerDate.h"
#include "Classes/screens/accounts/BudgetOverrideController.h"
#include "Classes/screens/entry/AmountInputController.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Platform/ui/NavigationController.h"
#include "support/ScreenFixture.h"

namespace {

using namespace budgettest;

struct ListCase {
    const char* name;
    int cycle;
    const char* start;
    int modulus;
    std::size_t count;
    std::vector<BudgetOverrideController::Cycle> first;  // the first cycles listed
    BudgetOverrideController::Cycle last;
};

// clang-format off
const ListCase kLists[] = {
    {"monthly from the 5th", 0, "2026-12-05", 0, 24,
     {{"2026-12-05", "2027-01-04"}, {"2027-01-05", "2027-02-04"}}, {"2028-11-05", "2028-12-04"}},
    {"monthly from the 31st keeps month ends", 0, "2027-01-31", 0, 24,
     {{"2027-01-31", "2027-02-27"}, {"2027-02-28", "2027-03-27"}}, {"2028-12-28", "2029-01-27"}},
    {"every 2 months", 1, "2026-12-01", 0, 12, {{"2026-12-01", "2027-01-31"}}, {"2028-10-01", "2028-11-30"}},
    {"every 3 months", 2, "2026-12-01", 0, 8, {{"2026-12-01", "2027-02-28"}}, {"2028-09-01", "2028-11-30"}},
    {"every 4 months", 3, "2026-12-01", 0, 6, {{"2026-12-01", "2027-03-31"}}, {"2028-08-01", "2028-11-30"}},
    {"every 6 months", 4, "2026-12-01", 0, 6, {{"2026-12-01", "2027-05-31"}}, {"2029-06-01", "2029-11-30"}},
    {"yearly", 5, "2026-12-01", 0, 5, {{"2026-12-01", "2027-11-30"}}, {"2030-12-01", "2031-11-30"}},
    {"weekly", 6, "2026-12-07", 0, 26, {{"2026-12-07", "2026-12-13"}, {"2026-12-14", "2026-12-20"}},
     {"2027-05-31", "2027-06-06"}},
    {"every 2 weeks", 7, "2026-12-07", 0, 26, {{"2026-12-07", "2026-12-20"}}, {"2027-11-22", "2027-12-05"}},
    {"every 4 weeks", 8, "2026-12-07", 0, 26, {{"2026-12-07", "2027-01-03"}}, {"2028-11-06", "2028-12-03"}},
    {"daily", 9, "2026-12-13", 0, 60, {{"2026-12-13", "2026-12-13"}, {"2026-12-14", "2026-12-14"}},
     {"2027-02-10", "2027-02-10"}},
    {"twice a month from the first half", 10, "2026-12-01", 0, 24,
     {{"2026-12-01", "2026-12-15"}, {"2026-12-16", "2026-12-31"}, {"2027-01-01", "2027-01-15"}},
     {"2027-11-16", "2027-11-30"}},
    {"twice a month from the second half", 10, "2026-12-16", 1, 24,
     {{"2026-12-16", "2026-12-31"}, {"2027-01-01", "2027-01-15"}}, {"2027-12-01", "2027-12-15"}},
};
// clang-format on

TEST(BudgetOverrideCycles, ListTheCurrentCycleAndTheNextOnesByCycleCode) {
    for (const ListCase& c : kLists) {
        SCOPED_TRACE(c.name);
        const auto cycles = BudgetOverrideController::cyclesFrom(c.start, c.cycle, c.modulus);
        ASSERT_EQ(cycles.size(), c.count);
        for (std::size_t i = 0; i < c.first.size(); ++i) {
            EXPECT_EQ(cycles[i].startDate, c.first[i].startDate) << i;
            EXPECT_EQ(cycles[i].endDate, c.first[i].endDate) << i;
        }
        EXPECT_EQ(cycles.back().startDate, c.last.startDate);
        EXPECT_EQ(cycles.back().endDate, c.last.endDate);
        for (std::size_t i = 1; i < cycles.size(); ++i)
            EXPECT_EQ(*LedgerDate::fromText(cycles[i].startDate),
                      LedgerDate::fromText(cycles[i - 1].endDate)->plusDays(1))
                << "cycle " << i << " follows its predecessor";
    }
}

class BudgetOverrideControllerTest : public BudgetScreenTest {
protected:
    void SetUp() override {
        BudgetScreenTest::SetUp();
        budget(food, lunch, "100", 0, "2026-12-01");
        override(food, lunch, 0, "2027-01-01", "2027-01-31", "250");
    }
    void open() {
        form = ScreenCatalogue::open<BudgetOverrideController>("BudgetOverrideController");
        form->category.key = food;
        form->category.name = "Food";
        form->subCategory.key = lunch;
        form->subCategory.catKey = food;
        form->subCategory.name = "Lunch";
        show(ui::NavigationController::withRoot(form));
        d.layout();
    }
    void padAnswers(const std::string& amount) { budgettest::padAnswers(*form, amount); }
    std::shared_ptr<BudgetOverrideController> form;
};

TEST_P(BudgetOverrideControllerTest, ShowsTheBudgetThatAppliesToThePickedCycle) {
    open();
    EXPECT_EQ(form->startDates().size(), 24u);
    EXPECT_EQ(d.text("budgetAmount"), "100.00");
    ASSERT_TRUE(d.pickRow("cycleDatePicker", 1));
    EXPECT_EQ(d.text("budgetAmount"), "250.00");
}

TEST_P(BudgetOverrideControllerTest, SavesOneOverridePerCycleAndNothingForTheAmountItHas) {
    open();
    ASSERT_TRUE(d.pickRow("cycleDatePicker", 2));
    padAnswers("100.00");
    ASSERT_TRUE(d.tap("Save"));
    EXPECT_EQ(d.text("statusMessage"), "Saved");
    EXPECT_EQ(value("SELECT count(*) FROM BudgetFuture;"), "1") << "the amount it had writes nothing";

    for (const char* amount : {"175", "180.5"}) {
        padAnswers(amount);
        ASSERT_TRUE(d.tap("Save"));
        EXPECT_EQ(d.text("statusMessage"), "Saved");
    }
    EXPECT_EQ(value("SELECT amount + 0 FROM BudgetFuture WHERE startDate = '2027-02-01';"), "180.5");
    EXPECT_EQ(value("SELECT count(*) FROM BudgetFuture;"), "2");

    padAnswers("lots");
    ASSERT_TRUE(d.tap("Save"));
    EXPECT_EQ(d.text("statusMessage"), "The amount is not a number");
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, BudgetOverrideControllerTest, testenv::everyDeviceKind(),
                         testenv::deviceKindName);

}  // namespace
