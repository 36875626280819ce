#include "Classes/ledger/sync/RecurringWrites.h"

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/LedgerDate.h"
#include "Classes/ledger/core/RecurringSchedule.h"
#include "Classes/ledger/sync/WriteTransaction.h"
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
    if (withModulus) op.setInt("modulus", values.modulus);
}

RecurringValues RecurringWrites::readValues(SyncPayload& payload, const RecurringKind& kind, bool withModulus) {
    RecurringValues values;
    values.amount = kind.amountIsNumber ? payload.decimalText("amount") : payload.text("amount");
    values.currency = payload.optionalText("currency", BVAppSettings::getNativeCurrency());
    values.currencyAmount = payload.optionalText("currencyAmount", values.amount);
    values.nextGenDate = payload.text("nextGenDate");
    values.endDate = payload.optionalText("endDate");
    values.generateNow = payload.flag("generateNow");
    values.frequency = payload.integer(kind.frequencyField);
    if (withModulus) values.modulus = payload.integer("modulus");
    return values;
}

void RecurringWrites::putReference(SyncOperation& op, const std::string& prefix, ReplicatedTable table, int key) {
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
    const std::string deviceId = payload.identifier("deviceId");
    const int deviceKey = payload.integer("deviceKey");
    if (!payload.accept()) return 0;
    return WriteRules::localKeyWithDeviceId(kind.table, deviceId, deviceKey);
}

// ---- Statements ----

bool RecurringWrites::scheduleDatesAllowed(const std::string& message, std::string_view nextGenDate,
                                           std::string_view endDate) {
    return WriteRules::datesAreDays(message, {nextGenDate}) && WriteRules::optionalDatesAreDays(message, {endDate});
}

std::optional<SqlFragment> RecurringWrites::amountNumber(const std::string& amount, const std::string& message) {
    auto number = fnd::sqlNumber(amount);
    if (!number) fnd::logf("%@: the amount %@ is no number", message, amount);
    return number;
}

ScheduleStart RecurringWrites::scheduleStart(WriteTransaction& tx, const RecurringKind& kind, int key,
                                             const std::string& nextGenDate, int frequency, int modulus) {
    const SqlFragment table(WriteRules::tableName(kind.table));
    const std::string message = "Couldn't read the schedule";
    const auto storedStart = tx.queryText(sql("SELECT startDate FROM %@ WHERE key = %d;", table, key), message);
    const auto storedNext = tx.queryText(sql("SELECT nextGenDate FROM %@ WHERE key = %d;", table, key), message);
    const long long storedFrequency = tx.queryInt(
        sql("SELECT ifnull(%@, -1) FROM %@ WHERE key = %d;", SqlFragment(kind.frequencyField), table, key), message);
    const long long storedModulus = tx.queryInt(sql("SELECT modulus FROM %@ WHERE key = %d;", table, key), message);

    const auto next = LedgerDate::fromText(nextGenDate);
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
    if (next) start.startDate = RecurringSchedule::startFor(*next, frequency, modulus).text();
    return start;
}

bool RecurringWrites::deleteRow(const RecurringKind& kind, int key, int lastUpdateSeq, const std::string& message) {
    WriteTransaction tx;
    tx.exec(sql("DELETE FROM %@ where key = %d;", SqlFragment(WriteRules::tableName(kind.table)), key), message);
    tx.storeSequence(lastUpdateSeq);
    return tx.commit("Couldn't commit transaction");
}
