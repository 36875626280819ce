#pragma once
// What the four recurring write classes (RecurringIncomeSync, RecurringTransferSync,
// RecurringExpenseSync, RecurringBillSync) share: the schedule and amount fields of a definition in
// their statements and payloads, the referenced records' origin pairs, the start date that keeps a
// schedule on its day of the month, and the delete.
//
// A definition's writes never touch the entries it has generated, clear no cache and refresh no
// home-screen section.
//
// The schedule's progress. Only the device that created a definition makes its entries, and every
// device keeps how many occurrences the owner has made (madeCount) and the day of the last one
// (madeThrough), both local columns. The owner's generation sends its update with
// ChangeSubjects::kPassedDateField, the day of the occurrence it made: a device that receives it only
// moves its own schedule on past that day (never back) and counts the occurrence, so that it
// competes with no person's edit of the definition's fields. A person's edit carries kSeenField, the
// occurrences the editing device knew made; a device that knows of later ones moves the edit's next
// date past the last of them, so that no occurrence is made twice whatever order the relay gives the
// edit and the generation. An update without either field (a peer of an earlier version) is applied
// as it stands. Every update also says the start its writer's schedule runs from ("startDate"), so
// that every device stores the same start, whatever schedule it held when the update came.
#include <optional>
#include <string>
#include <string_view>

#include "Classes/ledger/sync/SyncOperation.h"
#include "Classes/ledger/sync/SyncPayload.h"
#include "Classes/ledger/sync/WriteRules.h"
#include "Platform/foundation/Sql.h"

class WriteTransaction;

// One recurring table.
struct RecurringKind {
    ReplicatedTable table;
    const char* frequencyField;  // column and payload key of the frequency code
    bool amountIsNumber;         // the amount goes into the statements as a number, else as quoted text
};

// The fields every definition has, as the local entries take them and the payloads carry them.
struct RecurringValues {
    std::string amount;  // the home-currency amount as text
    std::string currency;
    std::string currencyAmount;
    std::string nextGenDate;  // "yyyy-MM-dd"
    std::string endDate;      // "yyyy-MM-dd"; "" for no end
    bool generateNow = false;
    int frequency = 0;
    int modulus = 0;  // twice a month: the half the next date lies in
};

// A referenced record as it travels: its origin pair.
struct ReferencePair {
    std::string deviceId;
    int deviceKey = 0;
    // The local key of the record of that table, 0 when this device does not have it.
    int localKey(ReplicatedTable table) const { return WriteRules::localKeyWithDeviceId(table, deviceId, deviceKey); }
};

// What a received update says of the schedule's progress.
struct ScheduleProgress {
    std::string passedDate;            // the owner's generation made the occurrence of this day; "" for an edit
    std::optional<int> seenMadeCount;  // an edit: the occurrences its writer knew made; nullopt: not said
    std::string startDate;             // the start its writer's schedule runs from; "" when not said
};

// Where an update leaves a definition's schedule.
struct ScheduleStart {
    std::string startDate;   // the start to store: "yyyy-MM-dd", "" when the next date is no date
    bool continues = false;  // the new next date is a date of the stored schedule, at the same frequency
    int modulus = 0;         // twice a month, when it continues: the half the new next date lies in
};

class RecurringWrites {
public:
    // ---- Payloads ----
    // "amount", "currency", "currencyAmount", "nextGenDate", "endDate" (only with an end date),
    // "generateNow" ("True"/"False"), the frequency and, when asked, "modulus".
    static void putValues(SyncOperation& op, const RecurringKind& kind, const RecurringValues& values,
                          bool withModulus);
    // The same fields of a received operation: a missing "currency" reads as the home currency, a
    // missing "currencyAmount" as the amount, a missing "endDate" as no end, "generateNow" as YES
    // only for "True"; an amount that goes into the statements as a number must be one.
    static RecurringValues readValues(SyncPayload& payload, const RecurringKind& kind, bool withModulus);
    // "<prefix>DeviceId" and "<prefix>DeviceKey": the origin pair of the row `key` of `table`.
    static void putReference(SyncOperation& op, const std::string& prefix, ReplicatedTable table, int key);
    static ReferencePair readReference(SyncPayload& payload, const std::string& prefix);
    // Read after every other field: the local key of the row that the operation names by its
    // origin pair ("deviceId", "deviceKey"), by the key look-up (an empty identifier names a local
    // key); 0 when a check failed (the operation is rejected) or this device has no such row.
    static int acceptedRowKey(SyncPayload& payload, const RecurringKind& kind);

    // ---- Statements ----
    // Whether a definition's dates keep the rules every device checks: the next date a day of the
    // calendar and the end date one or ""; false, logged with `message` and told to the person, when
    // they do not.
    static bool scheduleDatesAllowed(const std::string& message, std::string_view nextGenDate,
                                     std::string_view endDate);
    // An amount that the statements write as a number; nothing, with `message` logged, when the
    // text holds no plain decimal number.
    static std::optional<fnd::SqlFragment> amountNumber(const std::string& amount, const std::string& message);
    static const char* flag(bool value) { return value ? "Y" : "N"; }
    // The start date an update stores with its new next date and frequency. When the frequency
    // stays and the new next date is a date of the stored schedule (the generation moving a
    // definition on, or a form keeping its schedule), the schedule continues from its start;
    // otherwise it starts again at the new next date (twice a month in the second half, `modulus` 1,
    // 15 days before it). Reads the stored row inside the write's transaction.
    // A received update that says the start its writer's schedule runs from (`givenStart`) keeps
    // that start when the new next date is one of its dates, so that every device stores the same
    // start whatever it held before.
    static ScheduleStart scheduleStart(WriteTransaction& tx, const RecurringKind& kind, int key,
                                       const std::string& nextGenDate, int frequency, int modulus,
                                       const std::string& givenStart = "");
    // ---- The schedule's progress ----
    static constexpr const char* kSeenField = "seenMadeCount";
    // A local update's operation: the start its schedule now runs from, and the generation's passed
    // day or (passedDate "") the person's edit with the occurrences this device knows made.
    static void putProgress(SyncOperation& op, const RecurringKind& kind, int key, const std::string& passedDate);
    static ScheduleProgress readProgress(SyncPayload& payload);
    // The generation made the occurrence of `passedDate`: counted, in a transaction of its own or
    // (needTrans false) the caller's, as the update that moved the schedule on.
    static bool noteMade(const RecurringKind& kind, int key, const std::string& passedDate, bool needTrans);
    // A received generation's update: the stored next date moves past `passedDate` on the stored
    // schedule unless it lies past it already, and the occurrence is counted. The definition's other
    // fields stay as they are.
    static bool moveOn(const RecurringKind& kind, int key, const std::string& passedDate, int lastUpdateSeq);
    // A received edit that sets the next date `nextGenDate` (with its half `modulus`) on the schedule
    // from `startDate`: when this device knows of occurrences made that the editor had not seen and
    // the date is not past the last of them, the next date moves to the schedule's first date after
    // it. Nothing changes without `seenMadeCount`.
    static void skipUnseen(WriteTransaction& tx, const RecurringKind& kind, int key, std::optional<int> seenMadeCount,
                           const std::string& startDate, int frequency, std::string& nextGenDate, int& modulus);

    // "DELETE FROM <table> where key = %d;" and the sequence number, in a transaction of its own.
    static bool deleteRow(const RecurringKind& kind, int key, int lastUpdateSeq, const std::string& message);
};
