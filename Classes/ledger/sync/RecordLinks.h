#pragma once
// Which columns of the shared tables name a record of a replicated table, and what the record's
// delete does to the rows that name it: in one table, for every kind, the same on the device that
// deletes and on every device that applies its delete, wherever the delete stands in the relay's
// order. So no row is left naming a record that the family's books no longer hold.
//
//   - a category or subcategory that an entry, bill or schedule names stays (its delete leaves it);
//   - the rows that go with an account or a payee (transfers, recurring transfers, the bills and
//     recurring bills paid to it) go with it: the delete of the account or payee removes them
//     itself, with their movements;
//   - every other row that names the deleted record keeps no link to it: an entry without an
//     account or payee, an expense without the bill it paid, a bill unpaid without the entry that
//     paid it, an entry or bill without the schedule it was made from.
#include <vector>

#include "Classes/ledger/sync/ReplicatedTable.h"

class WriteTransaction;

class RecordLinks {
public:
    // Whether a row names the record `key` of `table` that keeps it: its delete leaves it then.
    static bool keepsIt(WriteTransaction& tx, ReplicatedTable table, int key);
    // In `tx`, before the record `key` of `table` and the rows that go with it are deleted: every
    // other row naming one of them keeps no link to it.
    static void release(WriteTransaction& tx, ReplicatedTable table, int key);

    // A record that a row names and no row of its table holds.
    struct Missing {
        ReplicatedTable target;
        int key = 0;
        // The row may keep no link to it, as the record's delete would have left it; otherwise it
        // keeps the record or goes with it, and cannot stand without it.
        bool mayUnlink = false;
        // A record that stays while a row names it (a category): gone only from a ledger damaged
        // outside the app.
        bool keptByRows = false;
        const char* column = "";
    };
    // Every record the row `key` of `table` names that no row holds, read in `tx`.
    static std::vector<Missing> missing(WriteTransaction& tx, ReplicatedTable table, int key);
    // In `tx`: the row `key` of `table` names `now` where it named the missing record (0: no link,
    // with what its delete sets beside).
    static void relink(WriteTransaction& tx, ReplicatedTable table, int key, const Missing& named, int now);
};
