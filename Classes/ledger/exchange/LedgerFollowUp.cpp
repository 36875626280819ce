/*
 * Keeps a small to-do list inside a ledger and works it off once that ledger is open. carry writes
 * the list through a connection of its own to the arriving file; finishArrival later reads it from
 * the app's open database. Each turn takes the row with the lowest id, performs its step and only
 * then deletes the row, so a step cut short is found again. The table is dropped when no row is
 * left.
 */
#include "Classes/ledger/exchange/LedgerFollowUp.h"

#include <sqlcipher/sqlite3.h>

#include <array>
#include <memory>
#include <optional>

#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/core/db.h"
#include "Classes/ledger/exchange/LedgerReplacement.h"
#include "Classes/ledger/exchange/RecurringTakeover.h"
#include "Classes/ledger/exchange/SecureDB.h"
#include "Classes/ledger/sync/DbSync.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"
#include "Platform/foundation/Utf8.h"

namespace {

using Step = LedgerFollowUp::Step;

// The names the rows keep: a ledger outlives the program that wrote it.
constexpr std::array<std::pair<Step, const char*>, 4> kNames = {{
    {Step::RemoveCredentials, "RemoveCredentials"},
    {Step::ForgetSendersSync, "ForgetSendersSync"},
    {Step::FetchOwnChangesAgain, "FetchOwnChangesAgain"},
    {Step::TakeOverRecurring, "TakeOverRecurring"},
}};

const char* nameOf(Step step) {
    for (const auto& [s, name] : kNames)
        if (s == step) return name;
    return "";
}

// An unknown name gives nothing, and finishArrival then drops the row without doing anything.
std::optional<Step> stepNamed(const std::string& name) {
    for (const auto& [s, n] : kNames)
        if (name == n) return s;
    return std::nullopt;
}

// One row a step, done in the order of `id`; made in a ledger about to arrive, and gone once its
// steps are done, so that a ledger holds it only between the two.
constexpr const char* kTable =
    "CREATE TABLE IF NOT EXISTS LedgerFollowUp (id INTEGER PRIMARY KEY, step TEXT NOT NULL, reached INTEGER);";

// Asked of sqlite_master because most ledgers have no such table, and selecting from it would then
// be an error.
bool holdsTheTable() {
    return Utilities::getSingleValueFromSql(
               "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'LedgerFollowUp';",
               "Couldn't look for the steps after the ledger's arrival") == "1";
}

struct Close {
    void operator()(sqlite3* handle) const { sqlite3_close_v2(handle); }
};

struct Pending {
    long long id = 0;
    std::string name;
    long long reached = 0;
};

// The row is copied out and the statement gone before the step runs, so no read of the table stays
// open while the step works on the ledger or its row is deleted. A `reached` left NULL reads as 0.
std::optional<Pending> firstPending() {
    fnd::SqlStatement first(Utilities::theDateBase(),
                            "SELECT id, step, ifnull(reached, 0) FROM LedgerFollowUp ORDER BY id LIMIT 1;");
    if (!first.step()) return std::nullopt;
    return Pending{first.columnInt64(0), first.columnText(1), first.columnInt64(2)};
}

void perform(Step step, long long reached) {
    switch (step) {
        case Step::RemoveCredentials:
            // Run again after a kill between the two, the store is gone already: its option files
            // still go.
            SecureDB::removeStore();
            LedgerReplacement::stepDone("credentials store removed");
            SecureDB::removeOptionFiles();
            return;
        case Step::ForgetSendersSync:
            DbSync::forgetOwnSync();
            return;
        case Step::FetchOwnChangesAgain:
            // With own changes reaching 120, a ledger standing at 100 fetches them again; one at
            // 120 or beyond already covers them.
            if (reached > DbSync::storedPlace()) DbSync::fetchOwnChangesAgain();
            return;
        case Step::TakeOverRecurring:
            RecurringTakeover::takeOverAfterRestore();
            return;
    }
}

}  // namespace

bool LedgerFollowUp::carry(const std::string& database, const std::vector<Noted>& steps) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(database.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    // SQLite usually hands back a handle even when opening fails, so it is owned before the result
    // is looked at.
    const std::unique_ptr<sqlite3, Close> handle(raw);
    if (rc != SQLITE_OK) return false;
    const std::string where = "Couldn't write what follows the new ledger";
    // Clearing the old rows and writing the new ones share one transaction, so the file holds
    // either the former list or the whole new one. A return before COMMIT leaves nothing behind,
    // as closing the connection undoes what is open.
    if (!db::execute(raw, kTable, where) || !db::execute(raw, "BEGIN;", where) ||
        !db::execute(raw, "DELETE FROM LedgerFollowUp;", where))
        return false;
    for (const Noted& noted : steps) {
        // No id is given: in the emptied table SQLite numbers the rows 1, 2, 3 and so on, which
        // keeps the order of `steps` for firstPending.
        fnd::SqlStatement insert(raw, "INSERT INTO LedgerFollowUp (step, reached) VALUES (?, ?);");
        const bool bound =
            insert.bind(1, std::string_view(nameOf(noted.step))) &&
            (noted.step == Step::FetchOwnChangesAgain ? insert.bind(2, noted.reached) : insert.bindNull(2));
        if (!bound || !insert.execute()) {
            db::execute(raw, "ROLLBACK;", where);
            return false;
        }
    }
    return db::execute(raw, "COMMIT;", where);
}

void LedgerFollowUp::finishArrival() {
    if (!db::heldDataBase() || !holdsTheTable()) return;  // an open that failed, or nothing arrived
    // Ends because each turn deletes the row it took; steps noted later wait until the earlier
    // ones are gone.
    while (const auto pending = firstPending()) {
        if (const auto step = stepNamed(pending->name)) {
            fnd::logf("After the ledger's arrival: %@", pending->name);
            perform(*step, pending->reached);
            LedgerReplacement::stepDone(pending->name + " done");
        } else {
            // The name comes from the ledger file and may be of any length, so only its start is
            // logged. The row is deleted below like the others and does not hold up those after
            // it.
            fnd::logf("A step after the ledger's arrival that this version does not know is passed over: %@",
                      fnd::firstCharacters(pending->name, 64));
        }
        // If the row cannot be deleted the loop must stop, or firstPending would return the same
        // step without end. What remains is tried at the next call.
        if (!Utilities::runSql(fnd::sql("DELETE FROM LedgerFollowUp WHERE id = %d;", pending->id),
                               "Couldn't forget a step done after the ledger's arrival"))
            return;
        LedgerReplacement::stepDone(pending->name + " forgotten");
    }
    // The ledger is the app's own again, table for table, as a backup of it must be to be taken as
    // it stands.
    if (Utilities::getSingleValueFromSql("SELECT count(*) FROM LedgerFollowUp;", "") != "0") return;
    Utilities::runSql("DROP TABLE LedgerFollowUp;", "Couldn't drop the steps after the ledger's arrival");
}
