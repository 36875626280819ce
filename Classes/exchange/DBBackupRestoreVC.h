#pragma once
// The cloud-storage backups. For now only the entry point the daily generation calls.
#include "Platform/foundation/RunLoop.h"

class DBBackupRestoreVC {
public:
    // Takes the cloud-storage backup when a client is signed in and the schedule has no next backup
    // date in the future; otherwise nothing. The argument is not used (callers pass nullptr or the
    // firing timer). Entry point only: no cloud-storage client can be signed in yet, so it does
    // nothing.
    static void takeBackupIfNeeded(fnd::Timer* timer);
};
