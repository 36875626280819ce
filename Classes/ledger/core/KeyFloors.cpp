#include "Classes/ledger/core/KeyFloors.h"

#include <algorithm>
#include <optional>

#include "Classes/ledger/core/Utilities.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/PropertyList.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"
#include "Platform/foundation/Value.h"

namespace {

// The floors as last read or written, and the file they were read from. A write asks for them for
// every row it adds: they belong to the ledger's connection and are read again only after it closed
// (Documents may have been cleared, replaced or moved since), never by asking the file system at
// each row.
struct Floors {
    std::string path;
    bool read = false;
    fnd::Value byTable;
};

Floors& keptFloors() {
    static Floors kept;
    return kept;
}

Floors& floors() {
    Floors& kept = keptFloors();
    if (!kept.read) {
        kept.path = fnd::Files::documentsPath(KeyFloors::kFile);
        kept.read = true;
        const auto stored = fnd::Files::exists(kept.path) ? fnd::PropertyList::read(kept.path) : std::nullopt;
        kept.byTable = stored && stored->isDict() ? *stored : fnd::Value(fnd::ValueDict{});
    }
    return kept;
}

}  // namespace

int KeyFloors::floorOf(std::string_view table) {
    const fnd::Value& all = floors().byTable;
    const fnd::Value& floor = all[std::string(table)];
    return floor.isInt() ? static_cast<int>(floor.asInt()) : 0;
}

std::map<std::string, int> KeyFloors::keysHeld(const std::vector<std::string>& tables) {
    std::map<std::string, int> keys;
    for (const std::string& table : tables) {
        fnd::SqlStatement largest(Utilities::theDateBase(),
                                  fnd::sql("SELECT coalesce(max(key), 0) FROM %@;", fnd::SqlFragment(table)));
        if (largest.step()) keys[table] = largest.columnInt(0);
    }
    return keys;
}

bool KeyFloors::raiseTo(const std::map<std::string, int>& keys) {
    Floors& kept = floors();
    fnd::Value raised = kept.byTable;
    for (const auto& [table, key] : keys) raised[table] = std::max(floorOf(table), key);
    if (!fnd::PropertyList::write(kept.path, raised)) return false;
    kept.byTable = std::move(raised);
    return true;
}

void KeyFloors::forget() { keptFloors().read = false; }
