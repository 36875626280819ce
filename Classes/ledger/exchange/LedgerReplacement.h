#pragma once
// Replaces the ledger — Documents/brivane.db with its version.plist — by one unpacked into a folder
// (a restored backup, a group's received state). The files are checked before anything changes,
// swapped in together, and on any failure the current ledger stays as it was. Main thread only.
#include <string>

#include "Classes/ledger/exchange/RestoreOutcome.h"

class LedgerReplacement {
public:
    static constexpr const char* kDatabaseFile = "brivane.db";
    static constexpr const char* kVersionFile = "version.plist";

    // Checks the ledger in the folder: both files are there, and they pass IncomingLedger::check
    // (a version this program knows, the app's own tables and nothing that runs code); the answer's
    // version is the one the ledger stands at.
    static RestoreOutcome checkLedgerFiles(const std::string& folder);

    // After the same checks, carries the folder's database into the app's own ledger of its version
    // (IncomingLedger::makeOwn: its rows, texts without NUL characters), made beside the ledger with
    // a version.plist of that version, closes the database connection and puts the two in place of
    // the ledger's files; the folder's files stay as they were. Once they are in place, the largest keys of the
    // replaced ledger become KeyFloors, so that no new row takes a key the device has already given. Then clears every
    // cache (budget ranges, home totals, budget cycle, balances, money formats), so the next figure comes from the new
    // ledger, which the next SQL call opens (and upgrades when its version is older). A ledger the app could not open
    // is kept first (UnopenedLedger::keep), beside the new one.
    static RestoreOutcome replaceLedger(const std::string& folder);
    // The same, for a folder whose files checkLedgerFiles (or BackupContainer::unpack, which runs it)
    // has just passed with `checked`, so that a large ledger is not read through twice.
    static RestoreOutcome replaceLedger(const std::string& folder, const RestoreOutcome& checked);

    // Empties the receipts folder, copies every file of the folder whose extension is exactly
    // "jpg" into it under its own name, and removes each entry of the folder, whatever its kind.
    // Stops at the first removal or copy that fails.
    static RestoreOutcome restoreReceipts(const std::string& folder);

    // At a start, before the ledger is opened: a replacement that a killed process left half-done
    // is undone when the version file had not yet been moved in (the database goes back to the one
    // it replaced) and completed otherwise; either way the files it left beside the ledger go.
    // Answers whether there was anything to clear.
    static bool clearInterruptedReplacement();

    // Drops every figure computed from the ledger.
    static void clearCaches();
};
