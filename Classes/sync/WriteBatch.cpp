/*
 * Holds one transaction for many writes, with a shared flag telling whether a batch is open.
 */
#include "Classes/sync/WriteBatch.h"

#include "Classes/core/Utilities.h"

namespace {
bool batchOpen = false;
}  // namespace

WriteBatch::WriteBatch() {
    // A nested batch stays closed: its commit answers false and its end rolls nothing back.
    if (batchOpen) return;
    open_ = Utilities::runSql("BEGIN TRANSACTION;", "Couldn't begin transaction");
    batchOpen = open_;
}

WriteBatch::~WriteBatch() {
    if (!open_) return;
    Utilities::runSql("ROLLBACK TRANSACTION;", "Couldn't roll back transaction");
    batchOpen = false;
}

bool WriteBatch::commit() {
    if (!open_) return false;
    const bool committed = Utilities::runSql("COMMIT TRANSACTION;", "Couldn't commit transaction");
    // open_ stays true, so the destructor still rolls back.
    if (!committed) return false;
    open_ = false;
    batchOpen = false;
    return true;
}

bool WriteBatch::isOpen() { return batchOpen; }
