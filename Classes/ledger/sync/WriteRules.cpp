/*
 * Gives the table writers their common steps: turning origin pairs (a device's identifier and the
 * row's key there) into local keys and back, refusing bad amounts and dates, writing account
 * movements, and building the operations sent to the group. A QueuedChange frames a local change:
 * it is made before the writes, opens a savepoint or a batch, and queueAndCommit then checks and
 * queues the operation before it commits. If that step is not reached or fails, the writes are
 * undone. The reason for a refusal waits in one shared string, which failureText adds to the
 * form's message and the next QueuedChange empties.
 */
#include "Classes/ledger/sync/WriteRules.h"

#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/DeviceIdentity.h"
#include "Classes/ledger/core/DeviceKeys.h"
#include "Classes/ledger/core/DeviceUID.h"
#include "Classes/ledger/core/HomeViewCache.h"
#include "Classes/ledger/core/LedgerDate.h"
#include "Classes/ledger/core/LedgerHooks.h"
#include "Classes/ledger/core/RecordRows.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/OperationCheck.h"
#include "Classes/ledger/sync/SyncOperation.h"
#include "Classes/ledger/sync/SyncOutbox.h"
#include "Classes/ledger/sync/SyncPayload.h"
#include "Classes/ledger/sync/WriteBatch.h"
#include "Classes/ledger/sync/WriteStatement.h"
#include "Classes/ledger/sync/WriteTransaction.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"

namespace {

// One text for all writes: a later refusal replaces an earlier one, and a check that passes does
// not empty it.
std::string& lastRefusal() {
    static std::string reason;
    return reason;
}

// The first non-NULL value of column 0 of a kept statement, "" when there is none; its integer
// value, 0 when there is none. The look-ups log nothing, as Utilities' queries do.
template <class... Values>
std::string keptText(std::string_view sql, const Values&... values) {
    // Rows with NULL in column 0 are stepped over. A statement that fails ends the loop just as
    // one without rows does, so the caller gets "" for both.
    WriteStatement statement(sql, values...);
    while (statement.step())
        if (!statement->isNull(0)) return statement->columnText(0);
    return {};
}

template <class... Values>
int keptInteger(std::string_view sql, const Values&... values) {
    // Text that does not start with a number also gives 0, so a caller cannot tell a stored 0 from
    // a missing row.
    return std::atoi(keptText(sql, values...).c_str());
}

// Reads exactly `count` digits, so "07" gives 7. There is no bounds check: the caller must know
// that from + count lies within the text. After a false answer `value` holds only the digits read
// so far.
bool digitsAt(std::string_view text, std::size_t from, std::size_t count, int& value) {
    value = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

// "yyyy-MM-dd" of a day that exists: what date() gives back unchanged.
bool isCalendarDay(std::string_view text) { return LedgerDate::fromText(text).has_value(); }

// "yyyy-MM-dd HH:mm:ss" of a day and a time that exist: what datetime() gives back unchanged.
bool isCalendarTime(std::string_view text) {
    int hour = 0, minute = 0, second = 0;
    // The length is tested first because the fixed positions after it are read unchecked.
    // "2024-02-29 23:59:59" passes; the same day with second 60 does not.
    return text.size() == 19 && isCalendarDay(text.substr(0, 10)) && text[10] == ' ' && text[13] == ':' &&
           text[16] == ':' && digitsAt(text, 11, 2, hour) && digitsAt(text, 14, 2, minute) &&
           digitsAt(text, 17, 2, second) && hour < 24 && minute < 60 && second < 60;
}

std::optional<std::string> sqliteAnswer(std::string_view sql, std::string_view text) {
    WriteStatement statement(sql, text);
    // SQLite's date functions answer NULL for text they cannot read, which becomes nullopt here.
    if (!statement.step() || statement->isNull(0)) return std::nullopt;
    return statement->columnText(0);
}

// A table name cannot be bound as a parameter, so it is put into the SQL text itself. It comes
// from the fixed names of the enumeration, not from input.
fnd::SqlFragment tableFragment(ReplicatedTable table) { return fnd::SqlFragment(WriteRules::tableName(table)); }

// The DeviceInfo key of the device that created the row, 0 when there is no row.
int deviceIdKeyForKey(ReplicatedTable table, int key) {
    return keptInteger(fnd::sql("SELECT deviceIdKey FROM %@ WHERE key = ?;", tableFragment(table)), key);
}

// The origin pair of a row: the identifier of the device that created it ("" when it names none)
// and its key there; ("", 0) when there is no row. One kept statement per table, as every change
// of a device in a group names its rows so.
std::pair<std::string, int> rowOrigin(ReplicatedTable table, int key) {
    // Sized by BudgetSettings as the highest enumerator: a table numbered after it would make at()
    // throw until the size here follows. Each text is built on first use and then reused.
    static std::array<std::string, static_cast<std::size_t>(ReplicatedTable::BudgetSettings) + 1> texts;
    std::string& sql = texts.at(static_cast<std::size_t>(table));
    if (sql.empty())
        sql = fnd::sql(
            "SELECT ifnull(d.deviceId, ''), t.deviceKey FROM %@ t LEFT JOIN DeviceInfo d ON d.key = "
            "t.deviceIdKey WHERE t.key = ?;",
            tableFragment(table));
    WriteStatement read(sql, key);
    // The LEFT JOIN keeps a row whose deviceIdKey matches no device, so such a row still gives its
    // deviceKey, with "" as identifier. Only a missing row, or a failed read, ends here.
    if (!read.step()) return {"", 0};
    return {read->columnText(0), read->columnInt(1)};
}

// The key look-up's message names the key in lower case: "Couldn't get local payeeKey".
std::string localKeyMessage(ReplicatedTable table) {
    std::string name = WriteRules::tableName(table);
    // SubCategory is lowered throughout, the others only in their first letter, so Payee gives
    // "payeeKey". The arithmetic below needs that first letter to be a capital from A to Z.
    if (table == ReplicatedTable::SubCategory)
        name = "subcategory";
    else
        name[0] = static_cast<char>(name[0] - 'A' + 'a');
    return "Couldn't get local " + name + "Key";
}

}  // namespace

const char* WriteRules::tableName(ReplicatedTable table) { return replicatedTableName(table); }

int WriteRules::deviceInfoKey(const std::string& deviceId) {
    // Goes from the cheapest source to the last resort: the keys already known, then the
    // DeviceInfo table, then DeviceKeys. A key of 0 from the table counts as not found.
    if (const auto known = DeviceKeys::knownKey(deviceId)) return *known;
    const int key = keptInteger("SELECT key FROM DeviceInfo WHERE deviceId = ?;", deviceId);
    return key != 0 ? key : DeviceKeys::getDeviceIdKey(deviceId);
}

int WriteRules::thisDeviceIdKey() {
    // Inside a batch the look-up runs once and its answer serves until the batch ends; outside one
    // it runs on each call.
    return WriteBatch::fact(WriteBatch::Fact::OwnDeviceKey,
                            [] { return deviceInfoKey(DeviceIdentity::getDeviceID()); });
}

int WriteRules::localKeyWithDeviceId(ReplicatedTable table, const std::string& deviceId, int deviceKey) {
    // Without a device identifier the key is taken as a local one and returned unchecked, so ("",
    // 7) gives 7 whether or not such a row exists. With an identifier, 7 is the key on that device
    // and the answer is the local key of the matching row, or 0.
    if (deviceId.empty() || deviceId == "0") return deviceKey;
    WriteStatement statement(
        fnd::sql("SELECT key FROM %@ WHERE deviceIdKey = ? and deviceKey = ?;", tableFragment(table)),
        deviceInfoKey(deviceId), deviceKey);
    if (statement.step()) return statement->columnInt(0);
    // No matching row is an ordinary answer and stays silent; only a statement that failed is
    // logged. Both give 0.
    if (statement.failed()) fnd::logf("%@: %@ [%@].\n", localKeyMessage(table), statement.sql(), statement.errorText());
    return 0;
}

std::string WriteRules::deviceIdForKey(ReplicatedTable table, int key) {
    // Two look-ups in a row: the entry's deviceIdKey, then that device's line in DeviceInfo. A
    // missing row passes 0 to the second one.
    return keptText("SELECT deviceId FROM DeviceInfo WHERE key = ?;", deviceIdKeyForKey(table, key));
}

int WriteRules::deviceKeyForKey(ReplicatedTable table, int key) {
    return keptInteger(fnd::sql("SELECT deviceKey FROM %@ WHERE key = ?;", tableFragment(table)), key);
}

std::string WriteRules::deviceNameForKey(ReplicatedTable table, int key) {
    return keptText("SELECT deviceName FROM DeviceInfo WHERE key = ?;", deviceIdKeyForKey(table, key));
}

int WriteRules::localKey(ReplicatedTable table, const SyncPayload::Reference& reference) {
    return localKeyWithDeviceId(table, reference.deviceId, reference.deviceKey);
}

// `select` must stop before its WHERE, as the condition is appended here. The statement comes back
// already standing on its first row, so the caller reads columns without stepping first; nullptr
// means no row or a failed query.
std::unique_ptr<fnd::SqlStatement> WriteRules::rowWithOrigin(const char* select, int deviceIdKey, int deviceKey) {
    auto row = std::make_unique<fnd::SqlStatement>(
        Utilities::theDateBase(),
        fnd::sql("%@ WHERE deviceIdKey = %d and deviceKey = %d;", fnd::SqlFragment(select), deviceIdKey, deviceKey));
    if (!row->step()) return nullptr;
    return row;
}

std::unique_ptr<fnd::SqlStatement> WriteRules::entryRowWithOrigin(const char* select, int deviceIdKey, int deviceKey) {
    // A deviceIdKey of 0 names no device, so the row is then looked up by deviceKey alone and the
    // first match is taken, whichever device created it.
    if (deviceIdKey != 0) return rowWithOrigin(select, deviceIdKey, deviceKey);
    auto row = std::make_unique<fnd::SqlStatement>(
        Utilities::theDateBase(), fnd::sql("%@ WHERE deviceKey = %d;", fnd::SqlFragment(select), deviceKey));
    if (!row->step()) return nullptr;
    return row;
}

std::string WriteRules::timeStamp() { return keptText("SELECT datetime('now', 'localtime');"); }

double WriteRules::amountFromText(std::string_view text) {
    // Unreadable text becomes NaN rather than 0, so it cannot pass for an amount of zero in the
    // checks that follow.
    return SyncPayload::toReal(fnd::Value(std::string(text))).value_or(std::numeric_limits<double>::quiet_NaN());
}

// Stops at the first amount that is refused, logs it under the caller's message and leaves the
// reason for failureText. It writes nothing, so it belongs before the change's SQL.
bool WriteRules::amountsWithinReach(const std::string& message, std::initializer_list<double> amounts) {
    for (double amount : amounts) {
        if (OperationCheck::amountAllowed(amount)) continue;
        fnd::logf("%@: an amount is not a number within reach [refused].\n", message);
        lastRefusal() = OperationCheck::refusalText(OperationCheck::kAmountProblem);
        return false;
    }
    return true;
}

bool WriteRules::datesAreDays(const std::string& message, std::initializer_list<std::string_view> dates) {
    for (std::string_view date : dates) {
        if (LedgerDate::fromText(date)) continue;
        fnd::logf("%@: the date %@ is not a day [refused].\n", message, std::string(date));
        lastRefusal() = OperationCheck::refusalText(OperationCheck::kDateProblem);
        return false;
    }
    return true;
}

bool WriteRules::optionalDatesAreDays(const std::string& message, std::initializer_list<std::string_view> dates) {
    // An empty date counts as not given and passes. all_of stops at the first bad one, so a single
    // refusal is logged.
    return std::all_of(dates.begin(), dates.end(),
                       [&](std::string_view date) { return date.empty() || datesAreDays(message, {date}); });
}

std::optional<std::string> WriteRules::sqlDate(std::string_view text) {
    if (text.empty()) return std::nullopt;
    // A plain day is returned without asking SQLite. Other forms go through date(), which cuts
    // "2024-05-06 10:00:00" to "2024-05-06"; text it cannot read gives nullopt.
    if (isCalendarDay(text)) return std::string(text);
    return sqliteAnswer("SELECT date(?);", text);
}

std::optional<std::string> WriteRules::sqlDateTime(std::string_view text) {
    // As in sqlDate, only text in another form costs a query: "2024-05-06" comes back as
    // "2024-05-06 00:00:00".
    if (isCalendarTime(text)) return std::string(text);
    return sqliteAnswer("SELECT datetime(?);", text);
}

void WriteRules::addMovement(WriteTransaction& tx, TransType type, int accountKey, int transKey, double amount,
                             const std::string& date, const std::string& message) {
    // The amount is stored as given, so its sign is the caller's to choose. The date is brought to
    // a plain day first, while timeStamp is the local time of writing.
    tx.execWith(
        "INSERT INTO AccountTrans(key, accountKey, timeStamp, transType, transKey, transAmount, transDate) "
        "VALUES(?, ?, datetime('now', 'localtime'), ?, ?, ?, ?);",
        message, tx.newKey("AccountTrans"), accountKey, type, transKey, amount, sqlDate(date));
}

double WriteRules::entryAmountOnAccount(WriteTransaction& tx, int accountKey, const std::string& currency,
                                        double currencyAmount, double homeAmount) {
    const std::string accountCurrency = RecordRows::accountCurrencyOf(
        tx.queryTextWith("SELECT currency FROM Account WHERE key = ?;", "Couldn't get account currency", accountKey)
            .value_or(""));
    // For an entry of 100 EUR with a home amount of 110, an account in EUR moves by 100 and an
    // account in another currency by 110.
    return currency == accountCurrency ? currencyAmount : homeAmount;
}

SyncOperation WriteRules::operationOnNewRow(const std::string& operationName, int key) {
    // A row just made here has this device and its own key as its origin pair, so no look-up is
    // needed.
    return SyncOperation(operationName, DeviceIdentity::getDeviceID(), key);
}

SyncOperation WriteRules::operationOnRow(const std::string& operationName, ReplicatedTable table, int key) {
    // The row may have been created on another device. Peers find it by that origin pair, not by
    // the key it has here.
    auto [deviceId, deviceKey] = rowOrigin(table, key);
    return SyncOperation(operationName, std::move(deviceId), deviceKey);
}

// The name is the prefix of both payload keys: "payee" gives "payeeDeviceId" and "payeeDeviceKey".
// A key without a row sends "" and 0.
void WriteRules::addReference(SyncOperation& operation, const std::string& name, ReplicatedTable table, int key) {
    auto [deviceId, deviceKey] = rowOrigin(table, key);
    operation.setIdentifier(name + "DeviceId", std::move(deviceId));
    operation.setInt(name + "DeviceKey", deviceKey);
}

namespace {

// "recurringBill" for RecurringBill: the name of a schedule's origin pair in an entry's addition.
std::string scheduleReference(ReplicatedTable schedule) {
    std::string name = WriteRules::tableName(schedule);
    name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
    return name;
}

}  // namespace

void WriteRules::addSchedule(SyncOperation& operation, ReplicatedTable schedule, int recurringKey) {
    // The sender's own key is sent even when it is 0, which means no schedule. The origin pair
    // goes along only for a real schedule, and scheduleKey prefers it on the receiving side.
    operation.setInt("recurringKey", recurringKey);
    if (recurringKey != 0) addReference(operation, scheduleReference(schedule), schedule, recurringKey);
}

WriteRules::ReceivedSchedule WriteRules::readSchedule(SyncPayload& payload, ReplicatedTable schedule) {
    ReceivedSchedule received;
    received.senderKey = payload.optionalInteger("recurringKey", 0);
    received.origin = payload.reference(scheduleReference(schedule));
    return received;
}

int WriteRules::scheduleKey(ReplicatedTable schedule, const ReceivedSchedule& received, const std::string& senderId) {
    // The origin pair comes first because it names the schedule's creator, who may be a third
    // device. The sender's key is only a fallback: 5 from a sender is looked up as row 5 created
    // by that sender.
    if (!received.origin.deviceId.empty()) return localKey(schedule, received.origin);
    if (received.senderKey == 0) return 0;
    return localKeyWithDeviceId(schedule, senderId, received.senderKey);
}

bool WriteRules::inAGroup() {
    return WriteBatch::fact(WriteBatch::Fact::InAGroup,
                            [] { return keptText("SELECT inAGroup FROM SyncInfo;") == "Y" ? 1 : 0; }) != 0;
}

// Outside a group there is nobody to send to, so the change counts as queued.
bool WriteRules::queue(const SyncOperation& operation) { return !inAGroup() || queueInGroup(operation); }

// ---- A local change with its queueing ----

namespace {

// The payload key of the longest text of an operation, looking into its lists (a split's parts).
void longestText(const fnd::Value& value, const std::string& key, std::size_t& longest, std::string& longestKey) {
    if (const std::string* text = value.string()) {
        // Sizes are in bytes. The first of two equally long texts wins, and empty texts never do,
        // so the key stays "" when there is no text to blame. Items of a list count under the key
        // of the list.
        if (text->size() > longest) {
            longest = text->size();
            longestKey = key;
        }
    } else if (const fnd::ValueDict* dict = value.dict()) {
        for (const auto& [k, v] : *dict) longestText(v, k, longest, longestKey);
    } else if (const fnd::ValueList* list = value.list()) {
        for (const auto& v : *list) longestText(v, key, longest, longestKey);
    }
}

// Takes the key by value because it is lowered in place; `word` must already be in lower case.
// "payeeName" thus contains "name".
bool keyNames(std::string key, std::string_view word) {
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key.find(word) != std::string::npos;
}

// What the person reads when a change is too large to send, naming the text that made it so.
std::string tooLargeReason(const fnd::Value& operation) {
    std::size_t longest = 0;
    std::string key;
    longestText(operation, "", longest, key);
    if (keyNames(key, "notes"))
        return L("The notes are too long to sync with your family group. Shorten them and save again.");
    if (keyNames(key, "name") || key == "incomeText")
        return L("The name is too long to sync with your family group. Shorten it and save again.");
    return L("The texts of this entry are too long to sync with your family group. Shorten them and save again.");
}

bool transactionOpen() {
    sqlite3* handle = Utilities::theDateBase();
    // SQLite turns autocommit off while a transaction is open, whoever began it. Without a
    // connection the answer is false.
    return handle && sqlite3_get_autocommit(handle) == 0;
}

bool runRuleSql(std::string_view sql, const char* message) {
    WriteStatement statement(sql);
    if (statement.run()) return true;
    fnd::logf("%@: %@ [%@].\n", message, statement.sql(), statement.errorText());
    return false;
}

}  // namespace

const std::string& WriteRules::refusalOfLastChange() { return lastRefusal(); }

void WriteRules::noteFailedChange() {
    if (WriteTransaction::takeNulInText()) lastRefusal() = OperationCheck::refusalText(OperationCheck::kNulProblem);
}

std::string WriteRules::failureText(const std::string& formMessage) {
    if (lastRefusal().empty()) return formMessage;
    // One closing full stop is dropped before the reason is joined on, so "Couldn't save." does
    // not end up with two.
    std::string text = formMessage;
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text + ". " + lastRefusal();
}

// Must be made before the change's first write, since only what is written after the savepoint or
// BEGIN can be undone. Outside a group it opens nothing.
WriteRules::QueuedChange::QueuedChange() {
    // The reason left by an earlier change goes first, so failureText cannot show it for this one.
    lastRefusal().clear();
    WriteTransaction::takeNulInText();
    inGroup_ = inAGroup();
    if (!inGroup_) return;
    if (transactionOpen()) {
        // SQLite does not nest BEGIN, so inside an open transaction a savepoint takes the place of
        // a batch. The outer transaction still decides whether the change lasts.
        inSavepoint_ = runRuleSql("SAVEPOINT queued;", "Couldn't begin savepoint");
    } else {
        // A batch of its own, so that the change's writes are savepoints of it and what they make
        // stale in the caches is cleared once the step has ended.
        batch_ = std::make_unique<WriteBatch>();
    }
    // The same identifier goes to the capture now and to the outbox in queueAndCommit, so both
    // speak of one operation.
    uuid_ = DeviceUID::orderedUUID();
    capture_.emplace(uuid_);
}

// Reached with the step still open only when the change itself failed: it undid its own writes.
WriteRules::QueuedChange::~QueuedChange() { endUncommitted(); }

// Queues the operation before the writes are committed, so that a refusal, a full-size text or a
// failed queueing can still undo them. True means the savepoint or batch has been closed with the
// change kept; on false the writes have been rolled back and refusalOfLastChange may hold the
// reason.
bool WriteRules::QueuedChange::queueAndCommit(const SyncOperation& operation) {
    // What the family's devices would refuse is not stored here either.
    const auto problem = OperationCheck::problem(operation.dictionary());
    if (problem) {
        fnd::logf("%@ was refused: %@", operation.name(), *problem);
        lastRefusal() = OperationCheck::refusalText(*problem);
    }
    const SyncOutbox::Result queued =
        problem ? SyncOutbox::Result::Failed : SyncOutbox::queue(operation.dictionary(), "Any", uuid_);
    if (queued == SyncOutbox::Result::TooLarge) lastRefusal() = tooLargeReason(operation.dictionary());
    bool committed = false;
    if (queued == SyncOutbox::Result::Queued) {
        if (inSavepoint_)
            committed = runRuleSql("RELEASE queued;", "Couldn't release savepoint");
        else
            committed = !batch_ || !batch_->ok() || batch_->commit();
        if (committed) {
            // With the flag down and the batch gone, the destructor finds nothing left to undo.
            inSavepoint_ = false;
            batch_.reset();
            return true;
        }
    }
    fnd::logf("%@ was not written: its operation could not be queued", operation.name());
    // The rollback comes before the caches are cleared. The other way round, a figure could be
    // filled again from writes that are about to vanish.
    endUncommitted();
    // The change's writes may have refilled figures from what they wrote: every cached figure is
    // read again from the ledger as it is now.
    StaleData::everything().clear();
    HomeViewCache::clearAll();
    return false;
}

// May be called again without harm, as queueAndCommit and then the destructor do: the flag and the
// empty pointer make the second call do nothing.
void WriteRules::QueuedChange::endUncommitted() {
    if (inSavepoint_) {
        runRuleSql("ROLLBACK TO queued;", "Couldn't roll back savepoint");
        // ROLLBACK TO undoes the writes but leaves the savepoint itself in place; RELEASE takes it
        // away.
        runRuleSql("RELEASE queued;", "Couldn't roll back savepoint");
        inSavepoint_ = false;
    }
    batch_.reset();  // rolls its transaction back
}

bool WriteRules::queueInGroup(const SyncOperation& operation) {
    return SyncOutbox::queueUpdate(operation.dictionary(), "Any");
}

void WriteRules::clearStale(const StaleData& stale) {
    // Stale bill reminders are not put off: the whole set, with its accounts and totals, is then
    // cleared at once even inside a batch.
    if (WriteBatch::isOpen() && !stale.billReminders) {
        WriteBatch::clearWhenDone(stale);
        return;
    }
    stale.clear();
}

// Sections are refreshed one after another in the order the caller lists them.
void WriteRules::refreshHome(std::initializer_list<int> sections) {
    for (int section : sections) LedgerHooks::refreshHomeSection(section);
}
