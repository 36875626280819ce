#pragma once
// Every write of the Category table, local and received. Names are plain text as typed.
// Local entries report a failed write: additions answer 0 instead of a key, updates and deletes
// false; a failed write leaves no change behind and queues nothing.
#include <optional>
#include <string>

#include "Classes/ledger/core/Category.h"
#include "Classes/ledger/sync/ReceivedOperation.h"
#include "Platform/foundation/Value.h"

class CategorySync {
public:
    // ---- Origin-pair look-ups ----
    static std::optional<Category> getCategoryWithDeviceIdKey(int deviceIdKey, int deviceKey);  // key, name, icon
    static std::string getDeviceIdForCategoryWithKey(int key);
    static int getDeviceKeyForCategoryWithKey(int key);
    static int getCategoryKeyWithDeviceId(const std::string& deviceId, int deviceKey);

    // ---- Local entries ----
    static int addCategory(const std::string& categoryName, const std::string& iconName);
    static bool updateCategory(const Category& category, const std::string& categoryName, const std::string& iconName);
    // A category that still has subcategories stays; the delete is queued all the same, since every
    // device applies the same rule to its own rows. Answers false only when the write failed.
    static bool deleteCategory(const Category& category);

    // ---- Apply entries ----
    static void processAddCategory(const ReceivedOperation& operation, int lastUpdateSeq);
    static void processUpdateCategory(const ReceivedOperation& operation, int lastUpdateSeq);
    static void processDeleteCategory(const ReceivedOperation& operation, int lastUpdateSeq);

    // ---- The SQL of each change, in its own transaction ----
    static int addCategoryInternal(const std::string& categoryName, const std::string& iconName, int deviceIdKey,
                                   int deviceKey, int lastUpdateSeq);
    static bool updateCategoryInternal(const Category& category, const std::string& categoryName,
                                       const std::string& iconName, int lastUpdateSeq);
    static bool deleteCategoryInternal(const Category& category, int lastUpdateSeq);
};
