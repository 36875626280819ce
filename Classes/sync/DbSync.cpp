#include "Classes/sync/DbSync.h"

// Entry points only; the device identity and the sync cycle fill them in.
std::string DbSync::getDeviceID() { return {}; }
void DbSync::checkDeviceID() {}
int DbSync::getDeviceIdKey(const std::string&) { return 0; }
void DbSync::updateDeviceIdIfNeeded() {}
void DbSync::startSyncChecks() {}
void DbSync::stopSyncChecks() {}
void DbSync::syncNow() {}
void DbSync::fireUpdates() {}
