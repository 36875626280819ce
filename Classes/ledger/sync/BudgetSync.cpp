/*
 * Writes budget amounts to the database and passes each change between devices. A local entry
 * gives WriteRules::localChange two callables: one does the write through an ...Internal function
 * with a sequence number of -1, the other builds the operation for the peers. A process...
 * function takes the same fields out of a received operation, turns origin pairs into local keys
 * where there is a subcategory, and calls the same ...Internal function with the received sequence
 * number. Both paths therefore share one set of SQL and one check of the amount, amountInSql.
 */
#include "Classes/ledger/sync/BudgetSync.h"

#include "Classes/ledger/core/DeviceIdentity.h"
#include "Classes/ledger/core/HomeSection.h"
#include "Classes/ledger/sync/SyncOperation.h"
#include "Classes/ledger/sync/WriteRules.h"
#include "Classes/ledger/sync/WriteTransaction.h"
#include "Platform/foundation/Log.h"

using fnd::sql;

namespace {

// Empty text counts as blank too, because find_first_not_of answers npos when there is nothing to
// find.
bool isAllBlank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

SyncOperation budgetOperation(const char* name) {
    SyncOperation op(name);
    op.setIdentifier("deviceId", DeviceIdentity::getDeviceID());
    return op;
}

// Marks the budget ranges of this one subcategory as stale; other subcategories keep theirs. Call
// it only after a successful commit.
void clearBudgetFigures(int subCatKey) {
    StaleData stale;
    stale.budgetRanges = true;
    stale.subCategories = {subCatKey};
    WriteRules::clearStale(stale);
}

}  // namespace

// ---- Shared with SubCategorySync's budget writes ----

std::optional<fnd::SqlFragment> BudgetSync::amountInSql(const std::string& amount, const std::string& message) {
    // Blank text is settled before the number check, so "" and "  " both become 0.00, while "abc"
    // goes on to be logged and refused.
    if (isAllBlank(amount)) return fnd::SqlFragment("0.00");
    if (auto number = fnd::sqlNumber(amount)) return number;
    fnd::logf("%@: the amount %@ is not a decimal number [refused].\n", message, amount);
    return std::nullopt;
}

// The names "category" and "subcategory" must stay the same as those the process... functions pass
// to p.reference, or the receiver would not find the pair.
void BudgetSync::addBudgetTarget(SyncOperation& operation, int catKey, int subCatKey) {
    WriteRules::addReference(operation, "category", ReplicatedTable::Category, catKey);
    WriteRules::addReference(operation, "subcategory", ReplicatedTable::SubCategory, subCatKey);
}

std::optional<BudgetSync::Target> BudgetSync::localBudgetTarget(const SyncPayload::Reference& category,
                                                                const SyncPayload::Reference& subcategory) {
    Target target{WriteRules::localKey(ReplicatedTable::Category, category),
                  WriteRules::localKey(ReplicatedTable::SubCategory, subcategory)};
    // Only the subcategory decides: key 0 stands for a row this device does not have. A target
    // whose catKey is 0 is still returned.
    if (target.subCatKey != 0) return target;
    fnd::Log::write("Not syncing a budget of a missing subCategory");
    return std::nullopt;
}

// ---- Local entries ----

bool BudgetSync::setBudgetFuture(int catKey, int subCatKey, int cycle, const std::string& startDate,
                                 const std::string& endDate, const std::string& amount) {
    // The write uses local keys, which mean nothing on another device, so the operation built
    // afterwards names the same rows by reference instead.
    return WriteRules::localChange(
        [&] { return setBudgetFutureInternal(catKey, subCatKey, cycle, startDate, endDate, amount, -1); },
        [&](bool) {
            SyncOperation op = budgetOperation("PerformBudgetFuture");
            addBudgetTarget(op, catKey, subCatKey);
            op.setInt("cycle", cycle).setText("startDate", startDate).setText("endDate", endDate);
            // The amount travels as it was typed, not as the checked number; the receiver's own
            // ...Internal call puts it through amountInSql again.
            op.setText("amount", amount);
            return op;
        });
}

bool BudgetSync::setOneBudget(const std::string& amount) {
    return WriteRules::localChange([&] { return setOneBudgetInternal(amount, -1); },
                                   [&](bool) {
                                       // There is no addBudgetTarget here, as the total budget
                                       // belongs to no subcategory.
                                       SyncOperation op = budgetOperation("PerformSetOneBudget");
                                       op.setText("amount", amount);
                                       return op;
                                   },
                                   {HomeSectionBudget});
}

bool BudgetSync::setBudget(int catKey, int subCatKey, int month, int year, const std::string& amount) {
    return WriteRules::localChange([&] { return setBudgetInternal(catKey, subCatKey, month, year, amount, -1); },
                                   [&](bool) {
                                       // The operation's name differs from the method's: setBudget
                                       // is sent as PerformBudgetOverride and applied by
                                       // processPerformBudgetOverride.
                                       SyncOperation op = budgetOperation("PerformBudgetOverride");
                                       addBudgetTarget(op, catKey, subCatKey);
                                       op.setInt("month", month).setInt("year", year).setText("amount", amount);
                                       return op;
                                   });
}

// ---- Apply entries ----

void BudgetSync::processPerformBudgetFuture(const ReceivedOperation& operation, int lastUpdateSeq) {
    SyncPayload p(operation, lastUpdateSeq);
    const auto category = p.reference("category");
    const auto subcategory = p.reference("subcategory");
    const int cycle = p.integer("cycle");
    const std::string startDate = p.date("startDate");
    const std::string endDate = p.date("endDate");
    // The fallback 0.00 is the same amount that amountInSql gives for blank text.
    const auto amount = p.optionalAmount("amount", {"0.00", 0});
    // All fields are read before accept() is asked, and no key is looked up and nothing written
    // until it answers true. A field added later belongs above this line.
    if (!p.accept()) return;
    const auto target = localBudgetTarget(category, subcategory);
    if (!target) return;
    setBudgetFutureInternal(target->catKey, target->subCatKey, cycle, startDate, endDate, amount.text, lastUpdateSeq);
}

void BudgetSync::processSetOneBudget(const ReceivedOperation& operation, int lastUpdateSeq) {
    SyncPayload p(operation, lastUpdateSeq);
    const auto amount = p.optionalAmount("amount", {"0.00", 0});
    if (!p.accept()) return;
    setOneBudgetInternal(amount.text, lastUpdateSeq);
}

void BudgetSync::processPerformBudgetOverride(const ReceivedOperation& operation, int lastUpdateSeq) {
    SyncPayload p(operation, lastUpdateSeq);
    const auto category = p.reference("category");
    const auto subcategory = p.reference("subcategory");
    const int month = p.integer("month");
    const int year = p.integer("year");
    const auto amount = p.optionalAmount("amount", {"0.00", 0});
    if (!p.accept()) return;
    // The operation carries origin pairs; the keys used in the SQL below are this device's own and
    // may differ from the sender's.
    const auto target = localBudgetTarget(category, subcategory);
    if (!target) return;
    setBudgetInternal(target->catKey, target->subCatKey, month, year, amount.text, lastUpdateSeq);
}

// ---- Internal ----

bool BudgetSync::setBudgetFutureInternal(int catKey, int subCatKey, int cycle, const std::string& startDate,
                                         const std::string& endDate, const std::string& amount, int lastUpdateSeq) {
    const std::string message = "Couldn't set budget future";
    const auto number = amountInSql(amount, message);
    // Amount and dates are checked before the transaction opens, so a refused value never reaches
    // the database. The dates are not looked at when the amount is already refused.
    if (!number || !WriteRules::datesAreDays(message, {startDate, endDate})) return false;
    WriteTransaction tx;
    // A period is recognised by subcategory, start and end, not by category or cycle. Setting
    // 2024-03-01 to 2024-03-31 twice finds the first row the second time and replaces its amount;
    // the stored catKey and cycle stay as they were.
    const long long key = tx.queryInt(sql("SELECT key FROM BudgetFuture WHERE subCatKey=%d and startDate=date(%@) and "
                                          "endDate=date(%@);",
                                          subCatKey, startDate, endDate),
                                      "Couldn't get budget record");
    // Key 0 means that no row matched, which relies on no stored row having the key 0.
    if (key == 0)
        tx.exec(sql("INSERT INTO BudgetFuture (key, catKey, subCatKey, cycle, startDate, endDate, amount) VALUES (%d, "
                    "%d, %d, %d, date(%@), date(%@), %@);",
                    tx.newKey("BudgetFuture"), catKey, subCatKey, cycle, startDate, endDate, *number),
                message);
    else
        tx.exec(sql("UPDATE BudgetFuture SET amount=%@ WHERE key = %d;", *number, key), message);
    // Stored in the same transaction as the budget, so the sequence number cannot be kept without
    // the change it belongs to, or the change without the number.
    tx.storeSequence(lastUpdateSeq);
    if (!tx.commit()) return false;
    // Comes after the commit, so that figures worked out anew are read from the stored amount; a
    // failed commit leaves the present ones alone.
    clearBudgetFigures(subCatKey);
    return true;
}

bool BudgetSync::setOneBudgetInternal(const std::string& amount, int lastUpdateSeq) {
    const auto number = amountInSql(amount, "Couldn't update budget");
    if (!number) return false;
    WriteTransaction tx;
    // There is no WHERE, so the statement sets the value on every row of Settings. It formats a
    // double with %f, hence the way back from the checked text to a number: blank input arrives
    // here as "0.00" and is stored as 0.
    tx.exec(sql("UPDATE Settings SET initialBudget = %f;", WriteRules::amountFromText(number->str())),
            "Couldn't update budget");
    tx.storeSequence(lastUpdateSeq);
    return tx.commit();
}

bool BudgetSync::setBudgetInternal(int catKey, int subCatKey, int month, int year, const std::string& amount,
                                   int lastUpdateSeq) {
    const auto number = amountInSql(amount, "Couldn't set budget");
    if (!number) return false;
    WriteTransaction tx;
    // Here the category is part of the match, unlike in setBudgetFutureInternal. A first "250" for
    // month 3 of 2024 inserts a row; a later "300" for the same four values only updates its
    // amount.
    const long long key =
        tx.queryInt(sql("SELECT key FROM Budget WHERE catKey=%d and subCatKey=%d and month=%d and year=%d;", catKey,
                        subCatKey, month, year),
                    "Couldn't get budget record");
    if (key == 0)
        tx.exec(sql("INSERT INTO Budget (key, catKey, subCatKey, month, year, amount) VALUES (%d, %d, %d, %d, %d, %@);",
                    tx.newKey("Budget"), catKey, subCatKey, month, year, *number),
                "Couldn't set budget");
    else
        tx.exec(sql("UPDATE Budget SET amount=%@ WHERE key = %d;", *number, key), "Couldn't set budget");
    tx.storeSequence(lastUpdateSeq);
    return tx.commit();
}
