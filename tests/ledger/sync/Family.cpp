/*
 * Runs several devices and their relay inside one process: each device is a folder with a ledger
 * in it, and the relay is a vector of changes numbered from 1. The open database, the Documents
 * folder, the device's identifier and the cached figures belong to the process, so use() swaps
 * them together, and work on a device starts there. An upload copies waiting SyncUpdate rows into
 * the log and marks them sent; a download hands DbSync the entries after lastUpdateSeq in batches.
 * To compare ledgers, rows are read as text with local keys replaced by origins, then checked
 * against a ledger fed from the log alone.
 */
#include "Family.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <utility>

#include "Classes/ledger/core/AccountBalanceCache.h"
#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/BudgetAmountCache.h"
#include "Classes/ledger/core/BudgetCalc.h"
#include "Classes/ledger/core/DeviceIdentity.h"
#include "Classes/ledger/core/HomeViewCache.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/exchange/BackupContainer.h"
#include "Classes/ledger/exchange/LedgerReplacement.h"
#include "Classes/ledger/exchange/LedgerRestore.h"
#include "Classes/ledger/sync/DbSync.h"
#include "Classes/ledger/sync/StateAskedNote.h"
#include "Classes/ledger/sync/SyncOutbox.h"
#include "Classes/ledger/sync/SyncServer.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/PropertyList.h"
#include "Platform/foundation/RunLoop.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"
#include "SyncTestSupport.h"

namespace synctest {

namespace {

// The oracle's device identifier. It has a folder but is not in devices_, so settle() uploads
// nothing from it, and its ledger moves on when oracleRows() downloads into it.
const std::string kOracle = "0000000F-0000-4000-8000-0000000000F0";

// The largest key of each table in a fresh ledger: the seed's rows, which every ledger holds as its
// own device's (or as the device's whose initial data it took), up to there; no other row has an
// origin key as small.
std::map<std::string, int>& seedKeys() {
    // use() fills this when it makes a device's first ledger. It lives as long as the process, as
    // the template ledgers do, so a family that starts from copies still finds the numbers. A
    // table without an entry reads as 0 through operator[], and then its rows with a positive
    // origin key are named by their device.
    static std::map<std::string, int> keys;
    return keys;
}

// "<device>/<origin key>" of the row of `table` whose key is the SQL expression `key` ("seed/<key>"
// for a row of the seed, whichever device's it is); "none" for no key, "gone" for a key no row holds.
std::string originOf(const std::string& table, const std::string& key) {
    // With a seed maximum of 30, origin key 12 gives "seed/12" and origin key 31 made by device D
    // gives "D/31". The inner SELECT is NULL when no row has the key, and the last CASE then tells
    // the two reasons apart: NULL, 0 or -1 is "none", 57 is "gone". The alias o belongs to this
    // expression, so callers name their own rows t or a.
    return fnd::format(
        "ifnull((SELECT CASE WHEN o.deviceKey <= %d THEN 'seed/' || o.deviceKey ELSE ifnull((SELECT deviceId FROM "
        "DeviceInfo WHERE key = o.deviceIdKey), '') || '/' || o.deviceKey END FROM %@ o WHERE o.key = %@), CASE WHEN "
        "ifnull(%@, 0) IN (0, -1) THEN 'none' ELSE 'gone' END)",
        seedKeys()[table], table, key, key);
}

// A column that holds the local key of a row in another table. With an empty `table`, `otherwise`
// lists two candidates, such as "Payee|Account".
struct Reference {
    const char* column;
    std::string table;  // "" : by the row's billType, payees (0) or accounts (1)
    std::string otherwise = "";
};

// How one table is written as text. A column in neither list is compared by its value, so a new
// plain column joins the comparison by itself. A new key column needs a Reference: its number may
// differ between two ledgers that hold the same record.
struct Shared {
    std::string table;
    std::vector<Reference> references;
    std::vector<std::string> left;  // columns that are the device's own
};

const std::vector<Shared>& sharedTables() {
    static const std::vector<Shared> tables = {
        // The place in the lists (seqNum) is each device's own: no change carries it.
        {"Category", {}, {"deleteOK", "seqNum"}},
        {"SubCategory", {{"catKey", "Category"}, {"payFrom", "Account"}, {"payee", "Payee"}}, {"deleteOK", "seqNum"}},
        {"Expense",
         {{"catKey", "Category"},
          {"subCatKey", "SubCategory"},
          {"masterKey", "Expense"},
          {"payFrom", "Account"},
          {"payeeKey", "Payee"},
          {"billKey", "Bill"},
          {"recurringKey", "RecurringExpense"}},
         {"includesReceipt"}},
        {"Income", {{"masterKey", "Income"}, {"addIncomeTo", "Account"}, {"recurringKey", "RecurringIncome"}}, {}},
        {"Bill",
         {{"payeeKey", "", "Payee|Account"},
          {"expenseKey", "", "Expense|Transfer"},
          {"recurringKey", "RecurringBill"},
          {"catKey", "Category"},
          {"subCatKey", "SubCategory"},
          {"fromAccountKey", "Account"}},
         {}},
        {"Payee", {}, {}},
        {"Account", {}, {"deleteOK", "seqNum"}},
        {"Transfer",
         {{"fromAccount", "Account"},
          {"toAccount", "Account"},
          {"billKey", "Bill"},
          {"recurringKey", "RecurringTransfer"}},
         {}},
        {"RecurringExpense",
         {{"subCatKey", "SubCategory"}, {"catKey", "Category"}, {"payFrom", "Account"}, {"payee", "Payee"}},
         {"startDate", "madeCount", "madeThrough"}},
        {"RecurringIncome", {{"addIncomeTo", "Account"}}, {"startDate", "madeCount", "madeThrough"}},
        {"RecurringTransfer",
         {{"fromAccount", "Account"}, {"toAccount", "Account"}},
         {"startDate", "madeCount", "madeThrough"}},
        {"RecurringBill",
         {{"payeeOrAccountKey", "", "Payee|Account"},
          {"catKey", "Category"},
          {"subCatKey", "SubCategory"},
          {"fromAccountKey", "Account"}},
         {"startDate", "madeCount", "madeThrough"}},
        {"BudgetSettings", {{"catKey", "Category"}, {"subCatKey", "SubCategory"}}, {}},
        {"BudgetHistory", {{"catKey", "Category"}, {"subCatKey", "SubCategory"}}, {}},
        {"BudgetFuture", {{"catKey", "Category"}, {"subCatKey", "SubCategory"}}, {}},
        {"Budget", {{"catKey", "Category"}, {"subCatKey", "SubCategory"}}, {}},
    };
    return tables;
}

std::string referenceSql(const Reference& reference) {
    const std::string key = std::string("t.") + reference.column;
    if (!reference.table.empty()) return originOf(reference.table, key);
    // "Payee|Account" has its bar at position 5: substr(6) is Account, taken for billType 1, and
    // substr(0, 5) is Payee, taken for other values. The choice is left to SQL because billType
    // differs from row to row.
    const auto bar = reference.otherwise.find('|');
    return "CASE WHEN t.billType = 1 THEN " + originOf(reference.otherwise.substr(bar + 1), key) + " ELSE " +
           originOf(reference.otherwise.substr(0, bar), key) + " END";
}

std::vector<std::string> columnsOf(const std::string& table) {
    std::vector<std::string> names;
    // Column 1 of table_info is the column's name. SQLite answers an unknown table with no rows
    // instead of an error, so the expectation below is what catches a misspelled table.
    fnd::SqlStatement read(Utilities::theDateBase(), "PRAGMA table_info(" + table + ");");
    while (read.step()) names.push_back(read.columnText(1));
    EXPECT_FALSE(names.empty()) << table;
    return names;
}

// Builds one SELECT that writes a row as a single string, for example "Payee D/31|name='Z'|...".
// quote() turns NULL into the text NULL; a bare NULL in the concatenation would make the whole row
// NULL.
std::vector<std::string> rowsOf(const Shared& shared) {
    std::string select = "'" + shared.table + " '";
    const std::vector<std::string> names = columnsOf(shared.table);
    // A table without a deviceKey column has no origin to print, so its rows are told apart by
    // their contents alone.
    const bool keyed = std::find(names.begin(), names.end(), "deviceKey") != names.end();
    select += keyed ? " || " + originOf(shared.table, "t.key") : std::string();
    for (const std::string& name : names) {
        // These numbers are local to a ledger. In a keyed table the origin at the start of the
        // text already says what they mean across devices.
        if (name == "key" || name == "deviceIdKey" || name == "deviceKey") continue;
        if (std::find(shared.left.begin(), shared.left.end(), name) != shared.left.end()) continue;
        const auto reference = std::find_if(shared.references.begin(), shared.references.end(),
                                            [&](const Reference& r) { return name == r.column; });
        select += " || '|" + name + "=' || " +
                  (reference != shared.references.end() ? referenceSql(*reference) : "quote(t.\"" + name + "\")");
    }
    return column("SELECT " + select + " FROM " + shared.table + " t;");
}

// Each device's ledger as it first opened, in the group: later families start from a copy, which
// opens in a fraction of the time a ledger made from the seed takes.
std::string templates() {
    // mkdtemp writes the final name over the X's, so the buffer has to be a writable array that
    // lives as long as the process. The static `made` runs the creation once, and the atexit
    // handler removes the folder when the process ends normally.
    static char folder[] = "/tmp/brivane-family-XXXXXX";
    static const bool made = [] {
        if (!mkdtemp(folder)) return false;
        std::atexit([] { fnd::Files::remove(folder); });
        return true;
    }();
    return made ? folder : "";
}

void copyFiles(const std::string& from, const std::string& to) {
    fnd::Files::createDirectory(to);
    // Copies the plain files directly in the folder and passes over subfolders. A failed ASSERT
    // leaves this function, not its caller.
    for (const std::string& name : fnd::Files::list(from)) {
        const std::string path = fnd::Files::join(from, name);
        if (!fnd::Files::isDirectory(path)) {
            ASSERT_TRUE(fnd::Files::copy(path, fnd::Files::join(to, name)));
        }
    }
}

// These caches belong to the process, not to a ledger. Without this call after a switch, a
// download, a restore or a taken state, figures worked out from the earlier contents could be used
// for the new ones.
void forgetFigures() {
    BVAppSettings::initCurrency();
    AccountBalanceCache::invalidateAllAccounts();
    BudgetAmountCache::invalidateAll();
    BudgetCalc::clearCache();
    HomeViewCache::clearAll();
}

// Columns whose row cannot stand without the record they name: "none" there is a broken row.
const std::vector<std::pair<std::string, std::string>>& namingAlways() {
    static const std::vector<std::pair<std::string, std::string>> columns = {
        {"SubCategory", "catKey"},
        {"Transfer", "fromAccount"},
        {"Transfer", "toAccount"},
        {"RecurringTransfer", "fromAccount"},
        {"RecurringTransfer", "toAccount"},
        {"Bill", "payeeKey"},
        {"RecurringBill", "payeeOrAccountKey"},
    };
    return columns;
}

// Whether the row (as sharedRows writes it) names a record the ledger does not hold: a key no row
// holds anywhere, "none" where the row cannot stand without a record, or a movement without its
// account or its entry.
bool namesNothing(const std::string& row) {
    // rowsOf() writes a reference as column=origin, so a lost record shows as "|payee=gone".
    // Movements carry no column names and are split by position below.
    if (row.find("=gone") != std::string::npos) return true;
    const std::string table = row.substr(0, row.find(' '));
    if (table == "AccountTrans") {
        // The positions are those sharedRows() writes: account, transType, entry, amount, date,
        // checked. In "D/4|1|gone|10.0|..." field 2 is "gone", so the movement has lost its entry.
        // The two places must change together.
        std::vector<std::string> fields;
        std::stringstream text(row.substr(row.find(' ') + 1));
        for (std::string field; std::getline(text, field, '|');) fields.push_back(field);
        return fields.size() < 3 || fields[0] == "gone" || fields[0] == "none" || fields[2] == "gone" ||
               fields[2] == "none";
    }
    for (const auto& [naming, column] : namingAlways()) {
        if (table != naming) continue;
        const std::string none = "|" + column + "=none";
        const auto at = row.find(none);
        // The value has to end here, at a bar or at the end of the row; a longer value that merely
        // starts with "none" is no match.
        if (at != std::string::npos && (at + none.size() == row.size() || row[at + none.size()] == '|')) return true;
    }
    return false;
}

}  // namespace

Family::Family(std::vector<std::string> devices, int run) : devices_(std::move(devices)) {
    // The folder current at construction is the parent of the family's folders and what the
    // destructor puts back. No ledger is made here: use() does that when a device is first needed.
    root_ = fnd::Files::documentsDir();
    Utilities::detachDataBase();
    const std::string prefix = fnd::format("family-%d-", run);
    for (const std::string& device : devices_) folders_[device] = fnd::Files::join(root_, prefix + device);
    folders_[kOracle] = fnd::Files::join(root_, prefix + "oracle");
}

Family::~Family() {
    // The ledger is detached before the Documents folder moves back. If the folder stayed where it
    // was, the next Family would take this one's last device folder as its root and nest its
    // ledgers inside.
    fnd::RunLoop::main().reset();
    Utilities::detachDataBase();
    fnd::Files::setDocumentsDir(root_);
}

void Family::use(const std::string& device) {
    // Makes repeated calls cheap. Code that replaces a ledger's files or imitates a restart must
    // clear current_ first, or this return would skip the reopening.
    if (current_ == device) return;
    fnd::RunLoop::main().reset();
    Utilities::detachDataBase();
    const std::string& folder = folders_.at(device);
    const std::string kept = fnd::Files::join(templates(), device);
    // Three ways to start: an existing folder is simply opened; a missing one is copied from the
    // device's template; with no template either, the ledger is made from the seed and becomes the
    // template.
    const bool fresh = !fnd::Files::isDirectory(folder);
    const bool made = fresh && !fnd::Files::isDirectory(kept);
    if (fresh && !made) copyFiles(kept, folder);
    fnd::Files::setDocumentsDir(folder);
    if (made) {
        fnd::Value file;
        file["uuid"] = device;
        // The identifier is written before the new ledger is first opened. A folder copied from a
        // template brings this file with it.
        ASSERT_TRUE(fnd::PropertyList::write(fnd::Files::documentsPath("Device.uuid"), file));
    }
    DeviceIdentity::forgetDeviceIDForTests();
    ASSERT_NE(Utilities::theDateBase(), nullptr);
    // The family's ledgers live as long as the test: the disk's waits at every commit are spared.
    run("PRAGMA synchronous = OFF;");
    if (made) {
        // Read before the ledger joins the group and before a test writes to it. Budget,
        // BudgetHistory and BudgetFuture are left without an entry, which originOf() reads as 0.
        for (const Shared& shared : sharedTables())
            if (shared.table != "Budget" && shared.table != "BudgetHistory" && shared.table != "BudgetFuture")
                seedKeys()[shared.table] = number("SELECT ifnull(max(key), 0) FROM " + shared.table + ";");
        fnd::RunLoop::main().advance(1.0);
        // Joining comes before the copy is taken, so later families start as members. The ledger
        // is then detached, its files are copied while closed, and it is opened again in its own
        // folder.
        joinGroup();
        fnd::RunLoop::main().reset();
        Utilities::detachDataBase();
        copyFiles(folder, kept);
        ASSERT_NE(Utilities::theDateBase(), nullptr);
    }
    current_ = device;
    forgetFigures();
}

std::vector<std::pair<std::string, std::string>> Family::waiting() {
    std::vector<std::pair<std::string, std::string>> changes;
    // Two reads in the same key order, joined by position, so nothing may write to SyncUpdate
    // between them.
    const auto uuids = column("SELECT uuid FROM SyncUpdate ORDER BY key;");
    const auto payloads = column("SELECT payload FROM SyncUpdate ORDER BY key;");
    for (std::size_t i = 0; i < uuids.size() && i < payloads.size(); ++i) changes.emplace_back(uuids[i], payloads[i]);
    return changes;
}

std::size_t Family::taken(const std::string& device, const std::string& uuid, const std::string& payload) {
    // Numbers start at 1, so change n lies at log_[n - 1]. With four changes logged, a new uuid
    // gets 5, while the uuid already at index 2 gets 3 again and nothing is appended.
    for (std::size_t seq = 1; seq <= log_.size(); ++seq)
        if (log_[seq - 1].uuid == uuid) return seq;
    log_.push_back({device, payload, uuid});
    return log_.size();
}

void Family::upload(const std::string& device) {
    use(device);
    // waiting() is read in full before the loop starts, so takeSent() may change SyncUpdate while
    // the loop runs.
    for (const auto& [uuid, payload] : waiting()) {
        const std::size_t seq = taken(device, uuid, payload);
        // The change's number is known now, so the doubt that uploadAndDie() noted ends. A second
        // upload of that change gets its first number back from taken().
        run("DELETE FROM SyncInDoubt WHERE uuid = " + fnd::sqlQuote(uuid) + ";");
        ASSERT_TRUE(SyncOutbox::takeSent(uuid, static_cast<long long>(seq)));
    }
}

void Family::uploadAndDie(const std::string& device) {
    use(device);
    for (const auto& [uuid, payload] : waiting()) {
        run("INSERT OR IGNORE INTO SyncInDoubt (uuid) VALUES (" + fnd::sqlQuote(uuid) + ");");
        taken(device, uuid, payload);
    }
    // Makes the use() below detach and reopen the ledger instead of returning early, as a
    // restarted process would.
    current_.clear();
    use(device);
}

void Family::download(const std::string& device, std::size_t batch) {
    use(device);
    // As the app does: nothing is applied while the relay may hold an upload the device knows no
    // number of.
    if (DbSync::anUploadInDoubt()) return;
    const auto state = stateFrom_.find(device);
    // With a state taken from A at relay number 7, A's entries 1 to 7 are held back; A's entry 8
    // and B's entry 5 still go out.
    const auto inTheState = [&](std::size_t seq) {
        return state != stateFrom_.end() && log_[seq - 1].device == state->second.first && seq <= state->second.second;
    };
    for (;;) {
        // Read again on each pass: a batch that did not move lastUpdateSeq would be handed over
        // again without end. Take B with lastUpdateSeq 1, a log of 5 and entry 3 its own: a batch
        // of 2 holds entries 2 and 4, because skipped entries do not count, and the next pass goes
        // on after 4.
        const std::size_t after = static_cast<std::size_t>(number("SELECT lastUpdateSeq FROM SyncInfo;"));
        const bool ownToo = DbSync::fetchesOwnChanges();
        fnd::ValueList entries;
        for (std::size_t seq = after + 1; seq <= log_.size() && entries.size() < batch; ++seq) {
            const Logged& logged = log_[seq - 1];
            // The hold-back applies in the ordinary mode. A device that fetches its own changes
            // gets the log without gaps, as triples with the uuid; otherwise entries are other
            // devices' changes without it.
            if (!ownToo && inTheState(seq)) continue;
            if (ownToo)
                entries.push_back(fnd::ValueList{static_cast<long long>(seq), logged.payload, logged.uuid});
            else if (logged.device != device)
                entries.push_back(entry(static_cast<int>(seq), logged.payload));
        }
        // As the app does once the relay's log is read to its end.
        if (entries.empty()) {
            if (ownToo) DbSync::reachedTheEnd();
            return;
        }
        ASSERT_TRUE(DbSync::applyDownloadedBatch(entries));
        forgetFigures();
    }
}

void Family::sync(const std::string& device) {
    upload(device);
    download(device);
}

void Family::settle() {
    // The uploads are finished before the first download, so the devices read the same log. The
    // last device of the list is left in use, and callers that go on writing must call use()
    // again.
    for (const std::string& device : devices_) upload(device);
    for (const std::string& device : devices_) download(device);
}

void Family::sendInitialData(const std::string& sender, const std::string& receiver) {
    takeInitialData(receiver, initialDataOf(sender));
}

Family::InitialData Family::initialDataOf(const std::string& sender) {
    sync(sender);
    // The download reached the relay's end, as the app's does before it sends its state.
    DbSync::reachedTheEnd();
    EXPECT_FALSE(DbSync::ownChangesWait());
    auto state = BackupContainer::make(BackupContainer::Receipts::Excluded);
    EXPECT_TRUE(state);
    // The log's size is taken after the sync, so relayHeld covers what the sender has just
    // received and its state contains.
    return {sender, log_.size(), state.value_or(fnd::Data{})};
}

void Family::takeInitialData(const std::string& receiver, const InitialData& data) {
    use(receiver);
    // The state is not taken over changes of the receiver's that wait to go: as the app does before
    // it asks for the state, the receiver sends them, and they come back from the relay's log.
    if (DbSync::changesWaitToGo()) {
        // takeState() answers an empty text on success. Here it has to refuse, and the rows read
        // before and after show that the refused state changed nothing.
        const std::vector<std::string> before = sharedRows();
        EXPECT_NE(SyncServer::takeState(data.state), "");
        EXPECT_EQ(sharedRows(), before);
        upload(receiver);
    }
    askForState(receiver, data);
    ASSERT_EQ(SyncServer::takeState(data.state), "");
    forgetFigures();
}

void Family::refuseInitialData(const std::string& receiver, const InitialData& data) {
    use(receiver);
    upload(receiver);
    askForState(receiver, data);
    // Half the bytes, 500 of 1001 for example, make a container that cannot be unpacked.
    // askForState() has already run, so stateFrom_ keeps its entry, and download() holds back the
    // sender's changes up to relayHeld unless fetchesOwnChanges() answers true.
    const fnd::Data cut(data.state.begin(), data.state.begin() + static_cast<std::ptrdiff_t>(data.state.size() / 2));
    const std::vector<std::string> before = sharedRows();
    EXPECT_NE(SyncServer::takeState(cut), "");
    EXPECT_EQ(sharedRows(), before);
}

void Family::askForState(const std::string& receiver, const InitialData& data) {
    // As the app asks for it: the device notes it first, and the relay sends it none of the
    // sender's changes the state holds from then on.
    ASSERT_TRUE(StateAskedNote::note());
    // A later state replaces the entry, so the hold-back follows the latest one asked for.
    stateFrom_[receiver] = {data.sender, data.relayHeld};
}

fnd::Data Family::backup(const std::string& device) {
    use(device);
    auto made = BackupContainer::make(BackupContainer::Receipts::Excluded);
    EXPECT_TRUE(made);
    return made.value_or(fnd::Data{});
}

void Family::restore(const std::string& device, const fnd::Data& backup) {
    use(device);
    const LedgerRestore::Result restored = LedgerRestore::restore(backup);
    ASSERT_TRUE(restored.ok()) << restored.message;
    forgetFigures();
}

void Family::startAgainOn(const std::string& device, const std::string& disk) {
    fnd::RunLoop::main().reset();
    Utilities::detachDataBase();
    current_.clear();
    const std::string& folder = folders_.at(device);
    std::error_code failed;
    // The old folder goes first: std::filesystem::copy reports an error for a file that already
    // exists, and files absent from `disk` would otherwise survive.
    std::filesystem::remove_all(folder, failed);
    std::filesystem::copy(disk, folder, std::filesystem::copy_options::recursive, failed);
    ASSERT_FALSE(failed) << failed.message();
    fnd::Files::setDocumentsDir(folder);
    // Runs on the new Documents folder while no ledger is open. The use() below finds the folder
    // present, so it neither copies a template nor writes an identifier; both come from `disk`.
    LedgerReplacement::clearInterruptedReplacement();
    DbSync::resetSyncCycleForTesting();
    use(device);
}

std::vector<std::string> Family::sharedRows() {
    std::vector<std::string> rows;
    for (const Shared& shared : sharedTables()) {
        auto part = rowsOf(shared);
        rows.insert(rows.end(), part.begin(), part.end());
    }
    // transType decides which table transKey points into: 1 an expense, 2 an income, 3 and 4 a
    // transfer, other values an account.
    auto movements = column(
        "SELECT 'AccountTrans ' || " + originOf("Account", "t.accountKey") +
        " || '|' || t.transType || '|' || CASE t.transType WHEN 1 THEN " + originOf("Expense", "t.transKey") +
        " WHEN 2 THEN " + originOf("Income", "t.transKey") + " WHEN 3 THEN " + originOf("Transfer", "t.transKey") +
        " WHEN 4 THEN " + originOf("Transfer", "t.transKey") + " ELSE " + originOf("Account", "t.transKey") +
        " END || '|' || quote(t.transAmount) || '|' || quote(t.transDate) || '|' || quote(t.checked) FROM AccountTrans "
        "t;");
    rows.insert(rows.end(), movements.begin(), movements.end());
    // Adds the amounts as stored, with no sign by type: a figure for comparing ledgers. total()
    // gives 0.0 for an account without movements, so its row reads "0.00".
    auto balances = column("SELECT 'Balance ' || " + originOf("Account", "a.key") +
                           " || ' ' || printf('%.2f', (SELECT total(transAmount) FROM AccountTrans WHERE accountKey = "
                           "a.key)) FROM Account a;");
    rows.insert(rows.end(), balances.begin(), balances.end());
    // Sorting removes the effect of local key order, and set_difference in
    // everyDeviceIsTheOracle() requires it.
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::vector<std::string> Family::oracleRows() {
    // The oracle goes on from where its last download ended. Its ledger stays the open one, so
    // callers must call use() before they work on a device.
    download(kOracle);
    return sharedRows();
}

bool Family::everyDeviceIsTheOracle() {
    const std::vector<std::string> expected = oracleRows();
    // A failure is noted and the loops go on, so one run reports the broken rows and differences
    // of the whole family.
    bool all = true;
    for (const std::string& row : expected)
        if (namesNothing(row)) {
            all = false;
            ADD_FAILURE() << "the relay's order applied leaves a row naming a record that no device has: " << row;
        }
    for (const std::string& device : devices_) {
        use(device);
        const std::vector<std::string> rows = sharedRows();
        for (const std::string& row : rows)
            if (namesNothing(row)) {
                all = false;
                ADD_FAILURE() << "device " << device << " holds a row naming a record it does not hold: " << row;
            }
        if (rows == expected) continue;
        all = false;
        std::vector<std::string> extra, missing;
        // A row whose amount differs shows up twice, as "+" with the device's value and "-" with
        // the oracle's. Duplicates count: two equal rows against one leave one extra.
        std::set_difference(rows.begin(), rows.end(), expected.begin(), expected.end(), std::back_inserter(extra));
        std::set_difference(expected.begin(), expected.end(), rows.begin(), rows.end(), std::back_inserter(missing));
        std::string told;
        for (const auto& row : extra) told += "\n  + " + row;
        for (const auto& row : missing) told += "\n  - " + row;
        ADD_FAILURE() << "device " << device << " differs from the relay's order applied:" << told;
    }
    return all;
}

}  // namespace synctest
