/*
 * Checks the expense, income and bill totals that HomeViewCache keeps, and the texts the watch
 * dictionary shows for them. The tests write rows with plain SQL, which the cache does not notice,
 * so each change of data becomes visible only after one of the clear calls. The period comes from
 * the manual clock and the monthlyCycleStart setting, so both must be in place before a total is
 * first requested.
 */
#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/HomeViewCache.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/core/WatchDataProvider.h"
#include "LedgerFixture.h"
#include "Platform/foundation/Format.h"

namespace {

class HomeViewCacheTest : public LedgerTest {
protected:
    void SetUp() override {
        LedgerTest::SetUp();
        subCatKey = addSubCategory(addCategory("Home"), "Rent");
        home = BVAppSettings::getNativeCurrency();
    }
    // The payeeKey column holds a Payee key with billType 0 and an Account key with billType 1, as
    // the bill test uses it. A bill in a foreign currency passes its code and the amount in that
    // currency as text; otherwise both are stored as NULL.
    static void addBill(double amount, const std::string& dueDate, bool paid, int billType, int payeeKey,
                        const std::optional<std::string>& currency = std::nullopt,
                        const std::optional<std::string>& currencyAmount = std::nullopt) {
        // Gives quoted text or a bare NULL, so the last two placeholders in the statement stand
        // without quotes of their own.
        const auto textOrNull = [](const std::optional<std::string>& t) {
            return t ? fnd::sqlQuote(*t) : std::string("NULL");
        };
        exec(fnd::format(
            "INSERT INTO Bill (payeeKey, amount, dueDate, paid, expenseKey, billType, currency, currencyAmount) "
            "VALUES (%d, %.2f, '%@', '%@', 0, %d, %@, %@);",
            payeeKey, amount, dueDate, paid ? "Y" : "N", billType, textOrNull(currency), textOrNull(currencyAmount)));
    }
    int subCatKey = 0;
    std::string home;
};

TEST_F(HomeViewCacheTest, TotalsCoverTheCurrentMonthlyCycle) {
    // first and last are the inclusive ends of the cycle, before and after the days just outside
    // it. With a start on the 25th and today the 10th of December, the start day is still to come
    // this month, so the cycle runs from 25 November to 24 December. When today is the start day
    // itself, a new cycle has already begun.
    const struct {
        const char* name;
        int cycleStart;
        int today;
        const char* first;
        const char* last;
        const char* before;
        const char* after;
    } cases[] = {
        {"calendar month", 1, 13, "2026-12-01", "2026-12-31", "2026-11-30", "2027-01-01"},
        {"from the 25th, on the 10th", 25, 10, "2026-11-25", "2026-12-24", "2026-11-24", "2026-12-25"},
        {"from the 15th, on the 15th", 15, 15, "2026-12-15", "2027-01-14", "2026-12-14", "2027-01-15"},
        {"from the 28th, on the 27th", 28, 27, "2026-11-28", "2026-12-27", "2026-11-27", "2026-12-28"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows of the previous case could fall into this case's cycle and be counted again.
        exec("DELETE FROM Income; DELETE FROM Expense;");
        exec(fnd::format("UPDATE Settings SET monthlyCycleStart = %d;", c.cycleStart));
        setToday(2026, 12, c.today);
        // Must come after the setting and the clock are changed, or the totals of the previous
        // case would be returned.
        HomeViewCache::clearAll();
        // Two days at 10 and 100 each give the expected 20 and 200, so both end days must count.
        for (const char* day : {c.first, c.last}) {
            addExpense(subCatKey, day, 10);
            addIncome(day, 100);
        }
        // Large amounts, so that a single day too many on either side is plain in the total.
        for (const char* day : {c.before, c.after}) {
            addExpense(subCatKey, day, 1000);
            addIncome(day, 1000);
        }
        // The date lies in the cycle, but a row whose isDetailEntry is 'N' is left out: the total
        // stays 20 and does not become 5020.
        addExpense(subCatKey, c.first, 5000, /*detail=*/false);
        EXPECT_DOUBLE_EQ(HomeViewCache::getExpenseTotal(), 20);
        EXPECT_DOUBLE_EQ(HomeViewCache::getIncomeTotal(), 200);
        EXPECT_EQ(watchValue("expenses"), BVAppSettings::getPrintStringForAmount(20));
        EXPECT_EQ(watchValue("income"), BVAppSettings::getPrintStringForAmount(200));
    }
}

TEST_F(HomeViewCacheTest, ClearingRecomputesAtOnceButClearAllWaitsForTheNextRequest) {
    setToday(2026, 12, 13);
    addExpense(subCatKey, "2026-12-02", 10);
    EXPECT_DOUBLE_EQ(HomeViewCache::getExpenseTotal(), 10);
    addExpense(subCatKey, "2026-12-03", 5);
    // The table now adds up to 15, but the cached 10 is still the answer.
    EXPECT_DOUBLE_EQ(HomeViewCache::getExpenseTotal(), 10);
    HomeViewCache::clearExpenseCache();
    // No total was requested since the clear, so the 15 shows that clearExpenseCache computed it
    // itself.
    EXPECT_EQ(watchValue("expenses"), BVAppSettings::getPrintStringForAmount(15));

    addExpense(subCatKey, "2026-12-04", 5);
    HomeViewCache::clearAll();
    // After clearAll the watch still shows the last computed 15, although the table holds 20; the
    // next getExpenseTotal brings both up to date.
    EXPECT_EQ(watchValue("expenses"), BVAppSettings::getPrintStringForAmount(15));
    EXPECT_DOUBLE_EQ(HomeViewCache::getExpenseTotal(), 20);
    EXPECT_EQ(watchValue("expenses"), BVAppSettings::getPrintStringForAmount(20));

    addIncome("2026-12-04", 70);
    // Income behaves as expenses do: the watch shows 70 without a call to getIncomeTotal.
    HomeViewCache::clearIncomeCache();
    EXPECT_EQ(watchValue("income"), BVAppSettings::getPrintStringForAmount(70));
}

TEST_F(HomeViewCacheTest, BillsOfThisMonthInTheHomeCurrency) {
    setToday(2026, 12, 13);
    setRate("EUR", "1.200000");
    exec("INSERT INTO Payee (name, accountNum, phoneNum, webURL) VALUES ('Power', '', '', '');");
    const int payee = lastKey("Payee");
    const int account = addAccount(0, "2026-12-01");
    // addAccount names every account 'Account'; a name of its own shows where the bill's title
    // comes from.
    exec(fnd::format("UPDATE Account SET name = 'Savings' WHERE key = %d;", account));

    addBill(40, "2026-12-13", /*paid=*/false, 0, payee, std::string("EUR"), std::string("50"));  // due today
    addBill(25, "2026-12-20", false, 1, account);
    addBill(100, "2026-12-01", /*paid=*/true, 0, payee);
    // The two bills of 999 fall one day before and one day after December and must appear in no
    // total.
    addBill(999, "2026-11-30", false, 0, payee);
    addBill(999, "2027-01-01", false, 0, payee);

    // The euro bill counts as 50 * 1.2 = 60, not as its stored amount of 40, and with the 25 of
    // the other bill that makes 85.
    EXPECT_DOUBLE_EQ(HomeViewCache::getUnpaidBillTotal(), 85);
    EXPECT_DOUBLE_EQ(HomeViewCache::getPaidBillTotal(), 100);
    EXPECT_EQ(watchValue("billsTotal"), BVAppSettings::getPrintStringForAmount(185));
    EXPECT_EQ(watchValue("billsUnpaid"), BVAppSettings::getPrintStringForAmount(85));

    const auto dict = WatchDataProvider::defaultProvider().applicationDict();
    const auto* bills = dict.at("bills").list();
    ASSERT_NE(bills, nullptr);
    // The list holds the unpaid bills of the month only; the paid one of 1 December is missing
    // from it.
    ASSERT_EQ(bills->size(), 2u);
    const auto& first = *(*bills)[0].list();
    EXPECT_EQ(first[0].asString(), "Power");
    EXPECT_EQ(first[1].asString(), Utilities::getLocaleDateFromDate("2026-12-13"));
    // The list shows a bill in its own currency, while the totals above are in the home currency.
    EXPECT_EQ(first[2].asString(), BVAppSettings::getPrintStringForAmount(std::string("50"), std::string("EUR")));
    // The bill due on the clock's day carries "Y", the one due a week later "N".
    EXPECT_EQ(first[3].asString(), "Y");
    const auto& second = *(*bills)[1].list();
    // With billType 1 the title is the account's name, not a payee's.
    EXPECT_EQ(second[0].asString(), "Savings");
    EXPECT_EQ(second[3].asString(), "N");

    addBill(15, "2026-12-21", false, 0, payee);
    // The new bill of 15 is not seen until clearBillCache runs, which recomputes at once: 85 + 15
    // = 100.
    EXPECT_DOUBLE_EQ(HomeViewCache::getUnpaidBillTotal(), 85);
    HomeViewCache::clearBillCache();
    EXPECT_EQ(watchValue("billsUnpaid"), BVAppSettings::getPrintStringForAmount(100));
}

// The day of month is computed from the ASCII date text; in a locale with its own digits the
// caption shows those digits and an expense of this month still counts.
TEST_F(HomeViewCacheTest, TotalsInLocalesWithTheirOwnDigits) {
    setToday(2026, 12, 20);
    exec("UPDATE Settings SET monthlyCycleStart = 1;");
    addExpense(subCatKey, "2026-12-05", 40);
    // Lies before the cycle that starts on 1 December, so the total must be 40 and not 47.
    addExpense(subCatKey, "2026-11-25", 7);
    addIncome("2026-12-03", 100);
    const struct {
        const char* locale;
        const char* today;
    } cases[] = {{"ar_SA", "\u0662\u0660"}, {"fa_IR", "\u06f2\u06f0"}, {"en_US", "20"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        testenv::setDeviceLocale(c.locale);
        // Without this, the later locales would only read back the total computed under the first
        // one.
        HomeViewCache::clearAll();
        EXPECT_EQ(Utilities::getCurDateAsDD(), c.today) << "the person sees the locale's digits";
        EXPECT_EQ(HomeViewCache::getExpenseTotal(), 40);
        EXPECT_EQ(HomeViewCache::getIncomeTotal(), 100);
    }
}

}  // namespace
