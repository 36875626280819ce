/*
 * Sets a refused ledger aside under a dated name. keep() has isUnopened() try the open, takes a
 * free name from keptName(), then links or copies the database and its companions as one set. The
 * name is held in memory only, where lastKeptName() reads it, so a restart forgets it.
 */
#include "Classes/ledger/core/UnopenedLedger.h"

#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <vector>

#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/core/db.h"
#include "Platform/foundation/Clock.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Log.h"

namespace {

namespace fs = std::filesystem;

// Files SQLite keeps beside a database; they belong to the file they lie beside.
constexpr const char* kUnopenedCompanions[] = {"-wal", "-shm", "-journal"};

std::string& keptByLastKeep() {
    static std::string name;
    return name;
}

std::string localDay() {
    const auto now = static_cast<std::time_t>(fnd::Clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char day[16];
    std::strftime(day, sizeof day, "%Y-%m-%d", &local);
    return day;
}

// A second name for the file: a hard link where the disk allows it, else a copy. Never over a file.
bool linkOrCopy(const std::string& from, const std::string& to) {
    std::error_code ec;
    // A hard link shares the ledger's bytes and mode: the caller must remove or rename over the
    // old ledger, since writing into it in place would change the kept one too.
    fs::create_hard_link(from, to, ec);
    if (ec && !fnd::Files::copy(from, to)) return false;
    return ::chmod(to.c_str(), 0600) == 0;
}

}  // namespace

bool UnopenedLedger::isUnopened() {
    Utilities::theDateBase();
    return !db::ledgerProblem().empty();
}

std::string UnopenedLedger::keptName() {
    const std::string stem = "brivane-unopened-" + localDay();
    std::string name = stem + ".db";
    // With the plain name and "-2" both taken, n reaches 3 and the name ends in "-3.db".
    for (int n = 2; fnd::Files::exists(fnd::Files::documentsPath(name)); ++n)
        name = stem + "-" + std::to_string(n) + ".db";
    return name;
}

std::optional<std::string> UnopenedLedger::keep() {
    // Cleared before any return, so a keep that keeps nothing can't leave an earlier name to be
    // reported.
    keptByLastKeep().clear();
    const std::string ledger = db::databasePath();
    if (!isUnopened() || !fnd::Files::exists(ledger)) return std::string();
    const std::string name = keptName();
    const std::string kept = fnd::Files::documentsPath(name);
    std::vector<std::string> made;
    bool whole = linkOrCopy(ledger, kept);
    if (whole) made.push_back(kept);
    for (const char* suffix : kUnopenedCompanions) {
        if (!whole || !fnd::Files::exists(ledger + suffix)) continue;
        whole = linkOrCopy(ledger + suffix, kept + suffix);
        if (whole) made.push_back(kept + suffix);
    }
    // A "-wal" file can hold committed changes the main file lacks, so a partial set is given up:
    // only the new names go, and the ledger stays.
    if (!whole) {
        for (const auto& path : made) fnd::Files::remove(path);
        fnd::logf("Couldn't keep the ledger that could not be opened as %@", kept);
        return std::nullopt;
    }
    fnd::logf("The ledger that could not be opened is kept as %@", kept);
    keptByLastKeep() = name;
    return name;
}

std::string UnopenedLedger::lastKeptName() {
    const std::string& name = keptByLastKeep();
    return !name.empty() && fnd::Files::exists(fnd::Files::documentsPath(name)) ? name : std::string();
}
