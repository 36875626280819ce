#include "Classes/ledger/sync/OwnChanges.h"

#include <algorithm>
#include <map>
#include <set>
#include <string_view>
#include <utility>

#include "Classes/ledger/core/RowCapture.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/ChangeSubjects.h"
#include "Classes/ledger/sync/SyncPayload.h"
#include "Classes/ledger/sync/WriteStatement.h"
#include "Platform/foundation/Log.h"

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

Footprint footprintOf(const ReceivedOperation& operation, const ChangeSubjects::Of& subjects) {
    Footprint footprint;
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

// The unsettled changes with the subject ordered after `seq`, by uuid.
void pendingWith(const std::string& subject, long long seq, std::map<std::string, OwnChanges::Pending>& into) {
    WriteStatement read(
        "SELECT c.uuid, s.seq, u.key FROM SyncOwnChange c LEFT JOIN SyncOwnSent s ON s.uuid = c.uuid LEFT JOIN "
        "SyncUpdate u ON u.uuid = c.uuid WHERE c.subject = ? AND (u.key IS NOT NULL OR s.seq > ?);",
        subject, seq);
    while (read.step()) {
        const OwnChanges::Pending pending = pendingAt(read->columnText(0), read, 1);
        into.emplace(pending.uuid, pending);
    }
}

// The unsettled changes ordered after `position` with states of rows the change with that uuid
// wrote (nullopt: the writes not yet claimed), by uuid.
void writingTheSameRows(const std::optional<std::string>& uuid, long long position,
                        std::map<std::string, OwnChanges::Pending>& into) {
    for (const std::string& writer : RowCapture::writersOfTheSameRows(uuid)) {
        WriteStatement read(
            "SELECT s.seq, u.key FROM (SELECT 1) LEFT JOIN SyncOwnSent s ON s.uuid = ?1 LEFT JOIN "
            "SyncUpdate u ON u.uuid = ?1 WHERE s.seq IS NOT NULL OR u.key IS NOT NULL;",
            writer);
        if (!read.step()) continue;
        const OwnChanges::Pending pending = pendingAt(writer, read, 0);
        if (pending.position > position) into.emplace(writer, pending);
    }
}

// The subjects an unsettled change was noted with, as the subjects of changes that meet it.
std::vector<std::string> subjectsMeeting(const std::string& uuid) {
    std::vector<std::string> subjects;
    WriteStatement read("SELECT subject FROM SyncOwnChange WHERE uuid = ?;", uuid);
    while (read.step()) {
        const std::string subject = read->columnText(0);
        const std::string record = subject.substr(2);
        if (subject.starts_with(kWrites) || subject.starts_with(kAdds)) {
            subjects.push_back(prefixed(kWrites, record));
            subjects.push_back(prefixed(kReads, record));
        } else if (subject.starts_with(kReads)) {
            subjects.push_back(prefixed(kWrites, record));
        }
    }
    return subjects;
}

void forgetChange(const std::string& uuid) {
    runOwnStatement(WriteStatement("DELETE FROM SyncOwnChange WHERE uuid = ?;", uuid), "Couldn't forget a change");
    runOwnStatement(WriteStatement("DELETE FROM SyncOwnSent WHERE uuid = ?;", uuid), "Couldn't forget a change");
    RowCapture::forget(uuid);
}

}  // namespace

bool OwnChanges::claimWrites(const std::string& uuid) {
    bool stored = RowCapture::claim(uuid);
    // A change that brings a removed record back writes it, whatever its payload names: a change
    // ordered before it that uses or removes the record meets it.
    if (!RowCapture::wrote("RemovedRecord")) return stored;
    for (const std::string& record : RowCapture::deletedValues(uuid, "RemovedRecord", "origin"))
        stored =
            runOwnStatement(WriteStatement("INSERT INTO SyncOwnChange (uuid, subject) SELECT ?1, ?2 WHERE NOT "
                                           "EXISTS (SELECT 1 FROM SyncOwnChange WHERE uuid = ?1 AND subject = ?2);",
                                           uuid, prefixed(kWrites, record)),
                            "Couldn't note a record a change brought back") &&
            stored;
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
    bool stored = claimWrites(uuid);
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

std::optional<OwnChanges::Pending> OwnChanges::setWholeLater(const ReceivedOperation& operation, long long seq) {
    const ChangeSubjects::Of subjects = ChangeSubjects::of(operation);
    if (subjects.kind != ChangeSubjects::Kind::Change || subjects.records.empty()) return std::nullopt;
    const std::string name = operation["Operation"].asString();
    std::optional<std::map<std::string, Pending>> common;
    for (const std::string& record : subjects.records) {
        std::map<std::string, Pending> later;
        pendingWith(std::string(kSetsWhole) + name + ":" + record, seq, later);
        if (common)
            std::erase_if(*common, [&](const auto& entry) { return !later.contains(entry.first); });
        else
            common = std::move(later);
    }
    if (!common || common->empty()) return std::nullopt;
    return std::min_element(common->begin(), common->end(),
                            [](const auto& a, const auto& b) { return a.second < b.second; })
        ->second;
}

std::vector<OwnChanges::Pending> OwnChanges::meeting(const ReceivedOperation& operation, long long seq,
                                                     const std::vector<Pending>& apart) {
    const ChangeSubjects::Of subjects = ChangeSubjects::of(operation);
    std::map<std::string, Pending> found;
    for (const std::string& subject : meetingSubjects(footprintOf(operation, subjects)))
        pendingWith(subject, seq, found);
    return withTheChangesMeetingThem(std::move(found), apart);
}

std::vector<OwnChanges::Pending> OwnChanges::meetingCapturedWrites(long long position,
                                                                   const std::vector<Pending>& apart,
                                                                   const ReceivedOperation* received) {
    std::map<std::string, Pending> found;
    writingTheSameRows(std::nullopt, position, found);
    for (const Pending& taken : apart) found.erase(taken.uuid);
    if (received && !found.empty()) {
        // A received change that names a record this device adds was written after the addition.
        const Footprint footprint = footprintOf(*received, ChangeSubjects::of(*received));
        std::map<std::string, Pending> adding;
        for (const auto* records : {&footprint.writes, &footprint.reads})
            for (const std::string& record : *records) pendingWith(prefixed(kAdds, record), position, adding);
        for (const auto& [uuid, pending] : adding) found.erase(uuid);
    }
    if (found.empty()) return {};
    return withTheChangesMeetingThem(std::move(found), apart);
}

std::vector<OwnChanges::Pending> OwnChanges::withTheChangesMeetingThem(std::map<std::string, Pending> found,
                                                                       const std::vector<Pending>& apart) {
    const auto isApart = [&](const std::string& uuid) {
        return std::any_of(apart.begin(), apart.end(), [&](const Pending& p) { return p.uuid == uuid; });
    };
    // Every later change that meets one taken back, or wrote a row it wrote, is taken back too.
    std::set<std::string> expanded;
    std::vector<Pending> work;
    for (const auto& [uuid, pending] : found) work.push_back(pending);
    while (!work.empty()) {
        const Pending next = work.back();
        work.pop_back();
        if (!expanded.insert(next.uuid).second) continue;
        std::map<std::string, Pending> met;
        for (const std::string& subject : subjectsMeeting(next.uuid)) pendingWith(subject, next.position, met);
        writingTheSameRows(next.uuid, next.position, met);
        for (const auto& [uuid, pending] : met)
            if (pending.position > next.position && found.emplace(uuid, pending).second) work.push_back(pending);
    }
    std::vector<Pending> ordered;
    for (const auto& [uuid, pending] : found)
        if (!isApart(uuid)) ordered.push_back(pending);
    std::sort(ordered.begin(), ordered.end());
    return ordered;
}

std::optional<std::string> OwnChanges::payloadOf(const std::string& uuid) {
    WriteStatement read(
        "SELECT payload FROM SyncUpdate WHERE uuid = ? UNION ALL SELECT payload FROM SyncOwnSent WHERE uuid = ?;", uuid,
        uuid);
    if (read.step()) return read->columnText(0);
    return std::nullopt;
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

void OwnChanges::receivedUpTo(long long seq) {
    std::vector<std::string> settled;
    {
        WriteStatement read("SELECT uuid FROM SyncOwnSent WHERE seq <= ?;", seq);
        while (read.step()) settled.push_back(read->columnText(0));
    }
    for (const std::string& uuid : settled) forgetChange(uuid);
}

void OwnChanges::forgetAll() {
    Utilities::runSql(
        "DELETE FROM SyncOwnChange; DELETE FROM SyncOwnSequence; DELETE FROM SyncOwnSent; DELETE FROM SyncOwnUndo; "
        "DELETE FROM SyncInDoubt;",
        "Couldn't forget own changes");
}
