#pragma once
// What every write operation shares: this device's origin key, the origin-pair look-ups of each
// replicated table, the read of a record by its origin pair, "local change, then its operation,
// then the queue", clearing what a change made stale, and the home-screen refresh.
//
// The shape of a write class built on them (Classes/README.md tells it at length):
//   Internal operation:  WriteTransaction tx(needTrans);
//                        int key = tx.insertRowWith(table, insert, message, deviceKey, values...);
//                        tx.exec(...); tx.storeSequence(lastUpdateSeq);
//                        if (!tx.commit()) return 0;        // rolled back, also inside a caller's
//                        WriteRules::clearStale(stale);     // transaction; then answer the key
//   local entry:         WriteRules::localChange(the Internal operation with this device's key,
//                        -1, -1; the operation it makes; the home-screen sections), or localDelete.
//   apply entry:         read every field through SyncPayload; return when accept() fails or the
//                        record is not here; else Internal with the sequence number. No queue, no
//                        refresh.
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Classes/ledger/core/AccountTrans.h"
#include "Classes/ledger/core/RowCapture.h"
#include "Classes/ledger/sync/ReplicatedTable.h"
#include "Classes/ledger/sync/StaleData.h"
#include "Classes/ledger/sync/SyncOperation.h"
#include "Classes/ledger/sync/SyncPayload.h"
#include "Platform/foundation/SqlStatement.h"

class WriteBatch;
class WriteTransaction;

class WriteRules {
public:
    // This device's DeviceInfo key: the deviceIdKey of every row it creates.
    static int thisDeviceIdKey();
    // The DeviceInfo key of a device identifier, as DbSync::getDeviceIdKey answers it (adding a row
    // for an identifier it does not know), with the look-up of a known one kept prepared.
    static int deviceInfoKey(const std::string& deviceId);

    // ---- Origin-pair look-ups ----
    // Local key of the row with that origin pair. An empty or "0" identifier means the key is
    // already local and is answered unchanged; no matching row answers 0.
    static int localKeyWithDeviceId(ReplicatedTable table, const std::string& deviceId, int deviceKey);
    // Identifier of the device that created the row; "" when the key is 0, has no row, or its
    // deviceIdKey names no DeviceInfo row.
    static std::string deviceIdForKey(ReplicatedTable table, int key);
    // The row's deviceKey, 0 when there is no row.
    static int deviceKeyForKey(ReplicatedTable table, int key);
    // DeviceInfo.deviceName of the device that created the row, "" when none.
    static std::string deviceNameForKey(ReplicatedTable table, int key);
    // The local key of a received reference; 0 when this device does not have the record.
    static int localKey(ReplicatedTable table, const SyncPayload::Reference& reference);

    // The first row of `select` (such as "SELECT key, name FROM Payee") whose origin pair is
    // (deviceIdKey, deviceKey), for a record look-up to read; nullptr when there is none.
    static std::unique_ptr<fnd::SqlStatement> rowWithOrigin(const char* select, int deviceIdKey, int deviceKey);
    // The same for expenses and income, which a payload without a device identifier names by the
    // origin key alone: DeviceInfo key 0 takes the first row with that deviceKey.
    static std::unique_ptr<fnd::SqlStatement> entryRowWithOrigin(const char* select, int deviceIdKey, int deviceKey);

    // ---- Values of a write ----
    // SQLite's local time now ("yyyy-MM-dd HH:mm:ss"): the time stamp of an expense, income or bill.
    static std::string timeStamp();
    // The value of an amount handed over as text ("1250.00"); NaN unless it is a finite decimal
    // number, so that amountsWithinReach refuses it.
    static double amountFromText(std::string_view text);
    // An amount that is not a finite number below OperationCheck::kAmountLimit never reaches a
    // statement: false, logged with the write's message and told to the person, when any is not.
    static bool amountsWithinReach(const std::string& message, std::initializer_list<double> amounts);
    // A date that is not a day ("yyyy-MM-dd") never reaches a statement either.
    static bool datesAreDays(const std::string& message, std::initializer_list<std::string_view> dates);
    // The same for dates of which "" stands for none (a schedule's end).
    static bool optionalDatesAreDays(const std::string& message, std::initializer_list<std::string_view> dates);
    // What SQLite's date() and datetime() make of a text, to bind in their place: a day of the
    // calendar written "yyyy-MM-dd" (with "HH:mm:ss" for datetime) stands as it is; any other text
    // is read by SQLite itself. nullopt where SQLite answers NULL.
    static std::optional<std::string> sqlDate(std::string_view text);
    static std::optional<std::string> sqlDateTime(std::string_view text);

    // ---- Account movements (AccountTrans) ----
    // One movement on an account, stamped with this device's local time now.
    static void addMovement(WriteTransaction& tx, TransType type, int accountKey, int transKey, double amount,
                            const std::string& date, const std::string& message);
    // What an expense or income moves on its account: its amount in its own currency when that is
    // the account's currency (an account without one counts in the home currency), else its
    // home-currency amount.
    static double entryAmountOnAccount(WriteTransaction& tx, int accountKey, const std::string& currency,
                                       double currencyAmount, double homeAmount);

    // ---- Local entries ----
    // The operation of a row this device has just added: this device's identifier and the new key.
    static SyncOperation operationOnNewRow(const std::string& operationName, int key);
    // The operation of a change to an existing row, naming it by its origin pair, so that every
    // device finds the same record.
    static SyncOperation operationOnRow(const std::string& operationName, ReplicatedTable table, int key);
    // A referenced record, by its origin pair: "<name>DeviceId" and "<name>DeviceKey" (empty and 0
    // for key 0).
    static void addReference(SyncOperation& operation, const std::string& name, ReplicatedTable table, int key);
    // The schedule an entry or bill was made from (its key `recurringKey`, 0 for none), in the
    // entry's addition: "recurringKey", the key on the writing device, as earlier versions read it,
    // and, for a schedule, its origin pair under the schedule's own name ("recurringBillDeviceId",
    // ...), so that every device links the entry to the same schedule, whichever device made it.
    static void addSchedule(SyncOperation& operation, ReplicatedTable schedule, int recurringKey);
    // The same as it arrives, read with the operation's other fields.
    struct ReceivedSchedule {
        int senderKey = 0;
        SyncPayload::Reference origin;
    };
    static ReceivedSchedule readSchedule(SyncPayload& payload, ReplicatedTable schedule);
    // Its local key once the operation is accepted: by its origin pair when the writer gave one, else
    // as a schedule of the sender's own; 0 when this device has no such schedule.
    static int scheduleKey(ReplicatedTable schedule, const ReceivedSchedule& received, const std::string& senderId);

    // A local change: `change()` runs the Internal operation and answers its result (the new key,
    // or true; 0 or false when it failed). Only a change that succeeded goes on: `operation(result)`
    // builds its operation - after the change, so an update names the row as it is now - which is
    // queued while in a group, and the home screen's sections are refreshed (a write that joins its
    // caller's transaction names none: the caller refreshes). Answers the result.
    // In a group the change and its queueing are one step: a change whose operation cannot be
    // queued (too large to send, or the outbox failed) is undone whole and answers 0 or false, with
    // the reason in refusalOfLastChange() when the person can act on it.
    template <class Change, class Operation>
    static auto localChange(Change change, Operation operation, std::initializer_list<int> sections = {}) {
        QueuedChange step;
        const auto result = change();
        if (!result) {
            noteFailedChange();
            return result;
        }
        // Outside a group nothing is sent, so the operation and its look-ups are not made at all.
        if (step.inGroup() && !step.queueAndCommit(operation(result))) return decltype(result){};
        refreshHome(sections);
        return result;
    }
    // The same for a delete, whose operation names the row as it was before the change.
    template <class Change>
    static bool localDelete(const SyncOperation& operation, Change change, std::initializer_list<int> sections = {}) {
        QueuedChange step;
        if (!change()) {
            noteFailedChange();
            return false;
        }
        if (step.inGroup() && !step.queueAndCommit(operation)) return false;
        refreshHome(sections);
        return true;
    }
    // After a local change failed: the reason the person can act on, when its write found one.
    static void noteFailedChange();
    // Why the last local change was refused, in words for the person: a sentence that a form adds to
    // its own message of a failed write; "" when it was not refused for a reason of its own.
    static const std::string& refusalOfLastChange();
    // A form's message of a failed write with the reason of the refusal, when there was one.
    static std::string failureText(const std::string& formMessage);

    // A local change with its queueing, while in a group: a transaction of its own (or a savepoint
    // of the caller's) that commits once the operation is queued, and is rolled back otherwise -
    // the ledger, and the figures cached from it, as they were before the change.
    class QueuedChange {
    public:
        QueuedChange();
        ~QueuedChange();
        QueuedChange(const QueuedChange&) = delete;
        QueuedChange& operator=(const QueuedChange&) = delete;
        bool inGroup() const { return inGroup_; }
        // Queues the operation and commits the step; false (all undone) when either failed.
        bool queueAndCommit(const SyncOperation& operation);

    private:
        void endUncommitted();
        bool inGroup_ = false;
        std::unique_ptr<WriteBatch> batch_;  // the step's own transaction
        // What the change writes, kept under its uuid so that it can be taken back and made again on
        // top of changes the relay orders before it.
        std::string uuid_;
        std::optional<RowCapture::Scope> capture_;
        bool inSavepoint_ = false;  // the step is a savepoint of the caller's transaction
    };

    // ---- After the change ----
    // Whether this device is in a group (SyncServer::isInAGroup, with its query kept prepared).
    static bool inAGroup();
    // Queues the operation in the outbox (update type "Any") while the device is in a group.
    // Answers false only when queueing was needed and failed.
    static bool queue(const SyncOperation& operation);
    // The same for a device known to be in one.
    static bool queueInGroup(const SyncOperation& operation);
    // Clears what a change made stale at once; while a WriteBatch is open, once when the batch ends.
    static void clearStale(const StaleData& stale);
    // The home screen's refresh of each HomeSection, in order (through LedgerHooks).
    static void refreshHome(std::initializer_list<int> sections);

    static const char* tableName(ReplicatedTable table);
};
