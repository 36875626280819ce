#include "Classes/ledger/sync/OwnChanges.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/ChangeSubjects.h"
#include "Classes/ledger/sync/SyncPayload.h"
#include "Classes/ledger/sync/WriteStatement.h"
#include "Platform/foundation/Log.h"

namespace {

std::vector<int>& markedToKeep() {
    static std::vector<int> types;
    return types;
}

std::optional<std::vector<int>>& carriedByUpdate() {
    static std::optional<std::vector<int>> types;
    return types;
}

bool runOwnStatement(WriteStatement&& statement, const char* message) {
    if (statement.run()) return true;
    fnd::logf("%@: %@ [%@]", message, statement.sql(), statement.errorText());
    return false;
}

// Whether this device has changed the record later than the received change numbered `seq`: a
// change of its own is still queued (the relay will number it after every change it has now), or
// the relay numbered one after `seq`.
bool changedLater(const std::string& subject, long long seq) {
    WriteStatement queued(
        "SELECT 1 FROM SyncOwnChange c JOIN SyncUpdate u ON u.uuid = c.uuid WHERE c.subject = ? LIMIT 1;", subject);
    if (queued.step()) return true;
    WriteStatement numbered("SELECT 1 FROM SyncOwnSequence WHERE subject = ? AND seq > ?;", subject, seq);
    return numbered.step();
}

std::optional<bool>& keptInBatch() {
    static std::optional<bool> kept;
    return kept;
}

// Whether anything of this device's is kept at all: most received changes find nothing.
bool anythingKept() {
    if (keptInBatch()) return *keptInBatch();
    WriteStatement any("SELECT EXISTS (SELECT 1 FROM SyncOwnChange) OR EXISTS (SELECT 1 FROM SyncOwnSequence);");
    return any.step() && any->columnInt(0) != 0;
}

constexpr std::string_view kUses = "Uses:";
constexpr std::string_view kNames = "Names:";
constexpr std::string_view kRemoves = "Removes:";

std::string prefixed(std::string_view prefix, const std::string& record) { return std::string(prefix) + record; }

// What "use wins" asks of a change of this device's while it waits and until the family has passed
// it: the categories, subcategories, accounts and payees it uses, the records it adds or changes
// when it uses an account or payee (they stay when a delete of that account or payee arrives
// first), and the record it deletes.
void addUses(const fnd::Value& operation, const ChangeSubjects::Of& subjects, std::vector<std::string>& into) {
    if (subjects.kind == ChangeSubjects::Kind::Removal) {
        for (const std::string& origin : subjects.origins) into.push_back(prefixed(kRemoves, origin));
        return;
    }
    bool namesAccountOrPayee = false;
    for (const std::string& record : ChangeSubjects::references(operation)) {
        const std::string table = record.substr(0, record.find(':'));
        if (table != "Category" && table != "SubCategory" && table != "Account" && table != "Payee") continue;
        const std::string use = prefixed(kUses, record);
        if (std::find(into.begin(), into.end(), use) == into.end()) into.push_back(use);
        namesAccountOrPayee = namesAccountOrPayee || table == "Account" || table == "Payee";
    }
    if (namesAccountOrPayee)
        for (const std::string& origin : subjects.origins) into.push_back(prefixed(kNames, origin));
}

}  // namespace

bool OwnChanges::usedLater(const std::string& record, long long seq) {
    return changedLater(prefixed(kUses, record), seq);
}

bool OwnChanges::removedLater(const std::string& record, long long seq) {
    return changedLater(prefixed(kRemoves, record), seq);
}

std::vector<std::string> OwnChanges::namedLater(long long seq) {
    std::vector<std::string> records;
    WriteStatement named(
        "SELECT substr(c.subject, 7) FROM SyncOwnChange c JOIN SyncUpdate u ON u.uuid = c.uuid WHERE c.subject "
        "LIKE 'Names:%' UNION SELECT substr(subject, 7) FROM SyncOwnSequence WHERE subject LIKE 'Names:%' AND seq > ?;",
        seq);
    while (named.step()) records.push_back(named->columnText(0));
    return records;
}

bool OwnChanges::noteQueued(const std::string& uuid, const fnd::Value& operation) {
    const ChangeSubjects::Of subjects = ChangeSubjects::of(operation);
    std::vector<std::string> changed = subjects.records;
    if (marksIn(operation))
        for (const auto& [type, mark] : subjects.marks) changed.push_back(mark);
    addUses(operation, subjects, changed);
    bool stored = true;
    for (const std::string& subject : changed)
        stored =
            runOwnStatement(WriteStatement("INSERT INTO SyncOwnChange (uuid, subject) VALUES (?, ?);", uuid, subject),
                            "Couldn't note a queued change") &&
            stored;
    return stored;
}

void OwnChanges::noteTaken(const std::string& uuid, std::optional<long long> seq) {
    if (seq) {
        runOwnStatement(
            WriteStatement("UPDATE SyncOwnSequence SET seq = max(seq, ?) WHERE subject IN (SELECT subject FROM "
                           "SyncOwnChange WHERE uuid = ?);",
                           *seq, uuid),
            "Couldn't note the number of a sent change");
        runOwnStatement(
            WriteStatement("INSERT OR IGNORE INTO SyncOwnSequence (subject, seq) SELECT subject, ? FROM SyncOwnChange "
                           "WHERE uuid = ?;",
                           *seq, uuid),
            "Couldn't note the number of a sent change");
    }
    forgetQueued(uuid);
}

void OwnChanges::forgetQueued(const std::string& uuid) {
    runOwnStatement(WriteStatement("DELETE FROM SyncOwnChange WHERE uuid = ?;", uuid),
                    "Couldn't forget a queued change");
}

OwnChanges::Verdict OwnChanges::judge(const ReceivedOperation& operation, long long seq) {
    Verdict verdict;
    if (!anythingKept()) return verdict;
    const ChangeSubjects::Of subjects = ChangeSubjects::of(operation);
    if (subjects.kind != ChangeSubjects::Kind::Change) return verdict;
    verdict.passedOver = std::any_of(subjects.records.begin(), subjects.records.end(),
                                     [&](const std::string& subject) { return changedLater(subject, seq); });
    if (verdict.passedOver) return verdict;
    for (const auto& [type, mark] : subjects.marks)
        if (changedLater(mark, seq)) verdict.keptMarks.push_back(type);
    return verdict;
}

OwnChanges::Batch::Batch() { keptInBatch() = anythingKept(); }

OwnChanges::Batch::~Batch() { keptInBatch().reset(); }

OwnChanges::ReceivedMarks::ReceivedMarks(std::vector<int> kept, std::optional<std::vector<int>> carried) {
    markedToKeep() = std::move(kept);
    carriedByUpdate() = std::move(carried);
}

OwnChanges::ReceivedMarks::~ReceivedMarks() {
    markedToKeep().clear();
    carriedByUpdate().reset();
}

const std::vector<int>& OwnChanges::keptMarks() { return markedToKeep(); }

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
    runOwnStatement(WriteStatement("DELETE FROM SyncOwnSequence WHERE seq <= ?;", seq),
                    "Couldn't forget passed numbers");
}

void OwnChanges::forgetAll() {
    Utilities::runSql("DELETE FROM SyncOwnChange; DELETE FROM SyncOwnSequence;", "Couldn't forget own changes");
}
