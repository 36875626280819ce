/*
 * Keeps the SubCategory table and its link to the parent category. Local entries hand WriteRules a
 * write and a way to build the matching operation; apply entries read a received operation, turn
 * its origin pairs into local keys and call the same internal writes. Those writes also maintain
 * Category.deleteOK: adding a subcategory sets it to 'N', and a delete that finds none left sets
 * it back to 'Y'.
 */
#include "Classes/sync/SubCategorySync.h"

#include "Classes/sync/CategorySync.h"
#include "Classes/sync/DbSync.h"
#include "Classes/sync/SyncOperation.h"
#include "Classes/sync/SyncPayload.h"
#include "Classes/sync/WriteRules.h"
#include "Classes/sync/WriteTransaction.h"
#include "Platform/foundation/Sql.h"

using fnd::sql;

// ---- Origin-pair look-ups ----

std::optional<SubCategory> SubCategorySync::getSubCategoryWithDeviceIdKey(int deviceIdKey, int deviceKey) {
    // The query is passed without a WHERE clause, and the origin pair goes in separately. The
    // indexes below follow the order of the selected columns.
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

// Takes the operation by value and hands it back, so add and update can finish a freshly built one
// in a single expression. Both receiving methods read these two names.
SyncOperation withNameAndIcon(SyncOperation op, const std::string& subcategoryName, const std::string& iconName) {
    op.setText("subcategoryName", subcategoryName).setText("iconName", iconName);
    return op;
}

}  // namespace

int SubCategorySync::addSubCategory(int catKey, const std::string& subcategoryName, const std::string& iconName) {
    return WriteRules::localChange(
        [&] {
            // As with payees, -1 as device key marks a row made on this device, and the last -1 a
            // change without a received sequence.
            return addSubCategoryInternal(catKey, subcategoryName, iconName, WriteRules::thisDeviceIdKey(), -1, -1);
        },
        [&](int key) {
            SyncOperation op = WriteRules::operationOnNewRow("AddSubCategory", key);
            // catKey means something only in this database, so the category travels as its origin
            // pair. If category 4 here was made elsewhere as 9, that device's id and 9 are sent.
            op.setIdentifier("categoryDeviceId", CategorySync::getDeviceIdForCategoryWithKey(catKey));
            op.setInt("categoryDeviceKey", CategorySync::getDeviceKeyForCategoryWithKey(catKey));
            return withNameAndIcon(std::move(op), subcategoryName, iconName);
        });
}

bool SubCategorySync::updateSubCategory(const SubCategory& subCategory, const std::string& subcategoryName,
                                        const std::string& iconName) {
    return WriteRules::localChange(
        [&] { return updateSubCategoryInternal(subCategory.key, subcategoryName, iconName, -1); },
        [&](bool) {
            // The operation can be built from the key after the write, since the update changes
            // only name and icon.
            return withNameAndIcon(
                WriteRules::operationOnRow("UpdateSubCategory", ReplicatedTable::SubCategory, subCategory.key),
                subcategoryName, iconName);
        });
}

bool SubCategorySync::deleteSubCategory(const SubCategory& subCategory) {
    // The operation is an argument, so it is built before localDelete runs and therefore while the
    // row and its origin can still be read.
    return WriteRules::localDelete(
        WriteRules::operationOnRow("DeleteSubCategory", ReplicatedTable::SubCategory, subCategory.key),
        [&] { return deleteSubCategoryInternal(subCategory, -1); });
}

// ---- Apply entries ----

void SubCategorySync::processAddSubCategory(const fnd::Value& operation, int lastUpdateSeq) {
    SyncPayload p(operation, lastUpdateSeq);
    std::string deviceId = p.identifier("deviceId");
    int deviceKey = p.integer("deviceKey");
    std::string categoryDeviceId = p.identifier("categoryDeviceId");
    int categoryDeviceKey = p.integer("categoryDeviceKey");
    std::string name = p.text("subcategoryName");
    std::string icon = p.text("iconName");
    if (!p.accept()) return;
    // The reverse of what addSubCategory sends: the category's pair becomes the key it has in this
    // database.
    int catKey = CategorySync::getCategoryKeyWithDeviceId(categoryDeviceId, categoryDeviceKey);
    addSubCategoryInternal(catKey, name, icon, DbSync::getDeviceIdKey(deviceId), deviceKey, lastUpdateSeq);
}

void SubCategorySync::processUpdateSubCategory(const fnd::Value& operation, int lastUpdateSeq) {
    SyncPayload p(operation, lastUpdateSeq);
    std::string deviceId = p.identifier("deviceId");
    int deviceKey = p.integer("deviceKey");
    std::string name = p.text("subcategoryName");
    std::string icon = p.text("iconName");
    if (!p.accept()) return;
    int key = getSubCategoryKeyWithDeviceId(deviceId, deviceKey);
    // 0 means no local row has this origin, so there is nothing to update.
    if (key == 0) return;
    updateSubCategoryInternal(key, name, icon, lastUpdateSeq);
}

void SubCategorySync::processDeleteSubCategory(const fnd::Value& operation, int lastUpdateSeq) {
    SyncPayload p(operation, lastUpdateSeq);
    // The whole record is needed here, not just the key as in an update, because the delete also
    // looks at catKey.
    std::optional<SubCategory> subCategory = p.record(&getSubCategoryWithDeviceIdKey);
    if (!p.accept() || !subCategory) return;
    deleteSubCategoryInternal(*subCategory, lastUpdateSeq);
}

// ---- Internal ----

int SubCategorySync::addSubCategoryInternal(int catKey, const std::string& subcategoryName, const std::string& iconName,
                                            int deviceIdKey, int deviceKey, int lastUpdateSeq) {
    WriteTransaction tx;
    // Counted before the insert and over all categories, so the new row's seqNum is zero-based:
    // with 4 rows present it gets 4.
    long long count = tx.queryInt("SELECT count(*) FROM SubCategory;", "Couldn't count subcategories");
    const int key = tx.insertRow(ReplicatedTable::SubCategory,
                                 sql("INSERT INTO SubCategory(catKey, name, icon, deleteOK, seqNum, deviceIdKey) "
                                     "VALUES(%d, %@, %@, 'Y', %d, %d);",
                                     catKey, subcategoryName, iconName, count, deviceIdKey),
                                 "Couldn't add subcategory", deviceKey);
    // A category with a subcategory may not be marked deletable; deleteSubCategoryInternal lifts
    // this mark again.
    tx.exec(sql("UPDATE Category SET deleteOK = 'N' WHERE key = %d;", catKey), "Couldn't update Category record");
    tx.storeSequence(lastUpdateSeq);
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
    // Only detail entries count as use. If there are any, the four deletes are skipped, but the
    // method still goes on to store the sequence and commit.
    long long used = tx.queryInt(sql("Select COUNT(*) from Expense WHERE isDetailEntry = 'Y' and subCatKey = %d;", key),
                                 "Couldn't get count of expense items for subcat");
    if (used == 0) {
        tx.exec(sql("DELETE FROM SubCategory WHERE key = %d;", key), "Couldn't delete subcategory");
        tx.exec(sql("DELETE FROM Budget WHERE subCatKey = %d;", key), "Couldn't delete Budget");
        tx.exec(sql("DELETE FROM BudgetSettings WHERE subCatKey = %d;", key), "Couldn't delete BudgetSettings");
        tx.exec(sql("DELETE FROM BudgetHistory WHERE subCatKey = %d;", key), "Couldn't delete BudgetHistory");
    }
    // Must come after the delete, or the row would count itself. With two subcategories, deleting
    // one leaves 1 and the category keeps 'N'; deleting the other leaves 0 and it turns 'Y'. A
    // subcategory kept because it is in use still counts here.
    long long siblings = tx.queryInt(sql("Select COUNT(*) from SubCategory WHERE catKey = %d;", subCategory.catKey),
                                     "Couldn't get count of subcat items");
    if (siblings == 0)
        tx.exec(sql("UPDATE Category SET deleteOK = 'Y' WHERE key = %d;", subCategory.catKey),
                "Couldn't update Category record");
    tx.storeSequence(lastUpdateSeq);
    // True tells that the transaction was committed, not that the row was removed.
    return tx.commit("Couldn't commit transaction");
}
