/*
 * Keeps the Category table in step between devices. A local entry writes through an ...Internal
 * function and has WriteRules queue an operation that names the row by its origin pair; a
 * process... function finds the row by that pair and calls the same ...Internal function with the
 * received sequence number. The look-ups at the top translate between local keys and origin pairs.
 * Each ...Internal function does its change and stores the sequence number in one transaction.
 */
#include "Classes/ledger/sync/CategorySync.h"

#include "Classes/ledger/core/DeviceKeys.h"
#include "Classes/ledger/sync/RecordLinks.h"
#include "Classes/ledger/sync/RemovedRecords.h"
#include "Classes/ledger/sync/SyncOperation.h"
#include "Classes/ledger/sync/SyncPayload.h"
#include "Classes/ledger/sync/WriteRules.h"
#include "Classes/ledger/sync/WriteTransaction.h"
#include "Platform/foundation/Sql.h"

using fnd::sql;

// ---- Origin-pair look-ups ----

std::optional<Category> CategorySync::getCategoryWithDeviceIdKey(int deviceIdKey, int deviceKey) {
    // The column numbers below follow the order of this SELECT, so the two must change together.
    const auto row = WriteRules::rowWithOrigin("SELECT key, name, icon FROM Category", deviceIdKey, deviceKey);
    if (!row) return std::nullopt;
    Category category;
    category.key = row->columnInt(0);
    category.name = row->columnText(1);
    category.icon = row->columnText(2);
    return category;
}

std::string CategorySync::getDeviceIdForCategoryWithKey(int key) {
    return WriteRules::deviceIdForKey(ReplicatedTable::Category, key);
}

int CategorySync::getDeviceKeyForCategoryWithKey(int key) {
    return WriteRules::deviceKeyForKey(ReplicatedTable::Category, key);
}

int CategorySync::getCategoryKeyWithDeviceId(const std::string& deviceId, int deviceKey) {
    return WriteRules::localKeyWithDeviceId(ReplicatedTable::Category, deviceId, deviceKey);
}

// ---- Local entries ----

namespace {

// Adding and updating share these two field names, which processAddCategory and
// processUpdateCategory read back.
SyncOperation withNameAndIcon(SyncOperation op, const std::string& categoryName, const std::string& iconName) {
    op.setText("categoryName", categoryName).setText("iconName", iconName);
    return op;
}

}  // namespace

int CategorySync::addCategory(const std::string& categoryName, const std::string& iconName) {
    // The new row's key comes back from the first callable and is handed to the second, which
    // needs the stored row to name it to the peers.
    return WriteRules::localChange(
        [&] { return addCategoryInternal(categoryName, iconName, WriteRules::thisDeviceIdKey(), -1, -1); },
        [&](int key) {
            return withNameAndIcon(WriteRules::operationOnNewRow("AddCategory", key), categoryName, iconName);
        });
}

bool CategorySync::updateCategory(const Category& category, const std::string& categoryName,
                                  const std::string& iconName) {
    return WriteRules::localChange(
        [&] { return updateCategoryInternal(category, categoryName, iconName, -1); },
        [&](bool) {
            return withNameAndIcon(
                WriteRules::operationOnRow("UpdateCategory", ReplicatedTable::Category, category.key), categoryName,
                iconName);
        });
}

bool CategorySync::deleteCategory(const Category& category) {
    // The operation is an argument, so it is built before the delete runs. It is made from the
    // table and local key alone, and after the delete there may be no row left to take the origin
    // pair from.
    return WriteRules::localDelete(
        WriteRules::operationOnRow("DeleteCategory", ReplicatedTable::Category, category.key),
        [&] { return deleteCategoryInternal(category, -1); });
}

// ---- Apply entries ----

void CategorySync::processAddCategory(const ReceivedOperation& operation, int lastUpdateSeq) {
    SyncPayload p(operation, lastUpdateSeq);
    std::string deviceId = p.identifier("deviceId");
    int deviceKey = p.integer("deviceKey");
    std::string name = p.text("categoryName");
    std::string icon = p.text("iconName");
    if (!p.accept()) return;
    // The device id travels as text; the row stores this device's own number for it. The deviceKey
    // is kept as the sender gave it, so that later updates and deletes find the row by the same
    // pair.
    addCategoryInternal(name, icon, DeviceKeys::getDeviceIdKey(deviceId), deviceKey, lastUpdateSeq);
}

void CategorySync::processUpdateCategory(const ReceivedOperation& operation, int lastUpdateSeq) {
    SyncPayload p(operation, lastUpdateSeq);
    std::optional<Category> category = p.record(&getCategoryWithDeviceIdKey);
    std::string name = p.text("categoryName");
    std::string icon = p.text("iconName");
    // accept() comes first in the condition, so it runs even when the category was not found. An
    // update for a category this device does not have writes nothing.
    if (!p.accept() || !category) return;
    updateCategoryInternal(*category, name, icon, lastUpdateSeq);
}

void CategorySync::processDeleteCategory(const ReceivedOperation& operation, int lastUpdateSeq) {
    SyncPayload p(operation, lastUpdateSeq);
    std::optional<Category> category = p.record(&getCategoryWithDeviceIdKey);
    if (!p.accept() || !category) return;
    deleteCategoryInternal(*category, lastUpdateSeq);
}

// ---- Internal ----

int CategorySync::addCategoryInternal(const std::string& categoryName, const std::string& iconName, int deviceIdKey,
                                      int deviceKey, int lastUpdateSeq) {
    WriteTransaction tx;
    // The count before the insert becomes the new row's seqNum: the first category gets 0, and one
    // added to four others gets 4.
    long long count = tx.queryInt("SELECT count(*) FROM Category;", "Couldn't count categories");
    const WriteTransaction::NewRow row = tx.newRow(ReplicatedTable::Category, deviceKey);
    // The stored deviceKey is the one in row, not the argument, because a local addition passes -1
    // for it.
    const int key = tx.insert(sql("INSERT INTO Category(key, deviceKey, name, icon, deleteOK, seqNum, deviceIdKey) "
                                  "VALUES(%@, %d, %@, %@, 'Y', %d, %d);",
                                  row.keySql(), row.deviceKey, categoryName, iconName, count, deviceIdKey),
                              "Couldn't add category");
    tx.storeSequence(lastUpdateSeq);
    // A failed commit answers 0 even though the insert had already given a key, so callers never
    // hold the key of a row that was not kept.
    return tx.commit() ? key : 0;
}

bool CategorySync::updateCategoryInternal(const Category& category, const std::string& categoryName,
                                          const std::string& iconName, int lastUpdateSeq) {
    WriteTransaction tx;
    tx.exec(sql("UPDATE Category SET name = %@, icon = %@ WHERE key = %d;", categoryName, iconName, category.key),
            "Couldn't update category name and icon");
    tx.storeSequence(lastUpdateSeq);
    return tx.commit();
}

bool CategorySync::deleteCategoryInternal(const Category& category, int lastUpdateSeq) {
    WriteTransaction tx;
    // Named by a subcategory (or an entry, a bill or a schedule), it stays.
    if (!RecordLinks::keepsIt(tx, ReplicatedTable::Category, category.key)) {
        // Both calls work from the key of a row that still exists, so they stay ahead of the
        // DELETE and in its transaction; if the commit fails, the category is still there.
        RemovedRecords::keep(tx, ReplicatedTable::Category, category.key);
        RecordLinks::release(tx, ReplicatedTable::Category, category.key);
        tx.exec(sql("DELETE FROM Category WHERE key = %d;", category.key), "Couldn't delete category");
    }
    // Stored whether or not the category was deleted: a received delete that the links overrule
    // still counts as handled. The result is then true as well.
    tx.storeSequence(lastUpdateSeq);
    return tx.commit("Couldn't commit transaction");
}
