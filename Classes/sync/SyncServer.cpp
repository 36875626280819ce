/*
 * Answers group questions from the local database, reading it anew on each call. A flag counts as
 * set only when it is exactly "Y".
 */
#include "Classes/sync/SyncServer.h"

#include "Classes/core/Utilities.h"
#include "Classes/sync/DbSync.h"
#include "Platform/foundation/Sql.h"

bool SyncServer::isInAGroup() {
    return Utilities::getSingleValueFromSql("SELECT inAGroup FROM SyncInfo;", "Couldn't get inAGroup Info") == "Y";
}

bool SyncServer::amIPrimary() {
    // Looks only at the row carrying this device's own id.
    return Utilities::getSingleValueFromSql(
               fnd::sql("SELECT isPrimary FROM DeviceInfo WHERE deviceId = %@;", DbSync::getDeviceID()),
               "Couldn't get isPrimary Info") == "Y";
}

bool SyncServer::opOkayForSync(int) { return true; }

bool SyncServer::opOkayForSyncForced(int) { return true; }

bool SyncServer::primaryOpOkayForSync() { return true; }
