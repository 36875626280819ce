#include "Classes/sync/SubCategorySync.h"

#include "Classes/core/Utilities.h"
#include "Classes/sync/CategorySync.h"
#include "Classes/sync/DbSync.h"
#include "Classes/sync/SyncOperation.h"
#include "Classes/sync/SyncPayload.h"
#include "Classes/sync/WriteRules.h"
#include "Classes/sync/WriteTransaction.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"

using fnd::sql;

// ---- Origin-pair look-ups ----

std::optional<SubCategory> SubCategorySync::getSubCategoryWithDeviceIdKey(int deviceIdKey, int deviceKey) {
    fnd::SqlStatement statement(
        Utilities::theDateBase(),
        sql("SELECT key, name, icon, catKey FROM SubCategory WHERE deviceIdKey = %d and deviceKey = %d;", deviceIdKey,
            deviceKey));
    if (!statement.step()) return std::nullopt;
    SubCategory subCategory;
    subCategory.key = statement.columnInt(0);
    subCategory.name = statement.columnText(1);
    subCategory.icon = statement.columnText(2);
    subCategory.catKey = statement.columnInt(3);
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

int SubCategorySync::addSubCategory(int catKey, const std::string& subcategoryName, const std::string& iconName) {
    int key = addSubCategoryInternal(catKey, subcategoryName, iconName, WriteRules::thisDeviceIdKey(), -1, -1);
    if (key == 0) return 0;
    SyncOperation op("AddSubCategory", DbSync::getDeviceID(), key);
    op.setIdentifier("categoryDeviceId", CategorySync::getDeviceIdForCategoryWithKey(catKey));
    op.setInt("categoryDeviceKey", CategorySync::getDeviceKeyForCategoryWithKey(catKey));
    op.setText("subcategoryName", subcategoryName).setText("iconName", iconName);
    WriteRules::queue(op);
    return key;
}

bool SubCategorySync::updateSubCategory(const SubCategory& subCategory, const std::string& subcategoryName,
                                        const std::string& iconName) {
    if (!updateSubCategoryInternal(subCategory.key, subcategoryName, iconName, -1)) return false;
    SyncOperation op("UpdateSubCategory", getDeviceIdForSubCategoryWithKey(subCategory.key),
                     getDeviceKeyForSubCategoryWithKey(subCategory.key));
    op.setText("subcategoryName", subcategoryName).setText("iconName", iconName);
    WriteRules::queue(op);
    return true;
}

bool SubCategorySync::deleteSubCategory(const SubCategory& subCategory) {
    SyncOperation op("DeleteSubCategory", getDeviceIdForSubCategoryWithKey(subCategory.key),
                     getDeviceKeyForSubCategoryWithKey(subCategory.key));
    if (!deleteSubCategoryInternal(subCategory, -1)) return false;
    WriteRules::queue(op);
    return true;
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
    if (key == 0) return;
    updateSubCategoryInternal(key, name, icon, lastUpdateSeq);
}

void SubCategorySync::processDeleteSubCategory(const fnd::Value& operation, int lastUpdateSeq) {
    SyncPayload p(operation, lastUpdateSeq);
    std::optional<SubCategory> subCategory = p.record(&getSubCategoryWithDeviceIdKey);
    if (!p.accept() || !subCategory) return;
    deleteSubCategoryInternal(*subCategory, lastUpdateSeq);
}

// ---- Internal ----

int SubCategorySync::addSubCategoryInternal(int catKey, const std::string& subcategoryName, const std::string& iconName,
                                            int deviceIdKey, int deviceKey, int lastUpdateSeq) {
    WriteTransaction tx;
    long long count = tx.queryInt("SELECT count(*) FROM SubCategory;", "Couldn't count subcategories");
    int key = tx.insert(sql("INSERT INTO SubCategory(catKey, name, icon, deleteOK, seqNum, deviceIdKey) "
                            "VALUES(%d, %@, %@, 'Y', %d, %d);",
                            catKey, subcategoryName, iconName, count, deviceIdKey),
                        "Couldn't add subcategory");
    tx.exec(sql("UPDATE SubCategory SET deviceKey = %d WHERE key = %d;", deviceKey == -1 ? key : deviceKey, key),
            "Couldn't add deviceKey in SubCategory");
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
    long long used = tx.queryInt(sql("Select COUNT(*) from Expense WHERE isDetailEntry = 'Y' and subCatKey = %d;", key),
                                 "Couldn't get count of expense items for subcat");
    if (used == 0) {
        tx.exec(sql("DELETE FROM SubCategory WHERE key = %d;", key), "Couldn't delete subcategory");
        tx.exec(sql("DELETE FROM Budget WHERE subCatKey = %d;", key), "Couldn't delete Budget");
        tx.exec(sql("DELETE FROM BudgetSettings WHERE subCatKey = %d;", key), "Couldn't delete BudgetSettings");
        tx.exec(sql("DELETE FROM BudgetHistory WHERE subCatKey = %d;", key), "Couldn't delete BudgetHistory");
    }
    long long siblings = tx.queryInt(sql("Select COUNT(*) from SubCategory WHERE catKey = %d;", subCategory.catKey),
                                     "Couldn't get count of subcat items");
    if (siblings == 0)
        tx.exec(sql("UPDATE Category SET deleteOK = 'Y' WHERE key = %d;", subCategory.catKey),
                "Couldn't update Category record");
    tx.storeSequence(lastUpdateSeq);
    return tx.commit("Couldn't commit transaction");
}
