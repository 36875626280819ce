/*
 * Holds one SQLite transaction open over many writes and settles the shared state once when it is
 * over. The flag, the kept facts and the stale set are file-wide, so one batch is open at a time
 * and clearWhenDone needs no batch object. The destructor, commit and restart run their SQL first
 * and then go through end, which resets that state. A batch that was not committed is rolled back
 * by its destructor.
 */
#include "Classes/ledger/sync/WriteBatch.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/StaleData.h"

namespace {

bool batchOpen = false;

std::optional<int> keptInAGroup, keptOwnDeviceKey;

StaleData& pendingStale() {
    static StaleData stale;
    return stale;
}

void addKeys(std::vector<int>& into, const std::vector<int>& keys) {
    for (int key : keys)
        if (std::find(into.begin(), into.end(), key) == into.end()) into.push_back(key);
}

}  // namespace

WriteBatch::WriteBatch(Durability durability) {
    // A batch made inside another keeps open_ false, so its commit answers false and its
    // destructor leaves the outer transaction alone.
    if (batchOpen) return;
    // The setting can change only between transactions.
    if (durability == Durability::WithTheNextSync) {
        syncBefore_ = Utilities::getSingleValueFromSql("PRAGMA synchronous;", "Couldn't read the synchronous setting");
        // If the setting could not be changed, the emptied text tells syncAsBefore that there is
        // nothing to set back.
        if (!syncBefore_.empty() && !Utilities::runSql("PRAGMA synchronous = NORMAL;", "Couldn't defer the sync"))
            syncBefore_.clear();
    }
    open_ = Utilities::runSql("BEGIN TRANSACTION;", "Couldn't begin transaction");
    batchOpen = open_;
    if (!open_) syncAsBefore();
}

WriteBatch::~WriteBatch() {
    if (!open_) return;
    Utilities::runSql("ROLLBACK TRANSACTION;", "Couldn't roll back transaction");
    end();
}

bool WriteBatch::commit() {
    if (!open_) return false;
    const bool committed = Utilities::runSql("COMMIT TRANSACTION;", "Couldn't commit transaction");
    // open_ stays true after a failed commit, so the destructor still rolls the transaction back.
    if (!committed) return false;
    end();
    return true;
}

bool WriteBatch::restart() {
    if (!open_ || !Utilities::runSql("ROLLBACK TRANSACTION;", "Couldn't roll back transaction")) return false;
    end();
    open_ = Utilities::runSql("BEGIN TRANSACTION;", "Couldn't begin transaction");
    batchOpen = open_;
    return open_;
}

void WriteBatch::syncAsBefore() {
    if (syncBefore_.empty()) return;
    Utilities::runSql("PRAGMA synchronous = " + std::to_string(std::atoi(syncBefore_.c_str())) + ";",
                      "Couldn't set the synchronous setting back");
    syncBefore_.clear();
}

void WriteBatch::end() {
    open_ = false;
    batchOpen = false;
    syncAsBefore();
    keptInAGroup.reset();
    keptOwnDeviceKey.reset();
    // The set is swapped for an empty one before clearing, so the next batch starts with nothing
    // pending.
    const StaleData stale = std::exchange(pendingStale(), StaleData{});
    stale.clear();
}

bool WriteBatch::isOpen() { return batchOpen; }

std::optional<int>& WriteBatch::keptFact(Fact fact) { return fact == Fact::InAGroup ? keptInAGroup : keptOwnDeviceKey; }

void WriteBatch::clearWhenDone(const StaleData& stale) {
    StaleData& pending = pendingStale();
    addKeys(pending.accounts, stale.accounts);
    addKeys(pending.subCategories, stale.subCategories);
    pending.allAccounts |= stale.allAccounts;
    pending.allBudgets |= stale.allBudgets;
    pending.budgetRanges |= stale.budgetRanges;
    pending.expenseTotals |= stale.expenseTotals;
    pending.incomeTotals |= stale.incomeTotals;
    pending.billReminders |= stale.billReminders;
}
