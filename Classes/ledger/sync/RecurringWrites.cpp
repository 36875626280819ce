/*
 * Carries the shared fields of a recurring definition between plain values, sync payloads and SQL
 * rows, and keeps its schedule in step with the occurrences made. Table and frequency column come
 * from RecurringKind, so the same statements serve each recurring table. The row itself holds the
 * shared state: startDate, nextGenDate, frequency and modulus fix the dates, madeCount and
 * madeThrough the progress. storedScheduleOf reads both for moveOn, which applies a generation,
 * and skipUnseen, which corrects an edit. Functions handed a WriteTransaction leave its commit to
 * the caller; moveOn and deleteRow open and commit their own.
 */
#include "Classes/ledger/sync/RecurringWrites.h"

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/LedgerDate.h"
#include "Classes/ledger/core/RecurringSchedule.h"
#include "Classes/ledger/sync/ChangeSubjects.h"
#include "Classes/ledger/sync/RecordLinks.h"
#include "Classes/ledger/sync/WriteStatement.h"
#include "Classes/ledger/sync/WriteTransaction.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Log.h"

using fnd::sql;
using fnd::SqlFragment;

// ---- Payloads ----

void RecurringWrites::putValues(SyncOperation& op, const RecurringKind& kind, const RecurringValues& values,
                                bool withModulus) {
    op.setText("amount", values.amount).setText("currency", values.currency);
    op.setText("currencyAmount", values.currencyAmount).setText("nextGenDate", values.nextGenDate);
    if (!values.endDate.empty()) op.setText("endDate", values.endDate);
    op.setFlag("generateNow", values.generateNow).setInt(kind.frequencyField, values.frequency);
    // readValues asks for this field under the same flag, so sender and receiver must agree on it
    // for a kind.
    if (withModulus) op.setInt("modulus", values.modulus);
}

RecurringValues RecurringWrites::readValues(SyncPayload& payload, const RecurringKind& kind, bool withModulus) {
    RecurringValues values;
    values.amount = kind.amountIsNumber ? payload.decimalText("amount") : payload.text("amount");
    values.currency = payload.optionalText("currency", BVAppSettings::getNativeCurrency());
    // Needs values.amount to be read already, as it is the fallback here.
    values.currencyAmount = payload.optionalText("currencyAmount", values.amount);
    values.nextGenDate = payload.text("nextGenDate");
    values.endDate = payload.optionalText("endDate");
    values.generateNow = payload.flag("generateNow");
    values.frequency = payload.integer(kind.frequencyField);
    if (withModulus) values.modulus = payload.integer("modulus");
    return values;
}

void RecurringWrites::putReference(SyncOperation& op, const std::string& prefix, ReplicatedTable table, int key) {
    // The local key is turned into the origin pair and not sent itself; readReference and
    // ReferencePair::localKey do the reverse on the receiving device.
    op.setIdentifier(prefix + "DeviceId", WriteRules::deviceIdForKey(table, key));
    op.setInt(prefix + "DeviceKey", WriteRules::deviceKeyForKey(table, key));
}

ReferencePair RecurringWrites::readReference(SyncPayload& payload, const std::string& prefix) {
    ReferencePair pair;
    pair.deviceId = payload.identifier(prefix + "DeviceId");
    pair.deviceKey = payload.integer(prefix + "DeviceKey");
    return pair;
}

int RecurringWrites::acceptedRowKey(SyncPayload& payload, const RecurringKind& kind) {
    // Both reads come before accept(), so that its verdict covers them too; the row is looked up
    // only after it passes.
    const std::string deviceId = payload.identifier("deviceId");
    const int deviceKey = payload.integer("deviceKey");
    if (!payload.accept()) return 0;
    return WriteRules::localKeyWithDeviceId(kind.table, deviceId, deviceKey);
}

// ---- Statements ----

bool RecurringWrites::scheduleDatesAllowed(const std::string& message, std::string_view nextGenDate,
                                           std::string_view endDate) {
    // The end date is checked only when the next date has passed, so a bad next date gives one
    // message, not two.
    return WriteRules::datesAreDays(message, {nextGenDate}) && WriteRules::optionalDatesAreDays(message, {endDate});
}

std::optional<SqlFragment> RecurringWrites::amountNumber(const std::string& amount, const std::string& message) {
    auto number = fnd::sqlNumber(amount);
    if (!number) fnd::logf("%@: the amount %@ is no number", message, amount);
    return number;
}

// Tries three starts in turn: the given one, the stored schedule's, then a fresh one. It compares
// against the stored columns, so it must run before the update overwrites them.
ScheduleStart RecurringWrites::scheduleStart(WriteTransaction& tx, const RecurringKind& kind, int key,
                                             const std::string& nextGenDate, int frequency, int modulus,
                                             const std::string& givenStart) {
    const auto next = LedgerDate::fromText(nextGenDate);
    // A monthly schedule started on 31 January and now due on 28 February keeps 31 January;
    // starting again at the 28th would lose the day for the longer months.
    if (const auto given = LedgerDate::fromText(givenStart); given && next) {
        const auto schedule = RecurringSchedule::from(*given, frequency);
        if (schedule && schedule->contains(*next)) return {given->text(), true, schedule->modulusOf(*next)};
    }
    const SqlFragment table(WriteRules::tableName(kind.table));
    const std::string message = "Couldn't read the schedule";
    const auto storedStart = tx.queryText(sql("SELECT startDate FROM %@ WHERE key = %d;", table, key), message);
    const auto storedNext = tx.queryText(sql("SELECT nextGenDate FROM %@ WHERE key = %d;", table, key), message);
    // -1 keeps a NULL frequency apart from a real code of 0.
    const long long storedFrequency = tx.queryInt(
        sql("SELECT ifnull(%@, -1) FROM %@ WHERE key = %d;", SqlFragment(kind.frequencyField), table, key), message);
    const long long storedModulus = tx.queryInt(sql("SELECT modulus FROM %@ WHERE key = %d;", table, key), message);

    ScheduleStart start;
    // A row without a start date starts at its stored next date; its first step keeps that date as
    // its start, so that the day survives a shorter month.
    if (next && storedNext && storedFrequency == frequency) {
        const auto stored =
            RecurringSchedule::ofRow(storedStart.value_or(""), frequency, *storedNext, static_cast<int>(storedModulus));
        if (stored && stored->contains(*next)) {
            start.startDate = stored->start().text();
            start.continues = true;
            start.modulus = stored->modulusOf(*next);
            return start;
        }
    }
    // For twice a month, a next date of 20 March with modulus 1 starts at 5 March. continues stays
    // false and start.modulus stays 0, which then says nothing about the half.
    if (next) start.startDate = RecurringSchedule::startFor(*next, frequency, modulus).text();
    return start;
}

// ---- The schedule's progress ----

namespace {

// Where a stored definition stands in its schedule.
struct StoredSchedule {
    // Empty when there is no row or its columns make no schedule, so it is tested before use.
    std::optional<RecurringSchedule> schedule;
    std::optional<LedgerDate> next;
    long long madeCount = 0;
    std::optional<LedgerDate> madeThrough;
};

StoredSchedule storedScheduleOf(WriteTransaction& tx, const RecurringKind& kind, int key) {
    const std::string message = "Couldn't read the schedule's progress";
    const auto row =
        tx.rowsWith(fnd::sql("SELECT ifnull(startDate, ''), ifnull(nextGenDate, ''), ifnull(%@, -1), "
                             "ifnull(modulus, 0), ifnull(madeCount, 0), ifnull(madeThrough, '') FROM %@ "
                             "WHERE key = ?;",
                             SqlFragment(kind.frequencyField), SqlFragment(WriteRules::tableName(kind.table))),
                    message, key);
    StoredSchedule stored;
    if (row.empty()) return stored;
    const auto& r = row.front();
    // ofRow takes start, frequency, next date, modulus, while the SELECT lists the next date
    // before the frequency: hence r[0], r[2], r[1], r[3].
    stored.schedule = RecurringSchedule::ofRow(r[0], fnd::intFromText(r[2]), r[1], fnd::intFromText(r[3]));
    stored.next = LedgerDate::fromText(r[1]);
    stored.madeCount = fnd::intFromText(r[4]);
    stored.madeThrough = LedgerDate::fromText(r[5]);
    return stored;
}

}  // namespace

// Reads the row as it stands at the call, so the start sent is the new one only once the update
// has been written.
void RecurringWrites::putProgress(SyncOperation& op, const RecurringKind& kind, int key,
                                  const std::string& passedDate) {
    WriteStatement stored(fnd::sql("SELECT ifnull(madeCount, 0), ifnull(startDate, '') FROM %@ WHERE key = ?;",
                                   SqlFragment(WriteRules::tableName(kind.table))),
                          key);
    const bool found = stored.step();
    if (found && LedgerDate::fromText(stored->columnText(1))) op.setText("startDate", stored->columnText(1));
    // Just one of the two fields is sent, and which one tells the receiver whether this is a
    // generation or an edit.
    if (!passedDate.empty())
        op.setText(ChangeSubjects::kPassedDateField, passedDate);
    else
        op.setInt(kSeenField, found ? stored->columnInt(0) : 0);
}

ScheduleProgress RecurringWrites::readProgress(SyncPayload& payload) {
    ScheduleProgress progress;
    progress.passedDate = payload.optionalText(ChangeSubjects::kPassedDateField);
    // 0 is a real answer, an editor that knew of no occurrence made, so absence needs a negative
    // default.
    const int seen = payload.optionalInteger(kSeenField, -1);
    if (seen >= 0) progress.seenMadeCount = seen;
    progress.startDate = payload.optionalText("startDate");
    return progress;
}

bool RecurringWrites::noteMade(const RecurringKind& kind, int key, const std::string& passedDate, bool needTrans) {
    WriteTransaction tx(needTrans);
    // NULL + 1 is NULL in SQL; without ifnull a row with no count yet would never start counting.
    tx.execWith(fnd::sql("UPDATE %@ SET madeCount = ifnull(madeCount, 0) + 1, madeThrough = date(?) WHERE key = ?;",
                         SqlFragment(WriteRules::tableName(kind.table))),
                "Couldn't count the occurrence made", passedDate, key);
    return tx.commit();
}

bool RecurringWrites::moveOn(const RecurringKind& kind, int key, const std::string& passedDate, int lastUpdateSeq) {
    const auto passed = LedgerDate::fromText(passedDate);
    // Checked before the transaction opens, so a bad day changes neither the row nor the sequence
    // number.
    if (!passed) {
        fnd::logf("A recurring entry's made occurrence %@ is no day", passedDate);
        return false;
    }
    WriteTransaction tx;
    const StoredSchedule stored = storedScheduleOf(tx, kind, key);
    const SqlFragment table(WriteRules::tableName(kind.table));
    // A next date equal to the passed day still has to move; a later one stays.
    if (stored.schedule && stored.next && *stored.next <= *passed) {
        // Steps from the passed day, not from the stored next date, so a device that lags catches
        // up at once: weekly, next 3 May, passed 17 May gives 24 May.
        const LedgerDate next = stored.schedule->nextAfter(*passed);
        // The start is written too: a row without one took it from its old next date, which this
        // statement replaces.
        tx.execWith(
            fnd::sql("UPDATE %@ SET nextGenDate = date(?), modulus = ?, startDate = date(?) WHERE key = ?;", table),
            "Couldn't move the schedule on", next.text(), stored.schedule->modulusOf(next),
            stored.schedule->start().text(), key);
    }
    // Counted even when the date had no need to move, because skipUnseen compares this count with
    // the one an edit carries.
    tx.execWith(
        fnd::sql("UPDATE %@ SET madeCount = ifnull(madeCount, 0) + 1, madeThrough = date(?) WHERE key = ?;", table),
        "Couldn't count the occurrence made", passedDate, key);
    // In the same transaction, so the sequence number is not stored without the change it stands
    // for.
    tx.storeSequence(lastUpdateSeq);
    return tx.commit();
}

// nextGenDate and modulus are changed in place, so call it before they are written to the row.
void RecurringWrites::skipUnseen(WriteTransaction& tx, const RecurringKind& kind, int key,
                                 std::optional<int> seenMadeCount, const std::string& startDate, int frequency,
                                 std::string& nextGenDate, int& modulus) {
    if (!seenMadeCount) return;
    const StoredSchedule stored = storedScheduleOf(tx, kind, key);
    const auto next = LedgerDate::fromText(nextGenDate);
    // With 5 made through 17 May, a weekly edit that saw 4 and sets 17 May moves to 24 May; one
    // that sets 20 May, or saw 5, stays.
    if (stored.madeCount <= *seenMadeCount || !stored.madeThrough || !next || *next > *stored.madeThrough) return;
    // Built from the edit's own fields, so that a new frequency decides the following date, not
    // the stored one.
    const auto edited = RecurringSchedule::ofRow(startDate, frequency, nextGenDate, modulus);
    if (!edited) return;
    const LedgerDate moved = edited->nextAfter(*stored.madeThrough);
    nextGenDate = moved.text();
    // The half follows the moved date, as the edit's modulus belonged to the date just replaced.
    modulus = edited->modulusOf(moved);
}

bool RecurringWrites::deleteRow(const RecurringKind& kind, int key, int lastUpdateSeq, const std::string& message) {
    WriteTransaction tx;
    // Links are released ahead of the delete and in its transaction, so neither is committed
    // without the other.
    RecordLinks::release(tx, kind.table, key);
    tx.exec(sql("DELETE FROM %@ where key = %d;", SqlFragment(WriteRules::tableName(kind.table)), key), message);
    tx.storeSequence(lastUpdateSeq);
    return tx.commit("Couldn't commit transaction");
}
