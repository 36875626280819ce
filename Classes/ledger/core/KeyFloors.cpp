#include "Classes/ledger/core/KeyFloors.h"

#include <algorithm>
#include <optional>

#include "Classes/ledger/core/RowKeys.h"
#include "Classes/ledger/core/Utilities.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Log.h"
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

bool isFloor(const fnd::Value& floor) {
    return floor.isInt() && floor.asInt() >= 0 && floor.asInt() <= RowKeys::kLargest;
}

// The floors of the file that are keys or 0. A damaged one is left out whole, never cut to fit:
// that table has no floor until the next replacement raises it.
fnd::Value soundFloors(const std::optional<fnd::Value>& stored) {
    fnd::ValueDict sound;
    if (!stored || !stored->isDict()) return fnd::Value(std::move(sound));
    for (const auto& [table, floor] : *stored->dict()) {
        if (isFloor(floor))
            sound.emplace(table, floor);
        else
            fnd::logf("%@: the floor of %@ is damaged (%@) and is ignored.", KeyFloors::kFile, table,
                      floor.isNumber() ? floor.asString() : std::string("not a number"));
    }
    return fnd::Value(std::move(sound));
}

Floors& floors() {
    Floors& kept = keptFloors();
    if (!kept.read) {
        kept.path = fnd::Files::documentsPath(KeyFloors::kFile);
        kept.read = true;
        kept.byTable = soundFloors(fnd::Files::exists(kept.path) ? fnd::PropertyList::read(kept.path) : std::nullopt);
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
        // A row above the top (written before keys were kept within it) was never sent.
        fnd::SqlStatement largest(Utilities::theDateBase(),
                                  fnd::sql("SELECT min(max(coalesce(max(key), 0), ifnull((SELECT key FROM KeyHighWater "
                                           "WHERE tbl = %@), 0)), %d) FROM %@ WHERE key <= %d;",
                                           table, RowKeys::kLargest, fnd::SqlFragment(table), RowKeys::kLargest));
        if (largest.step()) keys[table] = static_cast<int>(largest.columnInt64(0));
    }
    return keys;
}

bool KeyFloors::raiseTo(const std::map<std::string, int>& keys) {
    Floors& kept = floors();
    fnd::Value raised = kept.byTable;
    for (const auto& [table, key] : keys)
        if (RowKeys::isKey(key)) raised[table] = std::max(floorOf(table), key);
    if (!fnd::PropertyList::write(kept.path, raised)) return false;
    kept.byTable = std::move(raised);
    return true;
}

void KeyFloors::forget() { keptFloors().read = false; }
