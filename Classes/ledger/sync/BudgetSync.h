#pragma once
// Budget writes besides a subcategory's own budget (SubCategorySync holds that, its closed periods
// and the rollover chain): an override of one coming period (BudgetFuture), the single total budget
// (Settings.initialBudget), and the budget of a month (Budget), an older form that only peers with
// older versions still send.
//
// Budget amounts come as decimal text ("250", "12.50"; empty or blank is "0.00") and are stored as
// the numbers they stand for; any other text refuses the write. Dates are days, "yyyy-MM-dd".
// A received budget for a subcategory this device does not have is dropped (logged), as is one
// that fails a check. Local entries answer false when the write failed; nothing is then queued.
//
// Budget periods: a setting's current period ends on the day before BudgetCalc::nextPeriodStart of
// the setting, the schedule by which BudgetCalc and BudgetAmountCache read periods back: a monthly
// budget set to start on 31 January has periods from 28 or 29 February, 31 March, 30 April.
#include <optional>
#include <string>

#include "Classes/ledger/sync/ReceivedOperation.h"
#include "Classes/ledger/sync/SyncPayload.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/Value.h"

class SyncOperation;

class BudgetSync {
public:
    // ---- Local entries ----
    // The override of the period from startDate to endDate: added, or its amount replaced.
    static bool setBudgetFuture(int catKey, int subCatKey, int cycle, const std::string& startDate,
                                const std::string& endDate, const std::string& amount);
    // The single total budget; refreshes the budget section of the home screen.
    static bool setOneBudget(const std::string& amount);
    // The budget of one month (1 to 12) of a year. No screen calls it; kept for symmetry with peers.
    static bool setBudget(int catKey, int subCatKey, int month, int year, const std::string& amount);

    // ---- Apply entries ----
    static void processPerformBudgetFuture(const ReceivedOperation& operation, int lastUpdateSeq);
    static void processSetOneBudget(const ReceivedOperation& operation, int lastUpdateSeq);
    static void processPerformBudgetOverride(const ReceivedOperation& operation, int lastUpdateSeq);

    // ---- The SQL of each change, each in its own transaction ----
    static bool setBudgetFutureInternal(int catKey, int subCatKey, int cycle, const std::string& startDate,
                                        const std::string& endDate, const std::string& amount, int lastUpdateSeq);
    static bool setOneBudgetInternal(const std::string& amount, int lastUpdateSeq);
    static bool setBudgetInternal(int catKey, int subCatKey, int month, int year, const std::string& amount,
                                  int lastUpdateSeq);

    // ---- Shared with SubCategorySync's budget writes ----
    // A budget amount as a statement takes it: the decimal text itself, "0.00" for an empty or
    // blank one; nothing (logged with `message`) for any other text.
    static std::optional<fnd::SqlFragment> amountInSql(const std::string& amount, const std::string& message);
    // The category and subcategory a budget operation names, by their origin pairs.
    static void addBudgetTarget(SyncOperation& operation, int catKey, int subCatKey);
    // Their local keys on receipt; nullopt (logged) when this device does not have the subcategory.
    struct Target {
        int catKey = 0;
        int subCatKey = 0;
    };
    static std::optional<Target> localBudgetTarget(const SyncPayload::Reference& category,
                                                   const SyncPayload::Reference& subcategory);
};
