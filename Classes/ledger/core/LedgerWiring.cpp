/*
 * Registers the ledger's listeners, once per process, in the order they must run. Since
 * LedgerEvents::tell calls them one after another on the telling thread, each line here finishes
 * before the next listener of the same event starts. Moving a line within its event therefore
 * changes the order of work at each open or close.
 */
#include "Classes/ledger/core/LedgerWiring.h"

#include <mutex>

#include "Classes/ledger/core/AccountBalanceCache.h"
#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/BillReminderSchedule.h"
#include "Classes/ledger/core/BudgetAmountCache.h"
#include "Classes/ledger/core/DailyTasks.h"
#include "Classes/ledger/core/KeyFloors.h"
#include "Classes/ledger/core/LedgerEvents.h"
#include "Classes/ledger/core/RowCapture.h"
#include "Classes/ledger/core/db.h"
#include "Classes/ledger/exchange/LedgerFollowUp.h"
#include "Classes/ledger/sync/DbSync.h"
#include "Classes/ledger/sync/WriteStatement.h"

void LedgerWiring::connect() {
    static std::once_flag connected;
    // LedgerEvents::listen only appends, so a second registration would run each listener twice;
    // call_once also makes a concurrent caller wait until the list is complete.
    std::call_once(connected, [] {
        using Event = LedgerEvents::Event;
        // A compaction the clean-up left running ends on the connection it began on.
        LedgerEvents::listen(Event::ConnectionClosing, &DailyTasks::waitForCompaction);
        LedgerEvents::listen(Event::ConnectionClosing, &WriteStatement::forgetAll);
        LedgerEvents::listen(Event::ConnectionClosing, &KeyFloors::forget);
        LedgerEvents::listen(Event::LedgerClosed, &BVAppSettings::initCurrency);
        LedgerEvents::listen(Event::LedgerClosed, &BudgetAmountCache::invalidateAll);
        LedgerEvents::listen(Event::LedgerClosed, &AccountBalanceCache::invalidateAllAccounts);
        LedgerEvents::listen(Event::LedgerOpened, &RowCapture::installOnLedger);
        LedgerEvents::listen(Event::LedgerOpened, &DbSync::updateDeviceIdIfNeeded);
        // What must follow a ledger's arrival is done before the app uses it.
        LedgerEvents::listen(Event::LedgerOpened, &LedgerFollowUp::finishArrival);
        // Wrapped in a lambda because a listener takes no arguments.
        LedgerEvents::listen(Event::DataStepsDue, [] { db::performDataUpgradeAsync(nullptr); });
        LedgerEvents::listen(Event::RoutineDue, &BillReminderSchedule::rebuild);
    });
}
