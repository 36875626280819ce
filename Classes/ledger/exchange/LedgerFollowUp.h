#pragma once
// What must follow a ledger's arrival in place of the device's own (a restored backup, a group's
// state received), carried in the arriving ledger itself: written into it as rows of a table
// LedgerFollowUp before it takes the old one's place (LedgerReplacement::Arrival), and done once it
// has opened - right after the replacement or, when the process was killed before they were all
// done, at the next start, before the app uses the ledger. A step is forgotten once done; each can
// be done again, so that one a kill cut off runs whole at the next open. The table goes with the
// last step: a ledger holds it only between its arrival and its first open. Main thread only.
#include <string>
#include <vector>

class LedgerFollowUp {
public:
    enum class Step {
        // The bank logins go with the ledger they belonged to: the store, then its option files,
        // which go whether or not the store was still there.
        RemoveCredentials,
        // What the sender of a group's state kept of its own part in the sync is not this device's
        // (DbSync::forgetOwnSync).
        ForgetSendersSync,
        // When the device's own changes reach a later place in the relay's order than the ledger
        // stands at, they come back from the relay's log (DbSync::fetchOwnChangesAgain).
        FetchOwnChangesAgain,
        // Outside a group, the recurring rows of the backup's device become this device's
        // (RecurringTakeover::takeOverAfterRestore).
        TakeOverRecurring,
    };
    struct Noted {
        Step step;
        long long reached = 0;  // FetchOwnChangesAgain: the place the device's own changes reach
    };

    // Writes `steps` into the database at `database`, a ledger about to arrive, in their order and
    // in place of any it holds: what follows a ledger's arrival is the taking device's to say,
    // never the ledger's maker's. False when they could not be written.
    static bool carry(const std::string& database, const std::vector<Noted>& steps);

    // Does the steps the open ledger holds, in their order; at every open of the ledger.
    static void finishArrival();
};
