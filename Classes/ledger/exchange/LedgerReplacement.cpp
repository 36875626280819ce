#include "Classes/ledger/exchange/LedgerReplacement.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "Classes/ledger/core/AccountBalanceCache.h"
#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/BudgetAmountCache.h"
#include "Classes/ledger/core/BudgetCalc.h"
#include "Classes/ledger/core/HomeViewCache.h"
#include "Classes/ledger/core/KeyFloors.h"
#include "Classes/ledger/core/UnopenedLedger.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/core/db.h"
#include "Classes/ledger/exchange/IncomingLedger.h"
#include "Classes/ledger/sync/ReplicatedTable.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Log.h"

namespace fs = std::filesystem;
using Problem = RestoreOutcome::Problem;

namespace {

constexpr const char* kIncoming = ".incoming";
constexpr const char* kReplaced = ".replaced";
// Files SQLite keeps beside a database; they belong to the file they lie beside.
constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};

bool isRegularFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(fs::symlink_status(path, ec));
}

bool rename(const std::string& from, const std::string& to) {
    std::error_code ec;
    fs::rename(from, to, ec);
    return !ec;
}

// Flushes a file or a folder to the disk.
bool sync(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// Swaps new files in for old ones, keeping the old ones until commit(); without a commit the
// destructor puts everything back.
class LedgerSwap {
public:
    LedgerSwap() = default;
    LedgerSwap(const LedgerSwap&) = delete;
    LedgerSwap& operator=(const LedgerSwap&) = delete;
    ~LedgerSwap() {
        if (!committed_) rollBack();
    }

    // Moves SQLite's files beside the database out of the way: an old log must never be read
    // into the new database.
    bool setAsideCompanions(const std::string& database) {
        for (const char* suffix : kCompanions) {
            const std::string path = database + suffix;
            if (!fnd::Files::exists(path)) continue;
            if (!rename(path, database + kReplaced + suffix)) return false;
            setAside_.push_back({path, database + kReplaced + suffix});
        }
        return true;
    }

    // Keeps the current file under a second name (a hard link where the disk allows it), then
    // renames the incoming file over it.
    bool moveIn(const std::string& incoming, const std::string& path) {
        const std::string kept = path + kReplaced;
        fnd::Files::remove(kept);
        Replaced replaced{path, fnd::Files::exists(path) ? kept : ""};
        if (!replaced.kept.empty() && !keep(path, kept)) return false;
        replaced_.push_back(replaced);
        return rename(incoming, path);
    }

    // Puts the folder `path` aside and renames the incoming one to its name.
    bool moveFolderIn(const std::string& incoming, const std::string& path) {
        const std::string kept = path + kReplaced;
        fnd::Files::remove(kept);
        Replaced replaced{path, fnd::Files::exists(path) ? kept : "", true};
        if (!replaced.kept.empty() && !rename(path, kept)) return false;
        replaced_.push_back(replaced);
        return rename(incoming, path);
    }

    void commit() {
        committed_ = true;
        for (const auto& r : replaced_)
            if (!r.kept.empty()) fnd::Files::remove(r.kept);
        for (const auto& s : setAside_) fnd::Files::remove(s.aside);
    }

private:
    struct Replaced {
        std::string path;
        std::string kept;  // empty when there was no file
        bool folder = false;
    };
    struct SetAside {
        std::string path;
        std::string aside;
    };

    static bool keep(const std::string& path, const std::string& kept) {
        std::error_code ec;
        fs::create_hard_link(path, kept, ec);
        return !ec || fnd::Files::copy(path, kept);
    }

    void rollBack() {
        for (auto r = replaced_.rbegin(); r != replaced_.rend(); ++r) {
            if (r->kept.empty() || r->folder) fnd::Files::remove(r->path);
            if (r->kept.empty()) continue;
            rename(r->kept, r->path);
            fnd::Files::remove(r->kept);  // still there when the rename found the same file in place
        }
        for (const auto& s : setAside_) rename(s.aside, s.path);
    }

    std::vector<Replaced> replaced_;
    std::vector<SetAside> setAside_;
    bool committed_ = false;
};

struct Incoming {
    std::string database;
    std::string version;
    std::string receipts;
    ~Incoming() {
        fnd::Files::remove(database);
        fnd::Files::remove(version);
        if (!receipts.empty()) fnd::Files::remove(receipts);
    }
};

// The receipt photos' folder, as Utilities names it; read without opening the ledger.
std::string receiptsPath() { return fnd::Files::documentsPath("Receipts"); }

// Copies the folder's files whose extension is exactly "jpg" into a new folder `incoming`, flushed
// to the disk.
bool stageReceipts(const std::string& folder, const std::string& incoming) {
    fnd::Files::remove(incoming);
    if (!fnd::Files::createDirectory(incoming)) return false;
    for (const auto& name : fnd::Files::list(folder)) {
        const std::string path = fnd::Files::join(folder, name);
        if (fs::path(name).extension() != ".jpg" || !isRegularFile(path)) continue;
        const std::string target = fnd::Files::join(incoming, name);
        if (!fnd::Files::copy(path, target) || !sync(target)) return false;
        fnd::logf("%@ copied to %@", name, target);
    }
    return sync(incoming);
}

std::function<void(const std::string&)>& stepWatcher() {
    static std::function<void(const std::string&)> watcher;
    return watcher;
}

// Swaps the incoming files in: the database, the receipt photos' folder when they come, and the
// version file last, which commits the swap (clearInterruptedReplacement reads it so).
bool swapIn(const Incoming& incoming, const std::string& database, const std::string& version) {
    LedgerSwap swap;
    if (!swap.setAsideCompanions(database) || !swap.moveIn(incoming.database, database)) return false;
    LedgerReplacement::stepDone("database moved in");
    if (!incoming.receipts.empty()) {
        // Always one to put aside: a start that finds it aside knows the incoming one is in place.
        const std::string receipts = receiptsPath();
        if (!fnd::Files::exists(receipts) && !fnd::Files::createDirectory(receipts)) return false;
        if (!swap.moveFolderIn(incoming.receipts, receipts)) return false;
        LedgerReplacement::stepDone("receipt photos moved in");
    }
    if (!swap.moveIn(incoming.version, version)) return false;
    LedgerReplacement::stepDone("version moved in");
    swap.commit();
    return true;
}

// A write that failed; a full disk is said as such.
RestoreOutcome writeFailed() { return RestoreOutcome::writeFailure(errno); }

}  // namespace

RestoreOutcome LedgerReplacement::checkLedgerFiles(const std::string& folder) {
    const std::string version = fnd::Files::join(folder, kVersionFile);
    const std::string database = fnd::Files::join(folder, kDatabaseFile);
    if (!isRegularFile(version)) return RestoreOutcome::failure(Problem::MissingVersion);
    if (!isRegularFile(database)) return RestoreOutcome::failure(Problem::MissingDatabase);
    return IncomingLedger::check(database, version);
}

RestoreOutcome LedgerReplacement::replaceLedger(const std::string& folder, const Arrival& arrival) {
    const RestoreOutcome checked = checkLedgerFiles(folder);
    if (!checked.ok()) return checked;
    return replaceLedger(folder, checked, arrival);
}

RestoreOutcome LedgerReplacement::replaceLedger(const std::string& folder) { return replaceLedger(folder, Arrival{}); }

RestoreOutcome LedgerReplacement::replaceLedger(const std::string& folder, const RestoreOutcome& checked) {
    return replaceLedger(folder, checked, Arrival{});
}

RestoreOutcome LedgerReplacement::replaceLedger(const std::string& folder, const RestoreOutcome& checked,
                                                const Arrival& arrival) {
    if (!checked.ok()) return checked;
    const std::string database = db::databasePath();
    const std::string version = fnd::Files::documentsPath(kVersionFile);
    // Made beside the ledger, so that the swap itself is renames on one disk. Only the rows come
    // in, into a ledger the app makes itself; its version.plist names the version it was carried at,
    // whatever the one it came with said.
    const Incoming incoming{database + kIncoming, version + kIncoming,
                            arrival.replacesReceipts ? receiptsPath() + kIncoming : ""};
    const RestoreOutcome own =
        IncomingLedger::makeOwn(fnd::Files::join(folder, kDatabaseFile), incoming.database, checked.version);
    if (!own.ok()) return own;
    if (arrival.carry && !arrival.carry(incoming.database)) {
        fnd::Log::write("Ledger replacement: what must follow the new ledger could not be written into it");
        return writeFailed();
    }
    if (!sync(incoming.database) || !db::writeVersionPlist(checked.version, incoming.version) ||
        !sync(incoming.version)) {
        fnd::Log::write("Ledger replacement: the incoming files could not be written");
        return writeFailed();
    }
    stepDone("incoming ledger written");

    // The keys the device gave in this ledger are never given again: kept before the ledger goes,
    // they stand higher than they need should the swap fail, never lower.
    std::vector<std::string> tables;
    for (int t = 0; t <= static_cast<int>(ReplicatedTable::BudgetSettings); ++t)
        tables.emplace_back(replicatedTableName(static_cast<ReplicatedTable>(t)));
    if (!KeyFloors::raiseTo(KeyFloors::keysHeld(tables)))
        fnd::Log::write("Ledger replacement: the keys given so far could not be kept; new keys may repeat them");
    // Staged after the incoming version.plist, which tells a start that finds them to undo the swap.
    if (arrival.replacesReceipts && !stageReceipts(folder, incoming.receipts)) {
        fnd::Log::write("Ledger replacement: the receipt photos could not be copied; the ledger is unchanged");
        return RestoreOutcome::failure(Problem::ReceiptsCopyFailed);
    }
    stepDone("key floors raised and photos staged");
    // A ledger the app could not open stays the person's, beside the new one.
    if (!UnopenedLedger::keep()) return RestoreOutcome::failure(Problem::WriteFailed);
    Utilities::detachDataBase();
    if (!swapIn(incoming, database, version)) {
        fnd::Log::write("Ledger replacement: the files could not be swapped; the ledger is unchanged");
        return RestoreOutcome::failure(Problem::ReplaceFailed);
    }
    sync(fnd::Files::documentsDir());
    stepDone("ledger replaced");
    fnd::logf("Ledger replaced (database version %d)", checked.version);
    clearCaches();
    return checked;
}

bool LedgerReplacement::clearInterruptedReplacement() {
    const std::string database = db::databasePath();
    const std::string version = fnd::Files::documentsPath(kVersionFile);
    const std::string receipts = receiptsPath();
    std::vector<std::string> kept = {database + kReplaced, version + kReplaced, receipts + kReplaced};
    for (const char* suffix : kCompanions) kept.push_back(database + kReplaced + suffix);
    const std::vector<std::string> incoming = {database + kIncoming, version + kIncoming, receipts + kIncoming};
    const auto present = [](const std::string& path) { return fnd::Files::exists(path); };
    if (std::none_of(kept.begin(), kept.end(), present) && std::none_of(incoming.begin(), incoming.end(), present))
        return false;

    // The version file moves in last: while its incoming copy is still there, the swap had not
    // finished and the replaced files go back.
    const bool rollBack = present(version + kIncoming);
    if (rollBack) {
        for (const std::string& path : {database, version}) {
            if (!present(path + kReplaced)) continue;
            rename(path + kReplaced, path);
            fnd::Files::remove(path + kReplaced);  // still there when it was the same file as the one in place
        }
        // The photos' folder in place is the incoming one once its own went aside.
        if (present(receipts + kReplaced)) {
            fnd::Files::remove(receipts);
            rename(receipts + kReplaced, receipts);
        }
        for (const char* suffix : kCompanions)
            if (present(database + kReplaced + suffix)) rename(database + kReplaced + suffix, database + suffix);
    }
    for (const auto& path : kept) fnd::Files::remove(path);
    for (const auto& path : incoming) fnd::Files::remove(path);
    fnd::logf("An interrupted ledger replacement was %@", std::string(rollBack ? "undone" : "completed"));
    return true;
}

void LedgerReplacement::clearCaches() {
    BudgetCalc::clearCache();
    HomeViewCache::clearAll();
    BudgetAmountCache::invalidateAll();
    // These two read the ledger again at once: the money formats and the accounts' total.
    BVAppSettings::initCurrency();
    AccountBalanceCache::invalidateAllAccounts();
}

void LedgerReplacement::watchSteps(std::function<void(const std::string&)> watcher) {
    stepWatcher() = std::move(watcher);
}

void LedgerReplacement::stepDone(const std::string& step) {
    if (stepWatcher()) stepWatcher()(step);
}
