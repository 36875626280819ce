/*
 * Writes subcategories and their budgets to the ledger, both for changes made on this device and
 * for changes received from others. The two ways meet in the Internal methods: a local entry runs
 * one with -1 as its sequence and builds the operation that describes the change, while a process
 * entry reads the payload, turns origin pairs into local keys and hands on the received sequence.
 * A budget spans its current setting in BudgetSettings, closed periods in BudgetHistory and
 * planned overrides in BudgetFuture; adjustBudgetHistory carries rollovers through the closed
 * periods into the current setting.
 */
#include "Classes/ledger/sync/SubCategorySync.h"

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/BudgetCalc.h"
#include "Classes/ledger/core/DeviceIdentity.h"
#include "Classes/ledger/core/DeviceKeys.h"
#include "Classes/ledger/core/HomeSection.h"
#include "Classes/ledger/core/LedgerDate.h"
#include "Classes/ledger/core/Money.h"
#include "Classes/ledger/sync/BudgetSync.h"
#include "Classes/ledger/sync/CategorySync.h"
#include "Classes/ledger/sync/RecordLinks.h"
#include "Classes/ledger/sync/RemovedRecords.h"
#include "Classes/ledger/sync/SyncOperation.h"
#include "Classes/ledger/sync/SyncPayload.h"
#include "Classes/ledger/sync/WriteRules.h"
#include "Classes/ledger/sync/WriteTransaction.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/Sql.h"

using fnd::sql;

// ---- Origin-pair look-ups ----

std::optional<SubCategory> SubCategorySync::getSubCategoryWithDeviceIdKey(int deviceIdKey, int deviceKey) {
    // The columns are read by position below, so the SELECT list and the reads have to change
    // together.
    const auto row =
        WriteRules::rowWithOrigin("SELECT key, name, icon, catKey FROM SubCategory", deviceIdKey, deviceKey);
    if (!row) return std::nullopt;
    SubCategory subCategory;
    subCategory.key = row->columnInt(0);
    subCategory.name = row->columnText(1);
    subCategory.icon = row->columnText(2);
    subCategory.catKey = row->columnInt(3);
    return subCategory;
}

std::string SubCategorySync::getDeviceIdForSubCategoryWithKey(int key) {
    return WriteRules::deviceIdForKey(ReplicatedTable::SubCategory, key);
}

int SubCategorySync::getDeviceKeyForSubCategoryWithKey(int key) {
    return WriteRules::deviceKeyForKey(ReplicatedTable::SubCategory, key);
}

int SubCategorySync::getSubCategoryKeyWithDeviceId(const std::string& deviceId, int deviceKey) {
    return WriteRules::localKeyWithDeviceId(ReplicatedTable::SubCategory, deviceId, deviceKey);
}

// ---- Local entries ----

namespace {

// The add and the update carry the same two texts, under the field names that their process
// entries read back.
SyncOperation withSubCategoryNameAndIcon(SyncOperation op, const std::string& subcategoryName,
                                         const std::string& iconName) {
    op.setText("subcategoryName", subcategoryName).setText("iconName", iconName);
    return op;
}

}  // namespace

// The first callback writes the row and the second describes it for the other devices. The first
// -1 leaves the row's device key to newRow; the second stands where a received change has its
// sequence.
int SubCategorySync::addSubCategory(int catKey, const std::string& subcategoryName, const std::string& iconName) {
    return WriteRules::localChange(
        [&] {
            return addSubCategoryInternal(catKey, subcategoryName, iconName, WriteRules::thisDeviceIdKey(), -1, -1);
        },
        [&](int key) {
            SyncOperation op = WriteRules::operationOnNewRow("AddSubCategory", key);
            // The category goes out as its origin pair, because catKey is a key of this ledger
            // alone. processAddSubCategory looks the pair up to find the key the category has on
            // the receiving device.
            op.setIdentifier("categoryDeviceId", CategorySync::getDeviceIdForCategoryWithKey(catKey));
            op.setInt("categoryDeviceKey", CategorySync::getDeviceKeyForCategoryWithKey(catKey));
            return withSubCategoryNameAndIcon(std::move(op), subcategoryName, iconName);
        });
}

bool SubCategorySync::updateSubCategory(const SubCategory& subCategory, const std::string& subcategoryName,
                                        const std::string& iconName) {
    return WriteRules::localChange(
        [&] { return updateSubCategoryInternal(subCategory.key, subcategoryName, iconName, -1); },
        [&](bool) {
            return withSubCategoryNameAndIcon(
                WriteRules::operationOnRow("UpdateSubCategory", ReplicatedTable::SubCategory, subCategory.key),
                subcategoryName, iconName);
        });
}

// The operation is passed as an argument, so it is built while the row still exists. The add and
// the update build theirs in a callback instead, since their row is there after the write.
bool SubCategorySync::deleteSubCategory(const SubCategory& subCategory) {
    return WriteRules::localDelete(
        WriteRules::operationOnRow("DeleteSubCategory", ReplicatedTable::SubCategory, subCategory.key),
        [&] { return deleteSubCategoryInternal(subCategory, -1); });
}

// ---- Apply entries ----

void SubCategorySync::processAddSubCategory(const ReceivedOperation& operation, int lastUpdateSeq) {
    SyncPayload p(operation, lastUpdateSeq);
    std::string deviceId = p.identifier("deviceId");
    int deviceKey = p.integer("deviceKey");
    std::string categoryDeviceId = p.identifier("categoryDeviceId");
    int categoryDeviceKey = p.integer("categoryDeviceKey");
    std::string name = p.text("subcategoryName");
    std::string icon = p.text("iconName");
    // All fields are read first and accept is asked once, so a payload it refuses leaves the
    // ledger untouched.
    if (!p.accept()) return;
    int catKey = CategorySync::getCategoryKeyWithDeviceId(categoryDeviceId, categoryDeviceKey);
    addSubCategoryInternal(catKey, name, icon, DeviceKeys::getDeviceIdKey(deviceId), deviceKey, lastUpdateSeq);
}

void SubCategorySync::processUpdateSubCategory(const ReceivedOperation& operation, int lastUpdateSeq) {
    SyncPayload p(operation, lastUpdateSeq);
    std::string deviceId = p.identifier("deviceId");
    int deviceKey = p.integer("deviceKey");
    std::string name = p.text("subcategoryName");
    std::string icon = p.text("iconName");
    if (!p.accept()) return;
    int key = getSubCategoryKeyWithDeviceId(deviceId, deviceKey);
    // The look-up answers 0 for an origin pair without a row here; the update then ends before it
    // opens a transaction.
    if (key == 0) return;
    updateSubCategoryInternal(key, name, icon, lastUpdateSeq);
}

void SubCategorySync::processDeleteSubCategory(const ReceivedOperation& operation, int lastUpdateSeq) {
    SyncPayload p(operation, lastUpdateSeq);
    std::optional<SubCategory> subCategory = p.record(&getSubCategoryWithDeviceIdKey);
    // A delete of a subcategory this ledger does not hold ends here, for instance one that was
    // removed earlier.
    if (!p.accept() || !subCategory) return;
    deleteSubCategoryInternal(*subCategory, lastUpdateSeq);
}

// ---- Internal ----

int SubCategorySync::addSubCategoryInternal(int catKey, const std::string& subcategoryName, const std::string& iconName,
                                            int deviceIdKey, int deviceKey, int lastUpdateSeq) {
    WriteTransaction tx;
    // Counted before the insert and over all categories, not just this one: with 12 subcategories
    // stored, the new row gets seqNum 12.
    long long count = tx.queryInt("SELECT count(*) FROM SubCategory;", "Couldn't count subcategories");
    const WriteTransaction::NewRow row = tx.newRow(ReplicatedTable::SubCategory, deviceKey);
    const int key =
        tx.insert(sql("INSERT INTO SubCategory(key, deviceKey, catKey, name, icon, deleteOK, seqNum, deviceIdKey) "
                      "VALUES(%@, %d, %d, %@, %@, 'Y', %d, %d);",
                      row.keySql(), row.deviceKey, catKey, subcategoryName, iconName, count, deviceIdKey),
                  "Couldn't add subcategory");
    // Marks the category as one that has subcategories; deleteSubCategoryInternal sets the flag
    // back to 'Y' when the last of them goes.
    tx.exec(sql("UPDATE Category SET deleteOK = 'N' WHERE key = %d;", catKey), "Couldn't update Category record");
    // Stored in the same transaction as the row, so that the change and its sequence are kept
    // together or not at all.
    tx.storeSequence(lastUpdateSeq);
    // A failed commit answers 0, which the look-ups also use for no row, so callers must not take
    // 0 for a key.
    return tx.commit() ? key : 0;
}

bool SubCategorySync::updateSubCategoryInternal(int key, const std::string& subcategoryName,
                                                const std::string& iconName, int lastUpdateSeq) {
    WriteTransaction tx;
    tx.exec(sql("UPDATE SubCategory SET name = %@, icon = %@ WHERE key = %d;", subcategoryName, iconName, key),
            "Couldn't update subcategory name and icon");
    tx.storeSequence(lastUpdateSeq);
    return tx.commit();
}

bool SubCategorySync::deleteSubCategoryInternal(const SubCategory& subCategory, int lastUpdateSeq) {
    WriteTransaction tx;
    const int key = subCategory.key;
    // Named by an entry, a bill or a schedule (one ordered before this delete, on another device), it stays.
    if (!RecordLinks::keepsIt(tx, ReplicatedTable::SubCategory, key)) {
        // This copies the subcategory and its budget rows, so it has to come before the statements
        // that remove them. RemovedRecords::restore works from the copy when a change ordered
        // later uses the subcategory.
        RemovedRecords::keep(tx, ReplicatedTable::SubCategory, key);
        RecordLinks::release(tx, ReplicatedTable::SubCategory, key);
        tx.exec(sql("DELETE FROM SubCategory WHERE key = %d;", key), "Couldn't delete subcategory");
        // The budget tables name the subcategory by its key. Rows left in them would belong to
        // nothing, and a later subcategory given the same key would inherit them.
        tx.exec(sql("DELETE FROM Budget WHERE subCatKey = %d;", key), "Couldn't delete Budget");
        tx.exec(sql("DELETE FROM BudgetSettings WHERE subCatKey = %d;", key), "Couldn't delete BudgetSettings");
        tx.exec(sql("DELETE FROM BudgetHistory WHERE subCatKey = %d;", key), "Couldn't delete BudgetHistory");
        tx.exec(sql("DELETE FROM BudgetFuture WHERE subCatKey = %d;", key), "Couldn't delete BudgetFuture");
    }
    // Counted after the delete, so the removed row is not among them. A subcategory that stayed
    // counts itself, the result is at least 1, and the category keeps its 'N'.
    long long siblings = tx.queryInt(sql("Select COUNT(*) from SubCategory WHERE catKey = %d;", subCategory.catKey),
                                     "Couldn't get count of subcat items");
    if (siblings == 0)
        tx.exec(sql("UPDATE Category SET deleteOK = 'Y' WHERE key = %d;", subCategory.catKey),
                "Couldn't update Category record");
    // Runs on both paths: a delete that found the subcategory in use is still a change that was
    // dealt with.
    tx.storeSequence(lastUpdateSeq);
    return tx.commit("Couldn't commit transaction");
}

// ---- Budgets ----

namespace {

constexpr int kCycles = 11;  // frequency codes 0 to 10

const char* subCategoryYesNo(bool on) { return on ? "Y" : "N"; }

// Checks the pair before a budget is written: cycle 10 with modulus 1 passes, while cycle 11,
// cycle -1 or modulus 2 is logged and refused.
bool cycleIsKnown(int budgetCycle, int modulus, const std::string& message) {
    if (budgetCycle >= 0 && budgetCycle < kCycles && (modulus == 0 || modulus == 1)) return true;
    fnd::logf("%@: cycle %d, half %d is not a budget cycle [refused].\n", message, budgetCycle, modulus);
    return false;
}

// The deviceId here is this device, the sender, and not the origin of the subcategory. The target
// goes in separately through addBudgetTarget, and the process entries read it as the references
// category and subcategory.
SyncOperation subCategoryBudgetOperation(const char* name, int catKey, int subCatKey) {
    SyncOperation op(name);
    op.setIdentifier("deviceId", DeviceIdentity::getDeviceID());
    BudgetSync::addBudgetTarget(op, catKey, subCatKey);
    return op;
}

// The narrower clearing, for changes that leave the carried rollovers as they were;
// BudgetCalc::clearCache drops the rollover totals as well.
void clearBudgetPeriods() { BudgetCalc::clearCache2(); }

// A closed period of the history, as the rollover chain walks it.
struct ClosedPeriod {
    // The texts stay as the columns hold them; adjustBudgetHistory turns the amounts into numbers
    // where it calculates. The order of the fields is that of its SELECT, which fills them by
    // position.
    int key;
    std::string startDate, endDate, amount, rolloverBalance, rolloverOnOff;
};

// A carried rollover as a statement takes it: the number's text as formatted ("250.00"), quoted,
// because the column keeps text that other devices read (a stored amount that is no number carries
// nothing).
std::string carriedInSql(const std::string& carried) { return fnd::sqlNumber(carried) ? carried : "0.00"; }

// A rollover given to a write, checked as an amount and then kept as its text.
std::optional<std::string> rolloverText(const std::string& rollover, const std::string& message) {
    const auto number = BudgetSync::amountInSql(rollover, message);
    // An amount that was refused is passed on as nullopt, and both callers then give up before
    // they open a transaction.
    if (!number) return std::nullopt;
    return number->str();
}

// The periods of the stored budget setting `key`.
BudgetCalc::PeriodSetting storedPeriods(WriteTransaction& tx, long long key) {
    const auto rows = tx.rowsWith("SELECT startDate, cycle, modulus, scheduleStart FROM BudgetSettings WHERE key = ?;",
                                  "Couldn't get old budget setting", key);
    // Without a row the answer is a default setting. The size is checked because the fourth column
    // is read below.
    if (rows.empty() || rows.front().size() < 4) return {};
    const auto& row = rows.front();
    return {row[0], fnd::intFromText(row[1]), fnd::intFromText(row[2]), row[3]};
}

// A budget's start as stored: one beginning with "-" stands for today.
std::string budgetStart(const std::string& startDate) {
    // A start that is already a day passes unchanged, so calling this twice does no harm:
    // setBudget2 resolves the start before it is sent, and setBudgetInternal2 does so again for
    // starts that were received.
    if (!startDate.starts_with("-")) return startDate;
    const auto today = LedgerDate::today();
    return today ? today->text() : std::string();
}

}  // namespace

bool SubCategorySync::setBudget2(int catKey, int subCatKey, int expenseType, const std::string& amount, int budgetCycle,
                                 const std::string& startDate, bool rolloverOnOff, const std::string& rolloverBalance,
                                 const std::string& budgetType, int modulus, bool needTrans, bool cleanHistory) {
    // Every device stores the subcategory's origin pair with its budget setting.
    const int originIdKey = WriteRules::deviceInfoKey(getDeviceIdForSubCategoryWithKey(subCatKey));
    const int originKey = getDeviceKeyForSubCategoryWithKey(subCatKey);
    // A start that stands for today goes out as the day, so that a device applying it later stores
    // the same.
    const std::string start = budgetStart(startDate);
    // The write and the operation both take the resolved start, not startDate. needTrans is left
    // out of the operation, as it concerns only how this caller's transaction is arranged; a
    // receiver passes true.
    const bool done = WriteRules::localChange(
        [&] {
            return setBudgetInternal2(catKey, subCatKey, expenseType, amount, budgetCycle, start, rolloverOnOff,
                                      rolloverBalance, budgetType, modulus, needTrans, cleanHistory, originIdKey,
                                      originKey, -1);
        },
        [&](bool) {
            SyncOperation op = subCategoryBudgetOperation("SetBudget2", catKey, subCatKey);
            op.setInt("expenseType", expenseType).setText("amount", amount).setInt("budgetCycle", budgetCycle);
            op.setText("startDate", start).setFlag("rolloverOnOff", rolloverOnOff);
            op.setText("rolloverBalance", rolloverBalance).setText("budgetType", budgetType);
            op.setInt("modulus", modulus).setFlag("cleanHistory", cleanHistory);
            return op;
        });
    // A caller that passes needTrans false is in the middle of a larger change, so the home view
    // is not refreshed here for it.
    if (done && needTrans) WriteRules::refreshHome({HomeSectionBudget});
    return done;
}

bool SubCategorySync::addBudgetHistory(int catKey, int subCatKey, const std::string& budgetType,
                                       const std::string& amount, const std::string& startDate,
                                       const std::string& endDate, const std::string& rolloverBalance,
                                       bool rolloverOnOff) {
    return WriteRules::localChange(
        [&] {
            return addBudgetHistoryInternal(catKey, subCatKey, budgetType, amount, startDate, endDate, rolloverBalance,
                                            rolloverOnOff, -1);
        },
        [&](bool) {
            SyncOperation op = subCategoryBudgetOperation("AddBudgetHistory", catKey, subCatKey);
            op.setText("budgetType", budgetType).setText("amount", amount).setText("startDate", startDate);
            op.setText("endDate", endDate).setText("rolloverBalance", rolloverBalance);
            op.setFlag("rolloverOnOff", rolloverOnOff);
            return op;
        });
}

// Sets the amount kept on the subcategory's own row, without touching BudgetSettings. The
// operation therefore names just the subcategory and needs no category.
bool SubCategorySync::setBudget(int subCatKey, double budgetAmount, int forPeriod, int expenseType) {
    return WriteRules::localChange(
        [&] { return setBudgetInternal(subCatKey, budgetAmount, forPeriod, expenseType, -1); },
        [&](bool) {
            SyncOperation op = WriteRules::operationOnRow("SetBudget", ReplicatedTable::SubCategory, subCatKey);
            op.setReal("budgetAmount", budgetAmount).setInt("forPeriod", forPeriod).setInt("expenseType", expenseType);
            return op;
        });
}

// Runs the walk below as a unit of its own. The answer tells whether the commit succeeded, not
// whether a rollover changed; the subcategory's cached amounts are dropped after the commit, and
// only if one was carried.
bool SubCategorySync::adjustBudgetHistory(int subCatKey, const std::string& expDate) {
    WriteTransaction tx(false);  // a savepoint: of the caller's transaction, or a transaction of its own
    const bool carried = adjustBudgetHistory(tx, subCatKey, expDate);
    if (!tx.commit()) return false;
    if (carried) {
        StaleData stale;
        stale.subCategories = {subCatKey};
        WriteRules::clearStale(stale);
    }
    return true;
}

// Recalculates what closed periods hand on after an entry dated expDate changed. Periods that
// ended before that day cannot contain the entry, so they are left out, and the first one selected
// keeps its stored rollover as the starting point. The order by endDate matters, since each period
// may need the result of the one before. Answers whether a rollover was written.
bool SubCategorySync::adjustBudgetHistory(WriteTransaction& tx, int subCatKey, const std::string& expDate) {
    std::vector<ClosedPeriod> periods;
    for (auto& row : tx.rowsWith("SELECT key, startDate, endDate, amount, rolloverBalance, rolloverOnOff FROM "
                                 "BudgetHistory WHERE subCatKey = ? and endDate >= date(?) ORDER BY endDate;",
                                 "Couldn't get BudgetHistory", subCatKey, expDate))
        periods.push_back({fnd::intFromText(row[0]), row[1], row[2], row[3], row[4], row[5]});
    std::string carried = "0.00";
    bool previousRollsOver = false;
    bool rewritten = false;
    // With two periods of 300.00 that both roll over, a first rollover of 0.00 and 250.00 spent,
    // the first hands on 50.00. That becomes the second's rollover; with 400.00 spent there, 300 +
    // 50 - 400 hands on -50.00, so overspending is carried too.
    for (const ClosedPeriod& period : periods) {
        std::string rollover = period.rolloverBalance;
        // A period that follows one without rollover keeps the balance it has stored, and carried,
        // which may be left from an earlier period, is not used.
        if (previousRollsOver) {
            tx.exec(
                sql("UPDATE BudgetHistory SET rolloverBalance = %@ WHERE key = %d;", carriedInSql(carried), period.key),
                "Couldn't update BudgetHistory");
            // The calculation below has to use the balance just written, not the one read before
            // the loop.
            rollover = carried;
            rewritten = true;
        }
        // The empty text is tested first because the first character is read; an empty flag counts
        // as no rollover.
        previousRollsOver = !period.rolloverOnOff.empty() && period.rolloverOnOff[0] == 'Y';
        if (!previousRollsOver) continue;
        // Entries on the first and the last day both count, and only detail entries are summed.
        const double spent = fnd::numberFromText(
            tx.queryTextWith("SELECT sum(amount) FROM Expense WHERE isDetailEntry = 'Y' and subCatKey = ? and date >= "
                             "date(?) and date <= date(?);",
                             "Couldn't get expense for budget period", subCatKey, period.startDate, period.endDate)
                .value_or(""));
        carried =
            Money::fromStored(fnd::numberFromText(period.amount) + fnd::numberFromText(rollover) - spent, "").plain();
    }
    // After the loop the flag is that of the latest closed period, so its remainder goes to the
    // current setting. In the example above the setting receives -50.00. Without closed periods
    // the flag is still false and the setting keeps its balance.
    if (previousRollsOver)
        tx.exec(sql("UPDATE BudgetSettings SET rolloverBalance = %@ WHERE subCatKey = %d;", carriedInSql(carried),
                    subCatKey),
                "Couldn't update BudgetHistory");
    // The second half matters when a single period was selected: no history row is rewritten then,
    // yet the current setting may have received a new rollover.
    const bool carriedAgain = rewritten || previousRollsOver;
    if (carriedAgain)
        BudgetCalc::clearCache();  // the rollover totals too
    else
        clearBudgetPeriods();
    return carriedAgain;
}

void SubCategorySync::processSetBudget2(const ReceivedOperation& operation, int lastUpdateSeq) {
    SyncPayload p(operation, lastUpdateSeq);
    const auto category = p.reference("category");
    const auto subcategory = p.reference("subcategory");
    const int expenseType = p.integer("expenseType");
    const std::string amount = p.optionalText("amount");
    const int budgetCycle = p.integer("budgetCycle");
    // Read as plain text, because it may be the "-" form that stands for today, which
    // setBudgetInternal2 resolves.
    const std::string startDate = p.text("startDate");
    const bool rolloverOnOff = p.flag("rolloverOnOff");
    const std::string rolloverBalance = p.optionalText("rolloverBalance");
    const std::string budgetType = p.text("budgetType");
    const int modulus = p.integer("modulus");
    const bool cleanHistory = p.flag("cleanHistory");  // an older sender leaves it out: NO
    if (!p.accept()) return;
    // Turns the two references into this ledger's own keys; without a target here the budget is
    // not written.
    const auto target = BudgetSync::localBudgetTarget(category, subcategory);
    if (!target) return;
    // The origin pair comes from the subcategory reference, matching what setBudget2 stores on the
    // sending device. A received change has no outer transaction to join, hence true for
    // needTrans.
    setBudgetInternal2(target->catKey, target->subCatKey, expenseType, amount, budgetCycle, startDate, rolloverOnOff,
                       rolloverBalance, budgetType, modulus, true, cleanHistory,
                       WriteRules::deviceInfoKey(subcategory.deviceId), subcategory.deviceKey, lastUpdateSeq);
}

void SubCategorySync::processAddBudgetHistory(const ReceivedOperation& operation, int lastUpdateSeq) {
    SyncPayload p(operation, lastUpdateSeq);
    const auto category = p.reference("category");
    const auto subcategory = p.reference("subcategory");
    const std::string budgetType = p.text("budgetType");
    const std::string amount = p.optionalText("amount");
    const std::string startDate = p.date("startDate");
    const std::string endDate = p.date("endDate");
    const std::string rolloverBalance = p.optionalText("rolloverBalance");
    const bool rolloverOnOff = p.flag("rolloverOnOff");
    if (!p.accept()) return;
    // The references are resolved before the write because BudgetHistory rows are found and stored
    // by local keys.
    const auto target = BudgetSync::localBudgetTarget(category, subcategory);
    if (!target) return;
    addBudgetHistoryInternal(target->catKey, target->subCatKey, budgetType, amount, startDate, endDate, rolloverBalance,
                             rolloverOnOff, lastUpdateSeq);
}

void SubCategorySync::processSetBudget(const ReceivedOperation& operation, int lastUpdateSeq) {
    SyncPayload p(operation, lastUpdateSeq);
    const std::string deviceId = p.identifier("deviceId");
    const int deviceKey = p.integer("deviceKey");
    const double budgetAmount = p.real("budgetAmount");
    const int forPeriod = p.integer("forPeriod");
    const int expenseType = p.integer("expenseType");
    if (!p.accept()) return;
    const int key = getSubCategoryKeyWithDeviceId(deviceId, deviceKey);
    if (key == 0) return;
    setBudgetInternal(key, budgetAmount, forPeriod, expenseType, lastUpdateSeq);
}

bool SubCategorySync::setBudgetInternal2(int catKey, int subCatKey, int expenseType, const std::string& amount,
                                         int budgetCycle, const std::string& startDate, bool rolloverOnOff,
                                         const std::string& rolloverBalance, const std::string& budgetType, int modulus,
                                         bool needTrans, bool cleanHistory, int deviceIdKey, int deviceKey,
                                         int lastUpdateSeq) {
    const std::string message = "Couldn't set budget";
    // All checks come before the transaction opens, so a refused amount, rollover, cycle or start
    // leaves nothing to undo.
    const auto number = BudgetSync::amountInSql(amount, message);
    const auto rollover = rolloverText(rolloverBalance, message);
    if (!number || !rollover || !cycleIsKnown(budgetCycle, modulus, message)) return false;
    const std::string start = budgetStart(startDate);
    if (!WriteRules::datesAreDays(message, {start})) return false;
    WriteTransaction tx(needTrans);

    // An expenseType of -1 leaves the subcategory's own row as it is and changes just the budget
    // setting. Otherwise the amount is copied there too, with forPeriod always 1.
    if (expenseType != -1)
        tx.exec(sql("UPDATE SubCategory SET amount = %@, forPeriod = %d, expenseType = %d WHERE key=%d;", *number, 1,
                    expenseType, subCatKey),
                "Couldn't update budget");
    // A budget is identified by type, category and subcategory together. Key 0 means there is no
    // setting yet, which decides between the insert and the update below.
    const long long key =
        tx.queryInt(sql("SELECT key FROM BudgetSettings WHERE budgetType=%@ and catKey=%d and subCatKey=%d;",
                        budgetType, catKey, subCatKey),
                    "Couldn't get budgetdsettings record");
    // scheduleStart is left empty here and filled in by either branch, before periodEnd is asked
    // for the end date.
    BudgetCalc::PeriodSetting periods{start, budgetCycle, modulus, ""};
    if (key == 0) {
        periods.scheduleStart = BudgetCalc::scheduleStartFor(periods, std::nullopt);
        tx.exec(sql("INSERT INTO BudgetSettings (key, budgetType, catKey, subCatKey, cycle, startDate, endDate, "
                    "amount, rolloverOnOff, rolloverBalance, modulus, deviceIdKey, deviceKey, scheduleStart) VALUES "
                    "(%d, %@, %d, %d, %d, date(%@), date(%@), %@, %@, %@, %d, %d, %d, date(%@));",
                    tx.newKey("BudgetSettings"), budgetType, catKey, subCatKey, budgetCycle, start,
                    BudgetCalc::periodEnd(periods), *number, subCategoryYesNo(rolloverOnOff), *rollover, modulus,
                    deviceIdKey, deviceKey, periods.scheduleStart),
                message);
    } else {
        // Read before the update overwrites it: both the comparison of cycle and start and
        // scheduleStartFor need the old values. A new amount alone, with the same cycle and start,
        // leaves the planned overrides in place.
        const BudgetCalc::PeriodSetting stored = storedPeriods(tx, key);
        // Overrides planned for the periods of the old cycle or start no longer fit.
        if (cleanHistory && (stored.cycle != budgetCycle || stored.startDate != start))
            tx.exec(sql("DELETE FROM BudgetFuture WHERE catKey=%d and subCatKey=%d;", catKey, subCatKey),
                    "Couldn't delete budget futures");
        periods.scheduleStart = BudgetCalc::scheduleStartFor(periods, stored);
        // The origin pair is written by the insert alone, so an update keeps the one the setting
        // already has.
        tx.exec(sql("UPDATE BudgetSettings SET cycle=%d, startDate=date(%@), endDate=date(%@), amount=%@, "
                    "rolloverOnOff=%@, rolloverBalance=%@, modulus=%d, scheduleStart=date(%@) WHERE key = %d;",
                    budgetCycle, start, BudgetCalc::periodEnd(periods), *number, subCategoryYesNo(rolloverOnOff),
                    *rollover, modulus, periods.scheduleStart, key),
                message);
    }
    tx.storeSequence(lastUpdateSeq);
    if (!tx.commit()) return false;
    // The caches are cleared once the commit has succeeded; a failed write returns earlier and
    // leaves them as they are.
    StaleData stale;
    stale.subCategories = {subCatKey};
    stale.budgetRanges = true;
    WriteRules::clearStale(stale);
    return true;
}

bool SubCategorySync::addBudgetHistoryInternal(int catKey, int subCatKey, const std::string& budgetType,
                                               const std::string& amount, const std::string& startDate,
                                               const std::string& endDate, const std::string& rolloverBalance,
                                               bool rolloverOnOff, int lastUpdateSeq) {
    const std::string message = "Couldn't set budget";
    const auto number = BudgetSync::amountInSql(amount, message);
    const auto rollover = rolloverText(rolloverBalance, message);
    // Both ends of the period are checked before the look-up, which compares them as dates.
    if (!number || !rollover || !WriteRules::datesAreDays(message, {startDate, endDate})) return false;
    WriteTransaction tx(false);  // no transaction of its own inside the roll-over's
    const long long key = tx.queryInt(sql("SELECT key from BudgetHistory WHERE budgetType = %@ and catKey = %d and "
                                          "subCatKey = %d and startDate = date(%@) and endDate = date(%@);",
                                          budgetType, catKey, subCatKey, startDate, endDate),
                                      "Couldn't get budgetHistoryKey");
    // A period already recorded for this budget with the same start and end is left as it is, and
    // the call still succeeds. So when two devices close the same period and both send it, the
    // first row stays and no second one is added.
    if (key == 0)
        tx.exec(sql("INSERT INTO BudgetHistory (key, budgetType, catKey, subCatKey, startDate, endDate, amount, "
                    "rolloverBalance, rolloverOnOff) VALUES (%d, %@, %d, %d, date(%@), date(%@), %@, %@, %@);",
                    tx.newKey("BudgetHistory"), budgetType, catKey, subCatKey, startDate, endDate, *number, *rollover,
                    subCategoryYesNo(rolloverOnOff)),
                message);
    // Also stored when the period was already there, since the received change has been dealt with
    // all the same.
    tx.storeSequence(lastUpdateSeq);
    if (!tx.commit()) return false;
    clearBudgetPeriods();
    return true;
}

bool SubCategorySync::setBudgetInternal(int subCatKey, double budgetAmount, int forPeriod, int expenseType,
                                        int lastUpdateSeq) {
    // Checked here and not in the entries, so that local and received amounts meet the same limit.
    if (!WriteRules::amountsWithinReach("Couldn't update budget", {budgetAmount})) return false;
    WriteTransaction tx;
    tx.exec(sql("UPDATE SubCategory SET amount = %f, forPeriod = %d, expenseType = %d WHERE key=%d;", budgetAmount,
                forPeriod, expenseType, subCatKey),
            "Couldn't update budget");
    tx.storeSequence(lastUpdateSeq);
    return tx.commit();
}
