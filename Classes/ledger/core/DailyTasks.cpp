#include "Classes/ledger/core/DailyTasks.h"

#include "Classes/ledger/core/AccountBalanceCache.h"
#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/BudgetAmountCache.h"
#include "Classes/ledger/core/HomeSection.h"
#include "Classes/ledger/core/LedgerDate.h"
#include "Classes/ledger/core/LedgerHooks.h"
#include "Classes/ledger/core/RecurringEntryGeneration.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/DbSync.h"
#include "Classes/ledger/sync/WriteBatch.h"
#include "Platform/foundation/Sql.h"

namespace {

// The day of a SQLite datetime text "yyyy-MM-dd HH:mm:ss"; nothing for any other text.
std::optional<LedgerDate> dayOfDateTime(const std::string& text) {
    if (text.size() != 19 || text[10] != ' ' || text[13] != ':' || text[16] != ':') return std::nullopt;
    return LedgerDate::fromText(std::string_view(text).substr(0, 10));
}

}  // namespace

bool DailyTasks::isFirstRunOfDay() {
    const std::string last = Utilities::getSingleValueFromSql("select datetime(lastRun, 'start of day') from settings;",
                                                              "Couldn't get lastRun");
    const std::string now =
        Utilities::getSingleValueFromSql("select datetime('now', 'localtime');", "Couldn't get the time");
    const std::string today = Utilities::getSingleValueFromSql(fnd::sql("select datetime(%@, 'start of day');", now),
                                                               "Couldn't get the start of today");
    const auto lastDay = dayOfDateTime(last);
    const auto thisDay = dayOfDateTime(today);
    return lastDay && thisDay && *lastDay < *thisDay;
}

void DailyTasks::runConsistencyChecks() {
    Utilities::runSql("DELETE FROM Expense WHERE catKey not in (SELECT key from Category);",
                      "Consistency check 1 failed");
    Utilities::runSql("DELETE FROM Expense WHERE subCatKey not in (SELECT key from SubCategory);",
                      "Consistency check 2 failed");
    Utilities::runSql("DELETE FROM DeviceInfo WHERE deviceId = '' or deviceId = '0';", "Consistency check 3 failed");
    Utilities::runSql("DELETE FROM Expense WHERE catKey > 0 and subCatKey = 0;", "failed db clean up task 1");
    Utilities::runSql("DELETE FROM BudgetHistory WHERE startDate < date('0000-01-01'); vacuum;",
                      "failed db clean up task 2");
}

DailyTasks::Generation DailyTasks::autoGenerateEntries() {
    if (!DbSync::checkDeviceID()) return Generation::NotRun;
    // One transaction for the whole generation, each write in a savepoint of it.
    WriteBatch batch;
    const std::string now =
        Utilities::getSingleValueFromSql("select datetime('now', 'localtime');", "Couldn't get the time");
    // Every generator runs, whatever the ones before it answered.
    bool generated = RecurringEntryGeneration::generateRecurringIncomes();
    generated = RecurringEntryGeneration::generateRecurringTransfers() || generated;
    generated = RecurringEntryGeneration::generateRecurringExpenses() || generated;
    generated = RecurringEntryGeneration::generateRecurringBills() || generated;
    generated = RecurringEntryGeneration::generateBudgetHistory() || generated;
    Utilities::runSql(fnd::sql("UPDATE settings SET lastRun = datetime(%@);", now), "Couldn't update lastRun time");
    batch.commit();
    if (!generated) return Generation::Nothing;
    BudgetAmountCache::invalidateAll();
    AccountBalanceCache::invalidateAllAccounts();
    return Generation::Generated;
}

std::string DailyTasks::accountCurrenciesToRefresh() {
    const std::string home = BVAppSettings::getNativeCurrency();
    std::string joined;
    for (const auto& code : Utilities::getMultiValuesFromSql("SELECT DISTINCT currency FROM Account WHERE deleteOK = "
                                                             "'Y';",
                                                             "Couldn't get the accounts' currencies"))
        if (code != home) joined += (joined.empty() ? "" : ",") + code;
    return joined;
}

void DailyTasks::fetchExchangeRates() {
    Utilities::updateAccountExchangeRates(accountCurrenciesToRefresh());
    AccountBalanceCache::invalidateAllAccounts();
    LedgerHooks::refreshHomeSection(HomeSectionAll);
}

bool DailyTasks::billRemindersOn() {
    return Utilities::getSingleValueFromSql("SELECT showBillReminders FROM Settings;",
                                            "Couldn't get showBillReminders") == "Y";
}
