#pragma once
// Every write of the SubCategory table, local and received. Names are plain text as typed.
// Local entries report a failed write: additions answer 0 instead of a key, updates and deletes
// false; a failed write leaves no change behind and queues nothing.
//
// Also a subcategory's budget: its current period and setting (BudgetSettings), the record of its
// closed periods (BudgetHistory) with the rollover carried from one to the next, and the older
// per-subcategory amount. Budget amounts and rollovers come as decimal text, empty or blank being
// "0.00" (BudgetSync::amountInSql); dates are days; a cycle is a frequency code 0 to 10 and the
// modulus (0, or 1 for the second half of a twice-a-month period) says which half. A received
// budget for a subcategory this device does not have is dropped.
#include <optional>
#include <string>

#include "Classes/ledger/core/SubCategory.h"
#include "Classes/ledger/sync/ReceivedOperation.h"
#include "Platform/foundation/Value.h"

class WriteTransaction;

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
    // A subcategory that detail expenses use stays, with its budgets; otherwise its budgets and
    // overrides go with it. The delete is queued all the same. Answers false only when the write
    // failed.
    static bool deleteSubCategory(const SubCategory& subCategory);

    // ---- Apply entries ----
    static void processAddSubCategory(const ReceivedOperation& operation, int lastUpdateSeq);
    static void processUpdateSubCategory(const ReceivedOperation& operation, int lastUpdateSeq);
    static void processDeleteSubCategory(const ReceivedOperation& operation, int lastUpdateSeq);

    // ---- The SQL of each change, in its own transaction ----
    static int addSubCategoryInternal(int catKey, const std::string& subcategoryName, const std::string& iconName,
                                      int deviceIdKey, int deviceKey, int lastUpdateSeq);
    static bool updateSubCategoryInternal(int key, const std::string& subcategoryName, const std::string& iconName,
                                          int lastUpdateSeq);
    static bool deleteSubCategoryInternal(const SubCategory& subCategory, int lastUpdateSeq);

    // ---- Budgets: local entries ----
    // The subcategory's budget of `budgetType` ("E"): amount per period, cycle, the start of the
    // current period (text starting with "-": today; its end follows from the setting's schedule,
    // which keeps the day of the start the person set: BudgetCalc::scheduleStartFor),
    // rollover on or off with the rollover carried into the current period, the half of a
    // twice-a-month period. expenseType -1 leaves the subcategory's expense type alone, else it is
    // stored with the amount on the subcategory too. cleanHistory: a changed cycle or start drops
    // the subcategory's overrides. needTrans false: joins the caller's transaction (the daily
    // roll-over) and leaves the home screen to the caller.
    static bool setBudget2(int catKey, int subCatKey, int expenseType, const std::string& amount, int budgetCycle,
                           const std::string& startDate, bool rolloverOnOff, const std::string& rolloverBalance,
                           const std::string& budgetType, int modulus, bool needTrans, bool cleanHistory);
    // Records a closed period, with the rollover carried into it; a period already recorded stays as
    // it is. Joins the caller's transaction when one is open.
    static bool addBudgetHistory(int catKey, int subCatKey, const std::string& budgetType, const std::string& amount,
                                 const std::string& startDate, const std::string& endDate,
                                 const std::string& rolloverBalance, bool rolloverOnOff);
    // After an expense of the subcategory dated `expDate` was added, changed or removed: carries the
    // rollover again through the closed periods from the one holding that day on, into the current
    // budget setting. Local only; joins the caller's transaction when one is open.
    static bool adjustBudgetHistory(int subCatKey, const std::string& expDate);
    // The same inside a write's own transaction: its statements are the write's, a failure fails it.
    // Answers whether it carried a rollover again (the subcategory's budget figures are then stale).
    static bool adjustBudgetHistory(WriteTransaction& tx, int subCatKey, const std::string& expDate);
    // The older budget form: an amount per `forPeriod` on the subcategory itself. No screen calls it.
    static bool setBudget(int subCatKey, double budgetAmount, int forPeriod, int expenseType);

    // ---- Budgets: apply entries ----
    static void processSetBudget2(const ReceivedOperation& operation, int lastUpdateSeq);
    static void processAddBudgetHistory(const ReceivedOperation& operation, int lastUpdateSeq);
    static void processSetBudget(const ReceivedOperation& operation, int lastUpdateSeq);

    // ---- Budgets: the SQL of each change ----
    // deviceIdKey and deviceKey: the origin pair of a new BudgetSettings row, the subcategory's.
    static bool setBudgetInternal2(int catKey, int subCatKey, int expenseType, const std::string& amount,
                                   int budgetCycle, const std::string& startDate, bool rolloverOnOff,
                                   const std::string& rolloverBalance, const std::string& budgetType, int modulus,
                                   bool needTrans, bool cleanHistory, int deviceIdKey, int deviceKey,
                                   int lastUpdateSeq);
    static bool addBudgetHistoryInternal(int catKey, int subCatKey, const std::string& budgetType,
                                         const std::string& amount, const std::string& startDate,
                                         const std::string& endDate, const std::string& rolloverBalance,
                                         bool rolloverOnOff, int lastUpdateSeq);
    static bool setBudgetInternal(int subCatKey, double budgetAmount, int forPeriod, int expenseType,
                                  int lastUpdateSeq);
};
