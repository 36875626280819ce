#include <gtest/gtest.h>

#include <functional>

#include "AccountsTestSupport.h"
#include "Classes/ledger/core/AccountBalanceCache.h"
#include "Classes/screens/accounts/TransCell.h"
#include "Classes/screens/accounts/TransactionViewController2.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Sql.h"
#include "Platform/ui/NavigationController.h"
#include "support/ScreenFixture.h"

namespace {

using namespace accountstest;

class TransactionViewController2Test : public testenv::ScreenFixture {
protected:
    std::shared_ptr<TransactionViewController2> open(std::shared_ptr<BVAccount> a) {
        auto reg = ScreenCatalogue::open<TransactionViewController2>("TransactionViewController2");
        reg->account = std::move(a);
        nav = ui::NavigationController::withRoot(reg);
        show(nav);
        d.layout();
        return reg;
    }
    bool newerEnabled(TransactionViewController2& reg) { return reg.titleView()->prevButton()->isEnabled(); }
    bool olderEnabled(TransactionViewController2& reg) { return reg.titleView()->nextButton()->isEnabled(); }
    void older(TransactionViewController2& reg) { ASSERT_TRUE(d.tap(*reg.titleView()->nextButton())); }
    // The balance after the newest row of a page, walked over every row before it in plain SQL.
    double expectedStart(int accountKey, int rowsBefore) {
        return AccountBalanceCache::getCurrentBalanceExcludingFutureTrans(accountKey) +
               fnd::numberFromText(text(fnd::sql(
                   "SELECT total(transAmount) FROM (SELECT transAmount FROM AccountTrans WHERE accountKey = %d "
                   "ORDER BY transDate DESC, timeStamp DESC LIMIT %d);",
                   accountKey, rowsBefore)));
    }
    std::shared_ptr<ui::NavigationController> nav;
};

using TransactionViewController2OnPhoneTest = testenv::OnPhone<TransactionViewController2Test>;

TEST_P(TransactionViewController2Test, PagesAtNoRowsOnePageAndTheLastPage) {
    const int P = TransactionViewController2::pageSize();
    struct Case {
        const char* name;
        int rows;
        int olderTaps;
        std::size_t rowsShown;
        bool newer, older;
    };
    const Case cases[] = {
        {"no rows", 0, 0, 0, false, false},
        {"exactly one page", P, 0, static_cast<std::size_t>(P), false, true},
        {"after exactly one page", P, 1, 0, true, false},
        {"page index 99 of more", 100 * P + 3, 99, static_cast<std::size_t>(P), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM AccountTrans; DELETE FROM Account; DELETE FROM Expense;");
        auto a = account("Checking", 0, "2000-01-01");
        manyExpenses(a->key, c.rows, "2026-12-13");
        auto reg = open(a);
        for (int i = 0; i < c.olderTaps; ++i) older(*reg);
        EXPECT_EQ(reg->items().size(), c.rowsShown);
        EXPECT_EQ(newerEnabled(*reg), c.newer);
        EXPECT_EQ(olderEnabled(*reg), c.older);
        if (!reg->items().empty()) {
            EXPECT_DOUBLE_EQ(reg->items().front().newBalance, expectedStart(a->key, reg->pageIndex() * P));
        }
        if (c.olderTaps == 99) {
            EXPECT_EQ(reg->pageIndex(), 99);
            older(*reg);
            EXPECT_EQ(reg->pageIndex(), 99) << "no page after index 99";
        }
    }
}

TEST_P(TransactionViewController2Test, APageStartsFromTheRowsBeforeItAsTheyStandNow) {
    const int P = TransactionViewController2::pageSize();
    auto a = account("Checking", 0, "2000-01-01");
    manyExpenses(a->key, 3 * P, "2026-12-10");
    const int big = row(a->key, 1, 0, 100, "2026-12-12");  // the newest row, on the first page
    auto reg = open(a);
    older(*reg);
    older(*reg);
    ASSERT_EQ(reg->pageIndex(), 2);
    const double before = reg->items().front().newBalance;
    EXPECT_DOUBLE_EQ(before, expectedStart(a->key, 2 * P));

    // The row moves past the second page: the balance stays, the rows before page 2 change.
    exec(fnd::sql("UPDATE AccountTrans SET transDate = date('2026-12-10', %@) WHERE key = %d;",
                  fnd::format("-%d days", 2 * P + 5), big));
    ASSERT_TRUE(d.tap(*reg->titleView()->prevButton()));
    older(*reg);
    EXPECT_EQ(reg->pageIndex(), 2);
    EXPECT_DOUBLE_EQ(reg->items().front().newBalance, expectedStart(a->key, 2 * P));
    EXPECT_NE(reg->items().front().newBalance, before);

    // A change of the account's balance returns to the first page when the register shows again.
    auto cover = ScreenCatalogue::open("AccountForecastVC");
    nav->pushViewController(cover, false);
    row(a->key, 2, 0, 50, "2026-12-11");
    nav->popViewController(false);
    EXPECT_EQ(reg->pageIndex(), 0);
    EXPECT_DOUBLE_EQ(reg->items().front().newBalance,
                     AccountBalanceCache::getCurrentBalanceExcludingFutureTrans(a->key));
}

// "Older" finds the next page from the last row shown while the ledger stands as it was read; after a
// row is added or deleted, the next page is again the rows that many rows into the register as it
// stands now. Going back to a newer page after the register showed again starts that page from the
// rows before it, not from a balance it never read.
TEST_P(TransactionViewController2Test, APageAfterAChangeIsTheRegisterAsItStandsNow) {
    const int P = TransactionViewController2::pageSize();
    auto a = account("Checking", 0, "2000-01-01");
    manyExpenses(a->key, 3 * P + 10, "2026-12-10");
    const auto keysOf = [](const std::vector<AccountTrans>& rows) {
        std::string keys;
        for (const AccountTrans& r : rows) keys += (keys.empty() ? "" : ",") + std::to_string(r.key);
        return keys;
    };
    const auto expectedKeys = [&](int page) {
        return text(
            fnd::sql("SELECT group_concat(key) FROM (SELECT key FROM AccountTrans WHERE accountKey = %d "
                     "ORDER BY transDate DESC, timeStamp DESC, key DESC LIMIT %d OFFSET %d);",
                     a->key, P, page * P));
    };
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"a newer row added", [&] { row(a->key, 1, 0, 3, "2026-12-12"); }},
        {"a shown row deleted",
         [&] {
             exec(
                 fnd::sql("DELETE FROM AccountTrans WHERE key = (SELECT key FROM AccountTrans WHERE accountKey = %d "
                          "ORDER BY transDate DESC, timeStamp DESC, key DESC LIMIT 1 OFFSET %d);",
                          a->key, P + 1));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto reg = open(a);
        const double opening = reg->items().front().newBalance;
        older(*reg);
        ASSERT_EQ(keysOf(reg->items()), expectedKeys(1));
        c.change();
        AccountBalanceCache::invalidateAccount(a->key);
        older(*reg);
        ASSERT_EQ(reg->pageIndex(), 2);
        EXPECT_EQ(keysOf(reg->items()), expectedKeys(2));
        // Walked from the balance the first page showed, over the rows before the page as they are now.
        EXPECT_DOUBLE_EQ(reg->items().front().newBalance,
                         opening + fnd::numberFromText(text(fnd::sql(
                                       "SELECT total(transAmount) FROM (SELECT transAmount FROM AccountTrans WHERE "
                                       "accountKey = %d ORDER BY transDate DESC, timeStamp DESC, key DESC LIMIT %d);",
                                       a->key, 2 * P))));
    }

    // Shown again with its balance unchanged, the register stays on its page; the newer page then
    // starts from the rows before it.
    auto reg = open(a);
    older(*reg);
    older(*reg);
    nav->pushViewController(ScreenCatalogue::open("AccountForecastVC"), false);
    nav->popViewController(false);
    ASSERT_EQ(reg->pageIndex(), 2);
    ASSERT_TRUE(d.tap(*reg->titleView()->prevButton()));
    EXPECT_EQ(keysOf(reg->items()), expectedKeys(1));
    EXPECT_DOUBLE_EQ(reg->items().front().newBalance, expectedStart(a->key, P));
}

TEST_F(TransactionViewController2OnPhoneTest, FutureRowsFollowTheListViewSetting) {
    auto a = account("Checking", 0, "2026-12-01");
    income(a->key, "Today", 10, "2026-12-13");
    income(a->key, "Next week", 5, "2026-12-20");
    struct Case {
        const char* future5;
        std::size_t rows;
        double newest;
    };
    for (const Case& c : {Case{"Y", 2, 15}, Case{"N", 1, 10}}) {
        SCOPED_TRACE(c.future5);
        exec(fnd::sql("UPDATE Settings SET future5 = %@;", c.future5));
        auto reg = open(a);
        ASSERT_EQ(reg->items().size(), c.rows);
        EXPECT_DOUBLE_EQ(reg->items().front().newBalance, c.newest);
    }
}

// A listed row dated after today is drawn grey unless the settings include future entries, and each
// row shows the captions of its entry.
TEST_F(TransactionViewController2OnPhoneTest, FutureRowsAreGreyUnlessFutureEntriesAreIncluded) {
    auto a = account("Checking", 0, "2026-12-01");
    income(a->key, "Today", 10, "2026-12-13");
    income(a->key, "Next week", 5, "2026-12-20");
    exec("UPDATE Settings SET future5 = 'Y';");
    for (const char* included : {"N", "Y"}) {
        SCOPED_TRACE(included);
        exec(fnd::sql("UPDATE Settings SET includeFutureTrans = %@;", included));
        auto reg = open(a);
        ASSERT_EQ(reg->items().size(), 2u);
        auto next = std::dynamic_pointer_cast<TransCell>(reg->tableView()->cellForRow({0, 0}));
        auto today = std::dynamic_pointer_cast<TransCell>(reg->tableView()->cellForRow({0, 1}));
        ASSERT_TRUE(next && today);
        EXPECT_EQ(next->label1()->text(), "Next week");
        EXPECT_EQ(today->label1()->text(), "Today");
        const bool grey = std::string(included) == "N";
        EXPECT_EQ(next->label1()->textColor(), grey ? ui::Color::lightGray() : ui::Color::black());
        EXPECT_EQ(today->label1()->textColor(), ui::Color::black());
    }
}

// Captions and check marks are read with the page; a row drawn after the ledger changed shows the
// ledger as it stands then, and so does the next page.
TEST_P(TransactionViewController2Test, ARowDrawnAfterAChangeShowsTheNewCaptionAndCheckMark) {
    const int P = TransactionViewController2::pageSize();
    auto a = account("Checking", 0, "2000-01-01");
    expense(a->key, 5, "2026-12-12", "Groceries", "weekly");
    manyExpenses(a->key, P, "2026-12-11");
    expense(a->key, 7, "2026-01-01", "Groceries");  // the last row of the second page
    auto reg = open(a);
    const auto newest = [&] { return std::dynamic_pointer_cast<TransCell>(reg->tableView()->cellForRow({0, 0})); };
    ASSERT_TRUE(newest());
    EXPECT_EQ(newest()->label1()->text(), "Groceries");
    EXPECT_FALSE(newest()->checked);

    exec("UPDATE SubCategory SET name = 'Food & Drink' WHERE name = 'Groceries';");
    ASSERT_TRUE(d.tap(*newest()->checkedButton()));
    reg->tableView()->reloadData();
    d.layout();
    ASSERT_TRUE(newest());
    EXPECT_EQ(newest()->label1()->text(), "Food & Drink");
    EXPECT_TRUE(newest()->checked);

    older(*reg);
    ASSERT_EQ(reg->items().size(), 2u);
    auto last = std::dynamic_pointer_cast<TransCell>(reg->tableView()->cellForRow({0, 1}));
    ASSERT_TRUE(last);
    EXPECT_EQ(last->label1()->text(), "Food & Drink");
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, TransactionViewController2Test, testenv::everyDeviceKind(),
                         testenv::deviceKindName);

}  // namespace
