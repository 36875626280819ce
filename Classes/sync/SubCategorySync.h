#pragma once
// Every write of the SubCategory table, local and received. Names are plain text as typed.
// Local entries report a failed write: additions answer 0 instead of a key, updates and deletes
// false; a failed write leaves no change behind and queues nothing.
#include <optional>
#include <string>

#include "Classes/core/SubCategory.h"
#include "Platform/foundation/Value.h"

class SubCategorySync {
public:
    // ---- Origin-pair look-ups ----
    static std::optional<SubCategory> getSubCategoryWithDeviceIdKey(int deviceIdKey,
                                                                    int deviceKey);  // key, name, icon, catKey
    static std::string getDeviceIdForSubCategoryWithKey(int key);
    static int getDeviceKeyForSubCategoryWithKey(int key);
    static int getSubCategoryKeyWithDeviceId(const std::string& deviceId, int deviceKey);

    // ---- Local entries ----
    static int addSubCategory(int catKey, const std::string& subcategoryName, const std::string& iconName);
    static bool updateSubCategory(const SubCategory& subCategory, const std::string& subcategoryName,
                                  const std::string& iconName);
    // A subcategory that detail expenses use stays, with its budgets; the delete is queued all the
    // same. Answers false only when the write failed.
    static bool deleteSubCategory(const SubCategory& subCategory);

    // ---- Apply entries ----
    static void processAddSubCategory(const fnd::Value& operation, int lastUpdateSeq);
    static void processUpdateSubCategory(const fnd::Value& operation, int lastUpdateSeq);
    static void processDeleteSubCategory(const fnd::Value& operation, int lastUpdateSeq);

    // ---- The SQL of each change, in its own transaction ----
    static int addSubCategoryInternal(int catKey, const std::string& subcategoryName, const std::string& iconName,
                                      int deviceIdKey, int deviceKey, int lastUpdateSeq);
    static bool updateSubCategoryInternal(int key, const std::string& subcategoryName, const std::string& iconName,
                                          int lastUpdateSeq);
    static bool deleteSubCategoryInternal(const SubCategory& subCategory, int lastUpdateSeq);
};
