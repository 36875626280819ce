/*
 * Plays two devices of one group in a single process and checks that operations recorded on one
 * give the same money rows on the other. The driver becomes device A, runs the steps, turns the
 * SyncUpdate rows into batch entries, then becomes device B and applies them step by step. Rows
 * are compared by the device and key they came from, not by local keys. Around each step the
 * cached balances and budgets are read, dropped and read again, so a stale cache shows. Device
 * identity, caches and hooks are process-wide and have to be reset between uses.
 */
#include "SyncTestSupport.h"

#include <algorithm>
#include <map>

#include "Classes/ledger/core/AccountBalanceCache.h"
#include "Classes/ledger/core/BudgetAmountCache.h"
#include "Classes/ledger/core/BudgetCalc.h"
#include "Classes/ledger/core/DeviceIdentity.h"
#include "Classes/ledger/core/HomeViewCache.h"
#include "Classes/ledger/core/LedgerHooks.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/PropertyList.h"
#include "Platform/foundation/RunLoop.h"

namespace synctest {

namespace {

// The process-wide figures of another ledger (an earlier test, another device) must not show.
void forgetCachedFigures() {
    AccountBalanceCache::invalidateAllAccounts();
    BudgetAmountCache::invalidateAll();
    BudgetCalc::clearCache();
    HomeViewCache::clearAll();
}

}  // namespace

void SyncTest::SetUp() {
    DeviceIdentity::forgetDeviceIDForTests();
    testenv::DbTest::SetUp();
    forgetCachedFigures();
}

// The order matters: the documents are cleared before Device.uuid is written, or the new identity
// would go with them, and the remembered identity is dropped only once the file is there to be
// read again. A failed ASSERT returns from here before joinGroup, but does not by itself stop the
// caller.
void SyncTest::becomeDevice(const std::string& deviceId) {
    fnd::RunLoop::main().reset();
    clearDocuments();
    fnd::Value file;
    file["uuid"] = deviceId;
    ASSERT_TRUE(fnd::PropertyList::write(fnd::Files::documentsPath("Device.uuid"), file));
    DeviceIdentity::forgetDeviceIDForTests();
    ASSERT_NE(Utilities::theDateBase(), nullptr);
    fnd::RunLoop::main().advance(1.0);
    ASSERT_EQ(DbSync::getDeviceID(), deviceId);
    forgetCachedFigures();
    joinGroup();
}

// Each step's effect on A is kept as a pair: the money rows after it and the outbox size after it.
// The sizes later cut A's upload into one batch per step, so a step may add operations but must
// not remove earlier ones, and outbox() has to count the same rows that uploaded() reads. An empty
// prepareB is skipped.
void SyncTest::expectReceivedAlike(const std::vector<std::function<void()>>& stepsOnA,
                                   const std::function<void()>& prepareB) {
    becomeDevice(kDeviceA);
    std::vector<std::vector<std::string>> rowsAfter;
    std::vector<std::size_t> operationsAfter;
    for (const auto& step : stepsOnA) {
        // Checking before the step also leaves the caches filled. A step that changes money
        // without invalidating them then leaves an old figure behind, which the check after the
        // step catches; with empty caches it would go unnoticed.
        expectBalancesAgreeWithRecomputation();
        expectBudgetsAgreeWithRecomputation();
        step();
        expectBalancesAgreeWithRecomputation();
        expectBudgetsAgreeWithRecomputation();
        rowsAfter.push_back(moneyRowsFrom(kDeviceA));
        operationsAfter.push_back(outbox().size());
    }
    // Taken while the process is still device A, since becoming B clears the documents.
    const fnd::ValueList fromA = uploaded(1);

    becomeDevice(kDeviceB);
    if (prepareB) prepareB();
    std::size_t applied = 0;
    for (std::size_t i = 0; i < stepsOnA.size(); ++i) {
        SCOPED_TRACE(fnd::format("step %d", static_cast<int>(i + 1)));
        expectBalancesAgreeWithRecomputation();
        expectBudgetsAgreeWithRecomputation();
        // Applies only what this step added. With sizes 2 and 5 after A's two steps, the first
        // batch is entries 0 and 1, the second entries 2 to 4; a step that recorded nothing gives
        // an empty batch.
        DbSync::applyDownloadedBatch(fnd::ValueList(fromA.begin() + static_cast<long>(applied),
                                                    fromA.begin() + static_cast<long>(operationsAfter[i])));
        applied = operationsAfter[i];
        expectBalancesAgreeWithRecomputation();
        expectBudgetsAgreeWithRecomputation();
        // Asks for A's rows although the process is now B, so rows that prepareB made as B's own
        // do not disturb the comparison.
        EXPECT_EQ(moneyRowsFrom(kDeviceA), rowsAfter[i]);
    }
}

// Both hooks capture this, so the object must stay where it was built for as long as they are
// installed.
RecordedHooks::RecordedHooks() {
    LedgerHooks::Hooks hooks;
    hooks.setBadgeNumber = [this](int number) { badges.push_back(number); };
    hooks.refreshHomeSection = [this](int section) { sections.push_back(section); };
    LedgerHooks::install(std::move(hooks));
}

// The body runs before the members are destroyed, so the hooks are gone before the vectors they
// write to.
RecordedHooks::~RecordedHooks() { LedgerHooks::reset(); }

// Numbers the payloads in key order, counting up from firstSeq: three rows from 1 become entries
// 1, 2 and 3. An empty table gives an empty batch.
fnd::ValueList uploaded(int firstSeq) {
    fnd::ValueList batch;
    for (const auto& payload : column("SELECT payload FROM SyncUpdate ORDER BY key;"))
        batch.push_back(entry(firstSeq++, payload));
    return batch;
}

namespace {

// "<device identifier>/<origin key>" of the row of `table` whose key is `key` (an SQL expression
// over the outer row, alias t), "-" when there is none.
std::string origin(const char* table, const std::string& key) {
    // Local keys may differ between devices, so a row is named by where it was made: key 7 from
    // device A reads "A/7", or "/7" when DeviceInfo has no such device. The key expression is
    // inserted as it stands and must carry the alias t, because a bare "key" would mean the inner
    // row o and match any row.
    return fnd::format(
        "ifnull((SELECT ifnull((SELECT deviceId FROM DeviceInfo WHERE key = o.deviceIdKey), '') || '/' || "
        "o.deviceKey FROM %@ o WHERE o.key = %@), '-')",
        table, key);
}

// In SQL one NULL operand makes the whole concatenation NULL, so columns that may be NULL have to
// come wrapped in quote() or origin(), which turn it into text.
std::string joined(std::initializer_list<std::string> columns) {
    std::string sql;
    for (const auto& c : columns) sql += (sql.empty() ? "" : " || '|' || ") + c;
    return sql;
}

}  // namespace

std::vector<std::string> moneyRowsFrom(const std::string& deviceId) {
    // For a device not in DeviceInfo the subquery is NULL, the comparison is never true and no
    // rows are returned.
    const std::string fromDevice =
        fnd::format("t.deviceIdKey = (SELECT key FROM DeviceInfo WHERE deviceId = %@)", fnd::sqlQuote(deviceId));
    // Account transactions are chosen by the device of their account, and budget rows below by
    // that of their subcategory, not by a device of their own.
    const std::string accountFromDevice = fnd::format(
        "(SELECT deviceIdKey FROM Account WHERE key = t.accountKey) = (SELECT key FROM DeviceInfo WHERE deviceId = %@)",
        fnd::sqlQuote(deviceId));
    const std::string subCategoryFromDevice = fnd::format(
        "(SELECT deviceIdKey FROM SubCategory WHERE key = t.subCatKey) = (SELECT key FROM DeviceInfo WHERE deviceId = "
        "%@)",
        fnd::sqlQuote(deviceId));
    // Some keys change their table with the row's type. A bill of type 0 points to a payee and an
    // expense, other bills to an account and a transfer. An account transaction points to an
    // expense for type 1, an income for 2, a transfer for 3 and 4, and otherwise an account; its
    // timeStamp is compared only for type 0. An expense's masterKey of -1 is kept as such, so it
    // stays distinct from "-", a key whose row is absent.
    const std::string rows[] = {
        fnd::format("SELECT 'Account ' || %@ FROM Account t WHERE %@;",
                    joined({origin("Account", "t.key"), "quote(name)", "quote(accountType)", "quote(balance)",
                            "quote(balanceDate)", "quote(includeAccount)", "quote(currency)", "quote(icon)"}),
                    fromDevice),
        fnd::format("SELECT 'Income ' || %@ FROM Income t WHERE %@;",
                    joined({origin("Income", "t.key"), "quote(name)", "quote(date)", "quote(amount)", "quote(notes)",
                            "quote(masterKey)", origin("Account", "t.addIncomeTo"), "quote(currency)",
                            "quote(currencyAmount)", "quote(timeStamp)", origin("RecurringIncome", "t.recurringKey")}),
                    fromDevice),
        fnd::format(
            "SELECT 'Transfer ' || %@ FROM Transfer t WHERE %@;",
            joined({origin("Transfer", "t.key"), "quote(transferDate)", origin("Account", "t.fromAccount"),
                    origin("Account", "t.toAccount"), "quote(amount)", "quote(notes)", origin("Bill", "t.billKey"),
                    "quote(currency)", "quote(currencyAmount)", origin("RecurringTransfer", "t.recurringKey")}),
            fromDevice),
        fnd::format(
            "SELECT 'Bill ' || %@ FROM Bill t WHERE %@;",
            joined({origin("Bill", "t.key"),
                    "CASE WHEN billType = 0 THEN " + origin("Payee", "t.payeeKey") + " ELSE " +
                        origin("Account", "t.payeeKey") + " END",
                    "quote(amount)", "quote(dueDate)", "quote(paid)",
                    "CASE WHEN billType = 0 THEN " + origin("Expense", "t.expenseKey") + " ELSE " +
                        origin("Transfer", "t.expenseKey") + " END",
                    "quote(timeStamp)", "quote(billType)", "quote(currency)", "quote(currencyAmount)",
                    origin("RecurringBill", "t.recurringKey"), origin("Category", "t.catKey"),
                    origin("SubCategory", "t.subCatKey"), origin("Account", "t.fromAccountKey"), "quote(notes)"}),
            fromDevice),
        fnd::format("SELECT 'Expense ' || %@ FROM Expense t WHERE %@;",
                    joined({origin("Expense", "t.key"), "quote(date)", origin("Category", "t.catKey"),
                            origin("SubCategory", "t.subCatKey"), "quote(amount)", "quote(periods)", "quote(notes)",
                            "quote(isDetailEntry)",
                            "CASE WHEN masterKey = -1 THEN '-1' ELSE " + origin("Expense", "t.masterKey") + " END",
                            origin("Account", "t.payFrom"), origin("Payee", "t.payeeKey"), origin("Bill", "t.billKey"),
                            "quote(timeStamp)", "quote(currency)", "quote(currencyAmount)",
                            origin("RecurringExpense", "t.recurringKey"), "quote(isCategorySplit)"}),
                    fromDevice),
        fnd::format("SELECT 'BudgetSettings ' || %@ FROM BudgetSettings t WHERE %@;",
                    joined({origin("SubCategory", "t.subCatKey"), "quote(budgetType)", "quote(cycle)",
                            "quote(startDate)", "quote(endDate)", "quote(amount)", "quote(rolloverOnOff)",
                            "quote(rolloverBalance)", "quote(modulus)", "quote(scheduleStart)"}),
                    subCategoryFromDevice),
        fnd::format("SELECT 'BudgetHistory ' || %@ FROM BudgetHistory t WHERE %@;",
                    joined({origin("SubCategory", "t.subCatKey"), "quote(budgetType)", "quote(startDate)",
                            "quote(endDate)", "quote(amount)", "quote(rolloverBalance)", "quote(rolloverOnOff)"}),
                    subCategoryFromDevice),
        fnd::format("SELECT 'AccountTrans ' || %@ FROM AccountTrans t WHERE %@;",
                    joined({origin("Account", "t.accountKey"), "quote(transType)",
                            "CASE transType WHEN 1 THEN " + origin("Expense", "t.transKey") + " WHEN 2 THEN " +
                                origin("Income", "t.transKey") + " WHEN 3 THEN " + origin("Transfer", "t.transKey") +
                                " WHEN 4 THEN " + origin("Transfer", "t.transKey") + " ELSE " +
                                origin("Account", "t.transKey") + " END",
                            "quote(transAmount)", "quote(transDate)", "quote(checked)",
                            "CASE WHEN transType = 0 THEN quote(timeStamp) ELSE '' END"}),
                    accountFromDevice),
    };
    std::vector<std::string> all;
    for (const auto& sql : rows) {
        auto part = column(sql);
        all.insert(all.end(), part.begin(), part.end());
    }
    // The queries set no order, so the rows are sorted to compare equal whatever order each ledger
    // returns them in. Duplicates stay, so a change applied twice shows.
    std::sort(all.begin(), all.end());
    return all;
}

namespace {

std::map<int, std::vector<double>> balanceFigures() {
    std::map<int, std::vector<double>> figures;
    for (const auto& text : column("SELECT key FROM Account ORDER BY key;")) {
        const int key = std::atoi(text.c_str());
        figures[key] = {AccountBalanceCache::getOpeningBalance(key),
                        AccountBalanceCache::getCurrentBalance(key),
                        AccountBalanceCache::getCurrentBalanceExcludingFutureTrans(key),
                        AccountBalanceCache::getFutureBalance(key),
                        AccountBalanceCache::getReconciledBalance(key),
                        AccountBalanceCache::getFundsIn(key),
                        AccountBalanceCache::getFundsOut(key),
                        AccountBalanceCache::getRecoFundsIn(key),
                        AccountBalanceCache::getRecoFundsOut(key)};
    }
    return figures;
}

}  // namespace

namespace {

// The budget figures of every subcategory and category for the current cycle, and budget and
// rollover totals of a range around the tests' dates, as the caches answer them.
std::vector<std::string> budgetFigures() {
    const std::string from = "2026-01-01", to = "2027-12-31", month = "2026-12-01";
    std::vector<std::string> figures;
    // Six decimals hide rounding noise in the last digits of a double, and the label tells which
    // figure differs when a comparison fails.
    auto add = [&](const std::string& what, double value) { figures.push_back(what + fnd::format(" %.6f", value)); };
    for (const auto& text : column("SELECT key FROM SubCategory ORDER BY key;")) {
        const int key = std::atoi(text.c_str());
        const SubCategoryBudget b = BudgetAmountCache::fetchSubCategoryBudget(key);
        // The cycle's start date is part of the label, so a cached budget from the wrong cycle
        // fails even when its amounts happen to agree.
        const std::string name = "subcategory " + text + " " + b.startDate;
        add(name + " budget", b.budgetAmount);
        add(name + " cycle", b.budgetCycle);
        add(name + " spent", b.expenseAmount);
        add(name + " rollover", b.rolloverBalance);
        add(name + " available", b.availableAmount);
        add(name + " range", BudgetCalc::getBudget(key, from, to));
        add(name + " rollover from", BudgetCalc::getRollover(key, month));
    }
    for (const auto& text : column("SELECT key FROM Category ORDER BY key;")) {
        const CategoryBudget b = BudgetAmountCache::fetchCategoryBudget(std::atoi(text.c_str()));
        add("category " + text + " budget", b.budgetAmount);
        add("category " + text + " spent", b.expenseAmount);
        add("category " + text + " available", b.availableAmount);
    }
    add("total range", BudgetCalc::getTotalBudgetFrom(from, to));
    add("total rollover", BudgetCalc::getTotalRolloverFrom(month));
    return figures;
}

}  // namespace

// The figures come from both caches, so both are dropped before the second reading; clearing one
// alone could compare an old value with itself. The second reading fills them again for the next
// step.
void expectBudgetsAgreeWithRecomputation() {
    const auto cached = budgetFigures();
    BudgetAmountCache::invalidateAll();
    BudgetCalc::clearCache();
    EXPECT_EQ(cached, budgetFigures()) << "a cached budget figure is stale";
}

void expectBalancesAgreeWithRecomputation() {
    const auto cached = balanceFigures();
    // Has to be read before the invalidation, like the figures above it, or it would be compared
    // with a fresh total instead of the cached one.
    const double cachedTotal = AccountBalanceCache::getAccountTotal();
    AccountBalanceCache::invalidateAllAccounts();
    EXPECT_EQ(cached, balanceFigures()) << "a cached balance is stale";

    // Allows a difference of a few units in the last place, while the figures per account above
    // must match exactly.
    EXPECT_DOUBLE_EQ(cachedTotal, AccountBalanceCache::getAccountTotal()) << "the cached total is stale";
}

}  // namespace synctest
