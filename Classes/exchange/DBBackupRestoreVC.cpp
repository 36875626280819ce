/*
 * Gives callers a backup entry point that returns at once, whatever timer it gets.
 */
#include "Classes/exchange/DBBackupRestoreVC.h"

void DBBackupRestoreVC::takeBackupIfNeeded(fnd::Timer*) {}
