#pragma once
// Replaces the ledger — Documents/brivane.db with its version.plist — by one unpacked into a folder
// (a restored backup, a group's received state). The files are checked before anything changes,
// swapped in together, and on any failure the current ledger stays as it was. Main thread only.
#include <functional>
#include <string>

#include "Classes/ledger/exchange/RestoreOutcome.h"

class LedgerReplacement {
public:
    static constexpr const char* kDatabaseFile = "brivane.db";
    static constexpr const char* kVersionFile = "version.plist";

    // What comes with a new ledger besides its two files. Whatever must follow its arrival travels
    // in the incoming database or is swapped in with it, so that a process killed at any moment of
    // the replacement leaves either the old ledger whole or the new one with all of it.
    struct Arrival {
        // The folder's files whose extension is exactly "jpg" take the place of the receipt photos,
        // swapped in with the ledger; otherwise the device's photos stay.
        bool replacesReceipts = false;
        // Writes into the incoming database, before it takes the ledger's place, what must follow
        // its arrival (LedgerFollowUp::carry); false stops the replacement with nothing changed.
        std::function<bool(const std::string& database)> carry;
    };

    // Checks the ledger in the folder: both files are there, and they pass IncomingLedger::check
    // (a version this program knows, the app's own tables and nothing that runs code); the answer's
    // version is the one the ledger stands at.
    static RestoreOutcome checkLedgerFiles(const std::string& folder);

    // After the same checks, carries the folder's database into the app's own ledger of its version
    // (IncomingLedger::makeOwn: its rows, texts without NUL characters), made beside the ledger with
    // a version.plist of that version, and lets `arrival` write into it. The largest keys of the
    // ledger in place become KeyFloors, so that no new row takes a key the device has already given.
    // Then closes the database connection and puts the two, and the receipt photos the arrival
    // brings, in place of the ledger's; the folder's files stay as they were. Then clears every
    // cache (budget ranges, home totals, budget cycle, balances, money formats), so the next figure
    // comes from the new ledger, which the next SQL call opens (and upgrades when its version is
    // older). A ledger the app could not open is kept first (UnopenedLedger::keep), beside the new one.
    static RestoreOutcome replaceLedger(const std::string& folder, const Arrival& arrival);
    static RestoreOutcome replaceLedger(const std::string& folder);
    // The same, for a folder whose files checkLedgerFiles (or BackupContainer::unpack, which runs it)
    // has just passed with `checked`, so that a large ledger is not read through twice.
    static RestoreOutcome replaceLedger(const std::string& folder, const RestoreOutcome& checked,
                                        const Arrival& arrival);
    static RestoreOutcome replaceLedger(const std::string& folder, const RestoreOutcome& checked);

    // At a start, before the ledger is opened: a replacement that a killed process left half-done
    // is undone when the version file had not yet been moved in (the database and the receipt
    // photos go back to those it replaced) and completed otherwise; either way the files it left
    // beside the ledger go. Answers whether there was anything to clear.
    static bool clearInterruptedReplacement();

    // Drops every figure computed from the ledger.
    static void clearCaches();

    // Tests only: `watcher` is told the name of each step of a replacement and of what follows it
    // (LedgerFollowUp) as it is done, so that a test can keep the disk as a kill at that moment
    // leaves it. An empty one tells nobody.
    static void watchSteps(std::function<void(const std::string& step)> watcher);
    static void stepDone(const std::string& step);
};
