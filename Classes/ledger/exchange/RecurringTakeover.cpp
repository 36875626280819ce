/*
 * Moves the recurring rows of a restored ledger over to the device that now holds it, so that this
 * device generates them. It works only on a device with a settled identity that is not in a group.
 * One transaction updates four tables that share the columns used here, and the caller gets the
 * number of rows moved, or 0 when nothing was done or the commit failed.
 */
#include "Classes/ledger/exchange/RecurringTakeover.h"

#include <sqlcipher/sqlite3.h>

#include "Classes/ledger/core/DeviceIdentity.h"
#include "Classes/ledger/core/DeviceKeys.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/WriteTransaction.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/Sql.h"

using fnd::sql;

namespace {

constexpr const char* kRecurringTables[] = {"RecurringIncome", "RecurringTransfer", "RecurringExpense",
                                            "RecurringBill"};

bool inAGroup() {
    return Utilities::getSingleValueFromSql("SELECT inAGroup FROM SyncInfo;", "Couldn't get inAGroup Info") == "Y";
}

}  // namespace

int RecurringTakeover::takeOverAfterRestore() {
    // A device that has not settled its identity yet takes one from the ledger when it opens it.
    if (!DeviceIdentity::checkDeviceID() || inAGroup()) return 0;
    const int mine = DeviceKeys::getDeviceIdKey(DeviceIdentity::getDeviceID());
    // Key 0 would otherwise be written as the owner of the rows.
    if (mine == 0) return 0;
    const int others = fnd::intFromText(Utilities::getSingleValueFromSql(
        sql("SELECT count(*) FROM DeviceInfo WHERE key != %d;", mine), "Couldn't count the devices"));
    // With one other device every row of it is taken; with several, the rows the last generation
    // kept going.
    const fnd::SqlFragment kept(others == 1 ? "1" : "date(nextGenDate) > date((SELECT lastRun FROM Settings))");

    WriteTransaction tx;
    int taken = 0;
    for (const char* table : kRecurringTables) {
        const fnd::SqlFragment t(table);
        // A row with key 7 is left alone when this device already owns one with deviceKey 7, so
        // the pair stays unique.
        tx.exec(sql("UPDATE %@ SET deviceIdKey = %d, deviceKey = key WHERE deviceIdKey != %d and %@ "
                    "and NOT EXISTS (SELECT 1 FROM %@ AS mine WHERE mine.deviceIdKey = %d and mine.deviceKey = "
                    "%@.key);",
                    t, mine, mine, kept, t, mine, t),
                "Couldn't take over the recurring rows");
        // sqlite3_changes covers the latest statement only, so it is read after each update.
        taken += sqlite3_changes(Utilities::theDateBase());
    }
    if (!tx.commit()) return 0;
    if (taken > 0) fnd::logf("This device now generates %d recurring rows of the restored ledger", taken);
    return taken;
}
