#include "Classes/ledger/sync/OwnChanges.h"

#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "Classes/ledger/core/LedgerCompaction.h"
#include "Classes/ledger/core/RowCapture.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/ChangeSubjects.h"
#include "Classes/ledger/sync/ReplicatedTable.h"
#include "Classes/ledger/sync/SyncOperation.h"
#include "Classes/ledger/sync/SyncPayload.h"
#include "Classes/ledger/sync/WriteStatement.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/Sql.h"

namespace {

std::optional<std::vector<int>>& carriedByUpdate() {
    static std::optional<std::vector<int>> types;
    return types;
}

bool runOwnStatement(WriteStatement&& statement, const char* message) {
    if (statement.run()) return true;
    fnd::logf("%@: %@ [%@]", message, statement.sql(), statement.errorText());
    return false;
}

constexpr std::string_view kWrites = "W:";
constexpr std::string_view kReads = "R:";
// A record this device adds: a received change that names it was written by a device that had
// received the addition, which the relay therefore ordered before it.
constexpr std::string_view kAdds = "A:";
constexpr std::string_view kSetsWhole = "S:";
// A queued change comes after every change the relay has numbered.
constexpr long long kQueuedPositions = 1LL << 40;
// A received change looks up about eight notes: a batch reads every note at once when there are at
// most twice that many for each of its changes.
constexpr long long kNotesReadAtOncePerChange = 16;

std::string prefixed(std::string_view prefix, const std::string& record) { return std::string(prefix) + record; }

// The records a reference names that the change writes too: an entry it pays or moves.
bool writtenThroughReference(const std::string& record) {
    const std::string table = record.substr(0, record.find(':'));
    return table == "Bill" || table == "Expense" || table == "Income" || table == "Transfer";
}

struct Footprint {
    std::vector<std::string> writes;
    std::vector<std::string> reads;
};

void addOnce(std::vector<std::string>& into, const std::string& name) {
    if (!name.empty() && std::find(into.begin(), into.end(), name) == into.end()) into.push_back(name);
}

// What a delete of a category, subcategory, account or payee does to the entries that name it
// depends on which entries name it when it applies: it meets every change that moves or removes an
// entry, whatever that entry named before.
const std::string kEntries = "Entries";

bool removesAUsedRecord(const ChangeSubjects::Of& subjects) {
    return subjects.kind == ChangeSubjects::Kind::Removal &&
           std::any_of(subjects.origins.begin(), subjects.origins.end(), [](const std::string& record) {
               const std::string table = record.substr(0, record.find(':'));
               return table == "Category" || table == "SubCategory" || table == "Account" || table == "Payee";
           });
}

bool changesAnEntry(const ChangeSubjects::Of& subjects) {
    return subjects.kind != ChangeSubjects::Kind::Addition && !subjects.origins.empty() &&
           !removesAUsedRecord(subjects);
}

// The account whose movement a reconciled mark sets: where the family's order has removed it before
// the mark, the mark sets nothing, wherever the entry has moved since.
std::string markedAccount(const ReceivedOperation& operation) {
    if (operation["Operation"].asString() != "ReconcileTran") return {};
    return ChangeSubjects::record("Account", operation["deviceId"], operation["deviceKey"]);
}

Footprint footprintOf(const ReceivedOperation& operation, const ChangeSubjects::Of& subjects) {
    Footprint footprint;
    addOnce(footprint.reads, markedAccount(operation));
    // A subcategory's closed budget periods carry what its entries spent: a change of its budgets meets
    // every change that adds, moves or removes an entry, whichever comes first.
    const bool budgets = ChangeSubjects::setsBudgets(subjects);
    if (removesAUsedRecord(subjects) || budgets) footprint.writes.push_back(kEntries);
    if (changesAnEntry(subjects)) footprint.reads.push_back(kEntries);
    for (const std::string& record : subjects.origins) addOnce(footprint.writes, record);
    for (const std::string& record : subjects.records) addOnce(footprint.writes, record);
    for (const auto& [type, mark] : subjects.marks) addOnce(footprint.writes, mark);
    for (const std::string& record : ChangeSubjects::references(operation))
        addOnce(writtenThroughReference(record) || budgets ? footprint.writes : footprint.reads, record);
    return footprint;
}

// The subjects whose changes meet a change with this footprint.
std::vector<std::string> meetingSubjects(const Footprint& footprint) {
    std::vector<std::string> subjects;
    for (const std::string& record : footprint.writes) {
        subjects.push_back(prefixed(kWrites, record));
        subjects.push_back(prefixed(kReads, record));
    }
    for (const std::string& record : footprint.reads) subjects.push_back(prefixed(kWrites, record));
    return subjects;
}

// An unsettled change whose relay number (SyncOwnSent.seq) the row holds at `column` and whose
// outbox key (SyncUpdate.key, NULL once sent) at the next one: a queued change comes after every
// numbered one.
OwnChanges::Pending pendingAt(std::string uuid, WriteStatement& read, int column) {
    OwnChanges::Pending pending;
    pending.uuid = std::move(uuid);
    const bool queued = !read->isNull(column + 1);
    pending.seq = queued ? 0 : read->columnInt64(column);
    pending.position = queued ? kQueuedPositions + read->columnInt64(column + 1) : pending.seq;
    return pending;
}

// The subjects of the changes that meet a change with these notes.
std::vector<std::string> subjectsMeetingNotes(const std::vector<std::string>& notes) {
    std::vector<std::string> subjects;
    for (const std::string& note : notes) {
        const std::string record = note.substr(2);
        if (note.starts_with(kWrites) || note.starts_with(kAdds)) {
            subjects.push_back(prefixed(kWrites, record));
            subjects.push_back(prefixed(kReads, record));
        } else if (note.starts_with(kReads)) {
            subjects.push_back(prefixed(kWrites, record));
        }
    }
    return subjects;
}

// Whether the writes of an operation are only its records and their marks, which a later change
// that sets the records whole sets again.
bool writesOnlyWhatItSets(const Footprint& footprint, const ChangeSubjects::Of& subjects) {
    return std::all_of(footprint.writes.begin(), footprint.writes.end(), [&](const std::string& record) {
        const auto in = [&](const std::vector<std::string>& names) {
            return std::find(names.begin(), names.end(), record) != names.end();
        };
        return in(subjects.records) || in(subjects.origins) ||
               std::any_of(subjects.marks.begin(), subjects.marks.end(),
                           [&](const auto& mark) { return mark.second == record; });
    });
}

// Whether this device holds the record that a name "<table>:<device>:<key>" names (kEntries, which
// names no record, is held).
bool isHeldHere(const std::string& record) {
    const auto table = record.find(':');
    const auto key = record.rfind(':');
    if (table == std::string::npos || key == table) return record == kEntries;
    for (std::size_t t = 0; t <= static_cast<std::size_t>(ReplicatedTable::BudgetSettings); ++t) {
        const std::string_view name = replicatedTableName(static_cast<ReplicatedTable>(t));
        if (record.compare(0, table, name) != 0 || name.size() != table) continue;
        const auto origin = SyncPayload::toInteger(fnd::Value(record.substr(key + 1)));
        return origin && WriteStatement(fnd::sql("SELECT 1 FROM %@ WHERE deviceKey = ? AND deviceIdKey = (SELECT key "
                                                 "FROM DeviceInfo WHERE deviceId = ?);",
                                                 fnd::SqlFragment(std::string(name))),
                                        *origin, record.substr(table + 1, key - table - 1))
                             .step();
    }
    return false;
}

// Whether the queued or sent payload of the change with that uuid carries the marks it leaves.
bool carriesMarks(const std::string& uuid) {
    const auto payload = OwnChanges::payloadOf(uuid);
    const auto operation = payload ? SyncOperation::decode(*payload) : std::nullopt;
    return operation && OwnChanges::marksIn(ReceivedOperation(*operation)).has_value();
}

void forgetChange(const std::string& uuid) {
    runOwnStatement(WriteStatement("DELETE FROM SyncOwnChange WHERE uuid = ?;", uuid), "Couldn't forget a change");
    runOwnStatement(WriteStatement("DELETE FROM SyncOwnSent WHERE uuid = ?;", uuid), "Couldn't forget a change");
    runOwnStatement(WriteStatement("DELETE FROM SyncOwnPassedOver WHERE uuid = ?;", uuid), "Couldn't forget a change");
    RowCapture::forget(uuid);
}

}  // namespace

bool OwnChanges::noteRecordsBroughtBack(const std::string& uuid, bool* noted) {
    if (noted) *noted = false;
    // A change that brings a removed record back writes it, whatever its payload names: a change
    // ordered before it that uses or removes the record meets it.
    if (!RowCapture::wrote("RemovedRecord")) return true;
    bool stored = true;
    for (const std::string& record : RowCapture::deletedValues(uuid, "RemovedRecord", "origin")) {
        stored =
            runOwnStatement(WriteStatement("INSERT INTO SyncOwnChange (uuid, subject) SELECT ?1, ?2 WHERE NOT "
                                           "EXISTS (SELECT 1 FROM SyncOwnChange WHERE uuid = ?1 AND subject = ?2);",
                                           uuid, prefixed(kWrites, record)),
                            "Couldn't note a record a change brought back") &&
            stored;
        if (noted) *noted = true;
    }
    return stored;
}

bool OwnChanges::noteQueued(const std::string& uuid, const fnd::Value& operation) {
    const ReceivedOperation received(operation);
    const ChangeSubjects::Of subjects = ChangeSubjects::of(received);
    const Footprint footprint = footprintOf(received, subjects);
    std::vector<std::string> noted;
    const bool adds = subjects.kind == ChangeSubjects::Kind::Addition;
    for (const std::string& record : footprint.writes) {
        const bool added =
            adds && std::find(subjects.origins.begin(), subjects.origins.end(), record) != subjects.origins.end();
        noted.push_back(prefixed(added ? kAdds : kWrites, record));
    }
    for (const std::string& record : footprint.reads) noted.push_back(prefixed(kReads, record));
    const std::string name = operation["Operation"].asString();
    if (subjects.kind == ChangeSubjects::Kind::Change)
        for (const std::string& record : subjects.records)
            noted.push_back(std::string(kSetsWhole) + name + ":" + record);
    const bool stored = noteRecordsBroughtBack(uuid);
    if (noted.empty()) return stored;
    // One statement for all of them: a change names a few records, and its writing is on every save.
    std::string sql = "INSERT INTO SyncOwnChange (uuid, subject) VALUES ";
    std::vector<std::string> values{uuid};
    for (std::string& subject : noted) {
        sql += values.size() == 1 ? "(?1, ?" : ", (?1, ?";
        values.push_back(std::move(subject));
        sql += std::to_string(values.size()) + ")";
    }
    return runOwnStatement(WriteStatement(sql + ";", values), "Couldn't note a queued change") && stored;
}

void OwnChanges::noteTaken(const std::string& uuid, std::optional<long long> seq) {
    if (!seq) {
        forgetChange(uuid);
        return;
    }
    runOwnStatement(WriteStatement("INSERT OR REPLACE INTO SyncOwnSent (uuid, seq, payload) SELECT uuid, ?, payload "
                                   "FROM SyncUpdate WHERE uuid = ?;",
                                   *seq, uuid),
                    "Couldn't note the number of a sent change");
}

void OwnChanges::forgetQueued(const std::string& uuid) { forgetChange(uuid); }

bool OwnChanges::anyPending() {
    WriteStatement any("SELECT EXISTS (SELECT 1 FROM SyncUpdate) OR EXISTS (SELECT 1 FROM SyncOwnSent);");
    return any.step() && any->columnInt(0) != 0;
}

// ---- The changes in place during a received batch ----

struct OwnChanges::InPlace::Index {
    // A change in place, by its place in this device's order and its uuid.
    using Place = std::pair<long long, std::string>;
    struct Change {
        Pending pending;
        std::optional<std::vector<std::string>> notes;  // read once a batch, again when it gains some
    };

    bool any = false;
    std::unordered_map<std::string, std::optional<Change>> changes;  // by uuid; nullopt: not unsettled
    // The changes in place with each note, for every note looked up so far.
    std::unordered_map<std::string, std::set<Place>> withNote;
    // Every note of every change in place was read at once: a note withNote lacks has none.
    bool everyNote = false;
    std::unordered_set<std::string> apart;

    static Place placeOf(const Pending& pending) { return {pending.position, pending.uuid}; }

    // Reads every change in place with its notes in one pass, when they hold at most `most` notes
    // (counted from above by the span of their rows): a batch that would look up about as many
    // notes one by one reads them cheaper so, and a small one beside many waiting changes does not.
    void readEveryNote(long long most) {
        WriteStatement span("SELECT ifnull(max(rowid) - min(rowid) + 1, 0) FROM SyncOwnChange;");
        if (!span.step() || span->columnInt64(0) > most) return;
        WriteStatement read(
            "SELECT c.uuid, c.subject, s.seq, u.key FROM SyncOwnChange c LEFT JOIN SyncOwnSent s ON s.uuid = c.uuid "
            "LEFT JOIN SyncUpdate u ON u.uuid = c.uuid WHERE u.key IS NOT NULL OR s.seq IS NOT NULL;");
        while (read.step()) {
            Change* found = changeInRow(read, 2);
            if (!found) continue;
            if (!found->notes) found->notes.emplace();
            found->notes->push_back(read->columnText(1));
            withNote[found->notes->back()].insert(placeOf(found->pending));
        }
        everyNote = true;
    }

    // The change a row read names by its uuid (column 0), taken from the row (its number and
    // outbox key from `column` on) when this batch has not met it yet; nullptr when it is known not
    // to be unsettled.
    Change* changeInRow(WriteStatement& read, int column) {
        std::string uuid = read->columnText(0);
        auto known = changes.find(uuid);
        if (known == changes.end())
            known = changes.emplace(uuid, Change{pendingAt(uuid, read, column), std::nullopt}).first;
        return known->second ? &*known->second : nullptr;
    }

    // The unsettled change with that uuid; nullptr when it is not one.
    Change* change(const std::string& uuid) {
        auto known = changes.find(uuid);
        if (known == changes.end()) {
            WriteStatement read(
                "SELECT s.seq, u.key FROM (SELECT 1) LEFT JOIN SyncOwnSent s ON s.uuid = ?1 LEFT JOIN SyncUpdate u ON "
                "u.uuid = ?1 WHERE s.seq IS NOT NULL OR u.key IS NOT NULL;",
                uuid);
            std::optional<Change> found;
            if (read.step()) found = Change{pendingAt(uuid, read, 0), std::nullopt};
            known = changes.emplace(uuid, std::move(found)).first;
        }
        return known->second ? &*known->second : nullptr;
    }

    const std::vector<std::string>& notesOf(Change& change) {
        if (!change.notes) {
            change.notes.emplace();
            WriteStatement read("SELECT subject FROM SyncOwnChange WHERE uuid = ?;", change.pending.uuid);
            while (read.step()) change.notes->push_back(read->columnText(0));
        }
        return *change.notes;
    }

    // The changes in place with the note, read once a batch.
    const std::set<Place>& with(const std::string& note) {
        auto known = withNote.find(note);
        if (known != withNote.end()) return known->second;
        std::set<Place> places;
        if (everyNote) return withNote.emplace(note, std::move(places)).first->second;
        WriteStatement read(
            "SELECT c.uuid, s.seq, u.key FROM SyncOwnChange c LEFT JOIN SyncOwnSent s ON s.uuid = c.uuid LEFT JOIN "
            "SyncUpdate u ON u.uuid = c.uuid WHERE c.subject = ? AND (u.key IS NOT NULL OR s.seq IS NOT NULL);",
            note);
        while (read.step()) {
            const Change* found = changeInRow(read, 1);
            if (found && !apart.contains(found->pending.uuid)) places.insert(placeOf(found->pending));
        }
        return withNote.emplace(note, std::move(places)).first->second;
    }

    // The changes in place with the note ordered after `position`, into `found`.
    void addLater(const std::string& note, long long position, std::set<Place>& found) {
        const std::set<Place>& places = with(note);
        for (auto at = places.upper_bound({position, {}}); at != places.end(); ++at)
            if (at->first > position) found.insert(*at);
    }

    // The changes found, with every later one that meets one of them in turn (by what they note, or
    // by a row they wrote after it), in this device's order. Taken in that order, each note is looked
    // up from the earliest change that has it, once.
    std::vector<Pending> withTheChangesMeetingThem(std::set<Place> work, std::unordered_set<std::string> lookedUp) {
        std::vector<Pending> ordered;
        std::unordered_set<std::string> taken;
        while (!work.empty()) {
            const Place next = *work.begin();
            work.erase(work.begin());
            if (!taken.insert(next.second).second) continue;
            Change* found = change(next.second);
            if (!found) continue;
            ordered.push_back(found->pending);
            for (const std::string& subject : subjectsMeetingNotes(notesOf(*found)))
                if (lookedUp.insert(subject).second) addLater(subject, next.first, work);
            for (const std::string& writer : RowCapture::nextWritersAfter(next.second))
                if (const Change* later = change(writer); later && !apart.contains(writer))
                    if (later->pending.position > next.first) work.insert(placeOf(later->pending));
        }
        return ordered;
    }
};

OwnChanges::InPlace::InPlace(std::size_t received) : index_(std::make_unique<Index>()) {
    index_->any = anyPending();
    if (index_->any) index_->readEveryNote(kNotesReadAtOncePerChange * static_cast<long long>(received));
}

OwnChanges::InPlace::~InPlace() = default;

bool OwnChanges::InPlace::any() const { return index_->any; }

void OwnChanges::InPlace::numbered(const std::string& uuid) {
    index_->changes.erase(uuid);
    index_->withNote.clear();
    index_->everyNote = false;
}

std::optional<OwnChanges::Pending> OwnChanges::InPlace::passedOverFor(const ReceivedOperation& operation,
                                                                      long long seq) {
    const ChangeSubjects::Of subjects = ChangeSubjects::of(operation);
    if (subjects.kind != ChangeSubjects::Kind::Change || subjects.records.empty()) return std::nullopt;
    const std::string name = operation["Operation"].asString();
    std::vector<const std::set<Index::Place>*> setting;
    for (const std::string& record : subjects.records)
        setting.push_back(&index_->with(std::string(kSetsWhole) + name + ":" + record));
    // The earliest after it that sets the first record whole and every other one too.
    const std::set<Index::Place>& first = *setting.front();
    auto candidate = first.upper_bound({seq, {}});
    while (candidate != first.end() &&
           (candidate->first <= seq || !std::all_of(setting.begin() + 1, setting.end(),
                                                    [&](const auto* places) { return places->contains(*candidate); })))
        ++candidate;
    if (candidate == first.end()) return std::nullopt;
    const Pending later = index_->change(candidate->second)->pending;
    // Passed over, it must leave nothing the later change does not set again: it writes nothing but
    // the records and their marks, everything it uses is here (none comes back with it), and the
    // later change carries the marks whenever it does.
    const Footprint footprint = footprintOf(operation, subjects);
    if (!writesOnlyWhatItSets(footprint, subjects) ||
        !std::all_of(footprint.reads.begin(), footprint.reads.end(), isHeldHere))
        return std::nullopt;
    // Should the later change be taken back, it applies then, on top of the changes between them.
    for (const std::string& subject : meetingSubjects(footprint)) {
        const std::set<Index::Place>& places = index_->with(subject);
        for (auto at = places.upper_bound({seq, {}}); at != places.end() && *at < *candidate; ++at)
            if (at->first > seq) return std::nullopt;
    }
    if (marksIn(operation) && !carriesMarks(later.uuid)) return std::nullopt;
    return later;
}

std::vector<OwnChanges::Pending> OwnChanges::InPlace::meeting(const ReceivedOperation& operation, long long seq) {
    std::set<Index::Place> found;
    std::unordered_set<std::string> lookedUp;
    for (const std::string& subject : meetingSubjects(footprintOf(operation, ChangeSubjects::of(operation))))
        if (lookedUp.insert(subject).second) index_->addLater(subject, seq, found);
    if (found.empty()) return {};
    return index_->withTheChangesMeetingThem(std::move(found), std::move(lookedUp));
}

std::vector<OwnChanges::Pending> OwnChanges::InPlace::meetingCapturedWrites(long long position,
                                                                            const ReceivedOperation* received,
                                                                            const std::string* self) {
    std::set<Index::Place> found;
    // The changes in place wrote a row in their order: those after `position` are its latest writers.
    for (const RowCapture::Row& row : RowCapture::rowsWritten())
        RowCapture::forEachWriterLatestFirst(row, [&](const std::string& writer) {
            if (self && writer == *self) return true;
            const Index::Change* change = index_->change(writer);
            if (!change || index_->apart.contains(writer)) return true;
            if (change->pending.position <= position) return false;
            found.insert(Index::placeOf(change->pending));
            return true;
        });
    if (received && !found.empty()) {
        // A received change that names a record this device adds was written after the addition.
        const Footprint footprint = footprintOf(*received, ChangeSubjects::of(*received));
        std::set<Index::Place> adding;
        for (const auto* records : {&footprint.writes, &footprint.reads})
            for (const std::string& record : *records) index_->addLater(prefixed(kAdds, record), position, adding);
        for (const Index::Place& place : adding) found.erase(place);
    }
    if (found.empty()) return {};
    return index_->withTheChangesMeetingThem(std::move(found), {});
}

void OwnChanges::InPlace::takenBack(const std::vector<Pending>& changes) {
    for (const Pending& pending : changes) {
        index_->apart.insert(pending.uuid);
        Index::Change* change = index_->change(pending.uuid);
        if (!change) continue;
        for (const std::string& note : index_->notesOf(*change))
            if (auto loaded = index_->withNote.find(note); loaded != index_->withNote.end())
                loaded->second.erase(Index::placeOf(pending));
    }
}

void OwnChanges::InPlace::madeAgain(const Pending& pending, bool notedMore) {
    index_->apart.erase(pending.uuid);
    Index::Change* change = index_->change(pending.uuid);
    if (!change) return;
    if (notedMore) change->notes.reset();
    for (const std::string& note : index_->notesOf(*change))
        if (index_->everyNote)
            index_->withNote[note].insert(Index::placeOf(pending));
        else if (auto loaded = index_->withNote.find(note); loaded != index_->withNote.end())
            loaded->second.insert(Index::placeOf(pending));
}

std::optional<std::string> OwnChanges::payloadOf(const std::string& uuid) {
    WriteStatement read(
        "SELECT payload FROM SyncUpdate WHERE uuid = ? UNION ALL SELECT payload FROM SyncOwnSent WHERE uuid = ?;", uuid,
        uuid);
    if (read.step()) return read->columnText(0);
    return std::nullopt;
}

bool OwnChanges::notePassedOver(const std::string& uuid, const PassedOver& passed) {
    return runOwnStatement(WriteStatement("INSERT INTO SyncOwnPassedOver (uuid, seq, payload) VALUES (?, ?, ?);", uuid,
                                          passed.seq, passed.payload),
                           "Couldn't keep a change passed over");
}

std::vector<OwnChanges::PassedOver> OwnChanges::takePassedOver(const std::vector<Pending>& changes) {
    std::vector<PassedOver> passed;
    for (const Pending& change : changes) {
        const std::size_t before = passed.size();
        WriteStatement read("SELECT seq, payload FROM SyncOwnPassedOver WHERE uuid = ?;", change.uuid);
        while (read.step()) passed.push_back({read->columnInt64(0), read->columnText(1)});
        if (passed.size() != before)
            runOwnStatement(WriteStatement("DELETE FROM SyncOwnPassedOver WHERE uuid = ?;", change.uuid),
                            "Couldn't take a change passed over");
    }
    std::sort(passed.begin(), passed.end(), [](const auto& a, const auto& b) { return a.seq < b.seq; });
    return passed;
}

OwnChanges::ReceivedMarks::ReceivedMarks(std::optional<std::vector<int>> carried) {
    carriedByUpdate() = std::move(carried);
}

OwnChanges::ReceivedMarks::~ReceivedMarks() { carriedByUpdate().reset(); }

const std::optional<std::vector<int>>& OwnChanges::carriedMarks() { return carriedByUpdate(); }

std::optional<std::vector<int>> OwnChanges::marksIn(const ReceivedOperation& operation) {
    const fnd::ValueList* list = operation[kMarksField].list();
    if (!list) return std::nullopt;
    std::vector<int> types;
    for (const fnd::Value& type : *list) {
        const auto n = SyncPayload::toInteger(type);
        if (!n) return std::nullopt;
        types.push_back(*n);
    }
    return types;
}

long long OwnChanges::settleUpTo(long long seq) {
    std::vector<std::string> settled;
    {
        WriteStatement read("SELECT uuid, seq FROM SyncOwnSent ORDER BY seq;");
        while (read.step() && read->columnInt64(1) <= seq + 1) {
            settled.push_back(read->columnText(0));
            seq = std::max<long long>(seq, read->columnInt64(1));
        }
    }
    for (const std::string& uuid : settled) forgetChange(uuid);
    return seq;
}

long long OwnChanges::settleEveryNumbered() {
    long long largest = 0;
    std::vector<std::string> settled;
    {
        WriteStatement read("SELECT uuid, seq FROM SyncOwnSent;");
        while (read.step()) {
            settled.push_back(read->columnText(0));
            largest = std::max<long long>(largest, read->columnInt64(1));
        }
    }
    for (const std::string& uuid : settled) forgetChange(uuid);
    return largest;
}

void OwnChanges::forgetAll() {
    Utilities::runSql(
        "DELETE FROM SyncOwnChange; DELETE FROM SyncOwnSequence; DELETE FROM SyncOwnSent; DELETE FROM SyncOwnUndo; "
        "DELETE FROM SyncOwnPassedOver; DELETE FROM SyncInDoubt;",
        "Couldn't forget own changes");
    releaseCaptureWhenSettled();
}

void OwnChanges::releaseCaptureWhenSettled() {
    if (!RowCapture::isArmed() || anyPending()) return;
    RowCapture::disarm();
    compactWhenSettled();
}

void OwnChanges::compactWhenSettled() {
    // Inside a transaction the file stays (a later call compacts it).
    sqlite3* handle = Utilities::theDateBase();
    if (!handle || !sqlite3_get_autocommit(handle) || anyPending()) return;
    // A quiet moment: what the settled changes kept is gone, and the file gives back its room when
    // that was much.
    LedgerCompaction::compactWhenMuchFreeSpace();
}
