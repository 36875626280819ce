/*
 * Writes budget rows straight into the ledger's tables, turning number texts into numbers and
 * dates into SQL date() expressions on the way. Each public method runs its statements in a
 * WriteTransaction, commits, then clears the calculated budgets and returns what the commit
 * answered. The rollover recalculation works on the closed periods already in BudgetHistory and
 * passes its last result to BudgetSettings with a plain UPDATE. The periods and the setting must
 * therefore be written before it runs, or there is nothing for it to change.
 */
#include "Classes/sync/BudgetConversionWrites.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "Classes/core/BVAppSettings.h"
#include "Classes/core/BudgetAmountCache.h"
#include "Classes/core/BudgetCalc.h"
#include "Classes/core/Utilities.h"
#include "Classes/sync/DbSync.h"
#include "Classes/sync/SubCategorySync.h"
#include "Classes/sync/WriteTransaction.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"

namespace {

// A number text as the number it writes; anything that is not a finite number is 0.
double number(const std::string& text) {
    // strtod reads the longest leading number and ignores the rest, so "" gives 0 and "12.50 x"
    // gives 12.5. A text too large for a double comes back infinite, and "nan" is not finite
    // either; both become 0 and never reach a statement.
    const double value = std::strtod(text.c_str(), nullptr);
    return std::isfinite(value) ? value : 0.0;
}

// The quoted modifier list of the cycle's period, for date(<start>, <offsets>, '-1 day').
fnd::SqlFragment periodOffset(int cycle, int modulus) {
    const auto& offsets = Utilities::getBudgetOffsets();
    // The modulus shifts the index within the offset list: cycle 3 with modulus 1 reads entry 4. A
    // negative sum is raised to 0 before the cast, which would otherwise turn it into a huge
    // index, and an index past the end falls back to the first entry.
    const std::size_t index = static_cast<std::size_t>(std::max(0, cycle + modulus));
    return fnd::SqlFragment("'" + (index < offsets.size() ? offsets[index] : offsets.front()) + "'");
}

// The quotes belong to the fragment, since a fragment goes into the statement as it stands.
fnd::SqlFragment flag(bool on) { return fnd::SqlFragment(on ? "'Y'" : "'N'"); }

}  // namespace

bool BudgetConversionWrites::setBudget2(int catKey, int subCatKey, int expenseType, const std::string& amount,
                                        int budgetCycle, const std::string& startDate, bool rolloverOnOff,
                                        const std::string& rolloverBalance, const std::string& budgetType, int modulus,
                                        bool needTrans, bool cleanHistory) {
    std::string start = startDate;
    // Without a usable start, the period begins today in local time; date('') would be NULL and
    // leave the row with neither start nor end.
    if (start.empty() || start.front() == '-')
        start = Utilities::getSingleValueFromSql("SELECT date('now', 'localtime');", "Couldn't get date now");
    const double value = number(amount);
    const double rollover = number(rolloverBalance);
    // The end date is the start moved on by this offset, less one day. With an offset of '+7
    // days', a start of 2024-03-01 moves to 2024-03-08 and the period ends on 2024-03-07.
    const fnd::SqlFragment offset = periodOffset(budgetCycle, modulus);

    WriteTransaction tx(needTrans);
    if (expenseType != -1)
        tx.exec(fnd::sql("UPDATE SubCategory SET amount = %f, forPeriod = %d, expenseType = %d WHERE key=%d;", value, 1,
                         expenseType, subCatKey),
                "Couldn't update budget");
    const long long key =
        tx.queryInt(fnd::sql("SELECT key FROM BudgetSettings WHERE budgetType=%@ and catKey=%d and subCatKey=%d;",
                             budgetType, catKey, subCatKey),
                    "Couldn't get budgetdsettings record");
    // Key 0 means that no setting exists yet for this type, category and subcategory, so one is
    // inserted; otherwise the row found is updated in place.
    if (key == 0) {
        // A new setting takes its device keys from the subcategory it belongs to. The update
        // branch leaves these two columns alone.
        const int deviceIdKey = DbSync::getDeviceIdKey(SubCategorySync::getDeviceIdForSubCategoryWithKey(subCatKey));
        const int deviceKey = SubCategorySync::getDeviceKeyForSubCategoryWithKey(subCatKey);
        tx.exec(fnd::sql("INSERT INTO BudgetSettings (budgetType, catKey, subCatKey, cycle, startDate, endDate, "
                         "amount, rolloverOnOff, rolloverBalance, modulus, deviceIdKey, deviceKey) VALUES (%@, %d, "
                         "%d, %d, date(%@), date(%@, %@, '-1 day'), %f, %@, %f, %d, %d, %d);",
                         budgetType, catKey, subCatKey, budgetCycle, start, start, offset, value, flag(rolloverOnOff),
                         rollover, modulus, deviceIdKey, deviceKey),
                "Couldn't set budget");
    } else {
        // The old cycle and start have to be read before the UPDATE below overwrites them, as the
        // comparison decides whether the overrides in BudgetFuture still fit the periods.
        if (cleanHistory) {
            const auto oldCycle = tx.queryText(fnd::sql("SELECT cycle FROM BudgetSettings WHERE key=%d;", key),
                                               "Couldn't get old budget cycle");
            const auto oldStart = tx.queryText(fnd::sql("SELECT startDate FROM BudgetSettings WHERE key=%d;", key),
                                               "Couldn't get old start date");
            if (oldCycle.value_or("") != std::to_string(budgetCycle) || oldStart.value_or("") != start)
                tx.exec(fnd::sql("DELETE FROM BudgetFuture WHERE catKey=%d and subCatKey=%d;", catKey, subCatKey),
                        "Couldn't delete budget futures");
        }
        tx.exec(fnd::sql("UPDATE BudgetSettings SET cycle=%d, startDate=date(%@), endDate=date(%@, %@, '-1 day'), "
                         "amount=%f, rolloverOnOff=%@, rolloverBalance=%f, modulus=%d WHERE key = %d;",
                         budgetCycle, start, start, offset, value, flag(rolloverOnOff), rollover, modulus, key),
                "Couldn't set budget");
    }
    const bool written = tx.commit();
    // Cleared only after the writes, so that an amount cached earlier is not served for the new
    // setting; this happens even when the commit fails.
    BudgetAmountCache::invalidateSubCategory(subCatKey, catKey);
    BudgetCalc::clearCache();
    return written;
}

bool BudgetConversionWrites::addBudgetHistory(int catKey, int subCatKey, const std::string& budgetType,
                                              const std::string& amount, const std::string& startDate,
                                              const std::string& endDate, const std::string& rolloverBalance,
                                              bool rolloverOnOff) {
    WriteTransaction tx(false);
    // A period counts as recorded only when type, category, subcategory and both dates match. The
    // dates pass through date() here and in the INSERT, so both sides compare in the same form.
    const long long key = tx.queryInt(
        fnd::sql("SELECT key from BudgetHistory WHERE budgetType = %@ and catKey = %d and subCatKey = %d and "
                 "startDate = date(%@) and endDate = date(%@);",
                 budgetType, catKey, subCatKey, startDate, endDate),
        "Couldn't get budgetHistoryKey");
    if (key == 0)
        tx.exec(fnd::sql("INSERT INTO BudgetHistory (budgetType, catKey, subCatKey, startDate, endDate, amount, "
                         "rolloverBalance, rolloverOnOff) VALUES (%@, %d, %d, date(%@), date(%@), %f, %f, %@);",
                         budgetType, catKey, subCatKey, startDate, endDate, number(amount), number(rolloverBalance),
                         flag(rolloverOnOff)),
                "Couldn't set budget");
    const bool written = tx.commit();
    BudgetCalc::clearCache2();
    return written;
}

// Each period that rolls over hands amount + rollover - spent to the next one. With 100 budgeted,
// 20 carried in and 90 spent, the next period gets 30; if that one also has 100 and spends 150,
// -20 goes on to BudgetSettings.
bool BudgetConversionWrites::adjustBudgetHistory(int subCatKey, const std::string& expDate) {
    struct Period {
        int key;
        std::string start, end;
        double amount, rollover;
        bool rollsOver;
    };
    // The periods are collected first and the statement leaves its scope before any write, because
    // updating BudgetHistory while a SELECT still steps through it could affect the rows it
    // returns.
    std::vector<Period> periods;
    {
        fnd::SqlStatement stmt(Utilities::theDateBase(),
                               fnd::sql("SELECT key, startDate, endDate, amount, rolloverBalance, rolloverOnOff FROM "
                                        "BudgetHistory WHERE subCatKey = %d and endDate >= date(%@) ORDER BY endDate;",
                                        subCatKey, expDate));
        while (stmt.step())
            periods.push_back({stmt.columnInt(0), stmt.columnText(1), stmt.columnText(2), stmt.columnDouble(3),
                               stmt.columnDouble(4), stmt.columnText(5).starts_with("Y")});
    }
    WriteTransaction tx(false);
    std::string carried = "0.00";
    bool previousRollsOver = false;
    for (auto& period : periods) {
        // The first period keeps its stored rollover, as does one that follows a period without
        // rollover; a carried value left from further back is not used.
        if (previousRollsOver) {
            tx.exec(
                fnd::sql("UPDATE BudgetHistory SET rolloverBalance = %f WHERE key = %d;", number(carried), period.key),
                "Couldn't update BudgetHistory");
            // The copy in memory must follow the row, since this period's own remainder is
            // calculated from it below.
            period.rollover = number(carried);
        }
        previousRollsOver = period.rollsOver;
        if (!period.rollsOver) continue;
        // Both ends of the period are included. With no matching expenses the sum is NULL, which
        // ends up as 0 spent.
        const std::string spent = tx.queryText(fnd::sql("SELECT sum(amount) FROM Expense WHERE isDetailEntry = 'Y' "
                                                        "and subCatKey = %d and date >= date(%@) and date <= date(%@);",
                                                        subCatKey, period.start, period.end),
                                               "Couldn't get expense for budget period")
                                      .value_or("");
        carried = fnd::format(BVAppSettings::getcFormat(), period.amount + period.rollover - number(spent));
    }
    // The current budget takes the carried value only if the last closed period rolls over; with
    // no periods found, nothing is written.
    if (previousRollsOver)
        tx.exec(fnd::sql("UPDATE BudgetSettings SET rolloverBalance = %f WHERE subCatKey = %d;", number(carried),
                         subCatKey),
                "Couldn't update BudgetHistory");
    const bool written = tx.commit();
    BudgetCalc::clearCache2();
    return written;
}
