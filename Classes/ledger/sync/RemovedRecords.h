#pragma once
// The categories, subcategories, accounts and payees the family's order removed, each kept as the
// order left it, on every device that applies the delete: its row and the rows that are part of it
// (an account's opening balance, a subcategory's budgets), and the transfers that went with an
// account. The family keeps one rule when a delete meets a use, "use wins" (the README's family
// section), and the relay's order decides it alike everywhere: a change ordered after the delete
// that uses the removed record brings the record back before it applies, and a change of a
// transfer that went with its account brings that transfer back; a use ordered before the delete
// goes with it.
//
// Records are named as ChangeSubjects names them: "Account:<creating device>:<its key there>".
// The rows are kept in the ledger (RemovedRecord), each as a JSON object of its columns, until a
// change brings the record back or the device leaves its group.
#include <optional>
#include <string>
#include <vector>

#include "Classes/ledger/sync/ReceivedOperation.h"
#include "Classes/ledger/sync/ReplicatedTable.h"
#include "Platform/foundation/Value.h"

class WriteTransaction;

class RemovedRecords {
public:
    // Keeps the row of the record with that key, and the rows that are part of it, in `tx`, before
    // `tx` removes them. Outside a group, and for a record without an origin the family knows (no
    // device identifier), nothing is kept: no other device can name it.
    static void keep(WriteTransaction& tx, ReplicatedTable table, int key);
    // Keeps the rows that go with the account or payee `key` that `tx` removes, each under its own
    // name: an account's transfers, recurring transfers and transfer bills, a payee's bills and
    // recurring bills.
    static void keepWhatGoesWith(WriteTransaction& tx, ReplicatedTable owner, int key);

    // Whether rows of the named record are kept.
    static bool has(const std::string& record);
    // Brings the named record back as it was: its row under its old key when that is free (else a
    // new one), the rows kept as part of it, and the removed records it names (an account a
    // recurring transfer pays into), each brought back in turn. Answers its key; 0 when nothing is kept or a write
    // failed (then nothing of it is stored).
    // `changedBy`: the change that brings it back; a record of a kind the change names, but not that
    // one, is not brought back with it (a transfer moved off the deleted account it went with).
    static int restore(const std::string& record, const ReceivedOperation* changedBy = nullptr);
    // Forgets what is kept of the named record (a delete of the record itself arrived).
    static void forget(const std::string& record);
    // Forgets everything kept (leaving a group, joining one, a ledger received from the primary).
    static void forgetAll();

    // What a received change needs before it applies, under "use wins".
    struct Prepared {
        // It names a category, subcategory, account or payee that this device neither has nor
        // kept: it is not applied.
        bool missing = false;
    };
    // Brings back every removed category, subcategory, account and payee the change uses, and the
    // transfer it changes when that went with its account; a delete forgets the copy of its record.
    static Prepared prepare(const ReceivedOperation& operation);
    // An apply entry found a record the change names missing (one named without its device):
    // the dispatcher asks after each entry, and counts the change as not applied.
    static void noteMissing();
    static bool takeMissing();
    // The table a record's name begins with; false when it names none of the replicated tables.
    static bool tableOf(const std::string& record, ReplicatedTable& table);

private:
    // The restore, in a transaction of its own or (needTrans false) the caller's.
    static int restoreIn(const std::string& record, bool needTrans, const ReceivedOperation* changedBy = nullptr);
    // Brings back, in `tx`, each removed record that the row `key` of `table`, just put back, names;
    // a row that may keep no link to a record gone keeps none. False when it names a record gone and
    // not kept, without which it cannot stand.
    static bool bringBackNamed(WriteTransaction& tx, ReplicatedTable table, int key,
                               const ReceivedOperation* changedBy);
    static std::string keptWithKey(ReplicatedTable table, int key);
    // Keeps the rows of `table` whose `column` names the record `key` that `tx` removes, each
    // under its own name (the transfers of an account).
    // `condition` is further SQL of the program's own (" AND t.billType = 1").
    static void keepGoingWith(WriteTransaction& tx, ReplicatedTable table, const char* column, int key,
                              const std::string& condition);
};
