#pragma once
// The transaction of one write operation.
//
// Own transaction (needTrans true): begins its own transaction, commits only when asked, and rolls
// back when it goes out of scope uncommitted - after a failed statement, an early return or an
// exception. Inside a WriteBatch it runs in a savepoint of the batch's transaction instead.
// Joining (needTrans false): runs in a savepoint of the caller's open transaction; commit()
// releases it, and going out of scope uncommitted rolls back to it, so a joined write that fails
// undoes its own part and reports, while the caller's earlier statements stay and the caller
// decides about the rest.
//
// After the first failed statement the remaining ones are skipped: a write either happens whole
// or not at all.
//
// Statements come as whole SQL text (fnd::sql) or, for the statements a write runs again and again,
// as the program's own text with "?" parameters and the values to bind (the ...With calls): those
// are prepared once per text and kept (WriteStatement), so a statement's text is its shape and the
// values never enter it.
//
// A new replicated row carries its origin in its INSERT: the statement names the columns "key,
// deviceKey" first (see NewRow), so a row is written once.
//
// While a received batch is applied, its writes first run straight in the batch's transaction
// (see ReceivedBatch).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Classes/ledger/sync/ReplicatedTable.h"
#include "Classes/ledger/sync/WriteStatement.h"
#include "Platform/foundation/Sql.h"

class WriteTransaction {
public:
    explicit WriteTransaction(bool needTrans = true);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

    // Runs one statement through Utilities::runSql (which logs a failure with the message).
    bool exec(const std::string& sql, const std::string& message);
    // Runs an INSERT and answers the new row's key, 0 when it failed.
    int insert(const std::string& sql, const std::string& message);
    // The key of a new row of the table (RowKeys: the largest key plus one, above `floor`, within
    // 1..2^31-1 and never a key a row holds). 0 when there is none, which fails the write.
    int newKey(std::string_view table, int floor = 0);
    // The key and origin key of a new replicated row, for the columns "key, deviceKey" of its INSERT.
    // A row made here (deviceKey -1) is its own origin: its key is the table's new key above every
    // key the device gave in a ledger it has since replaced (KeyFloors). A row received from another
    // device takes its origin key, and the table's new key above those keys too.
    struct NewRow {
        int key = 0;
        int deviceKey = 0;
        // The key as it stands in a statement's text.
        fnd::SqlFragment keySql() const;
    };
    NewRow newRow(ReplicatedTable table, int deviceKey);
    // While one lives, a row of this device's own change that is made again (taken back to apply
    // changes ordered before it, or brought back by the relay's log) takes its origin key as its key
    // again: the key it had, which no other row has taken since (RowKeys) unless the ledger was put
    // in place of the one the change was made in; a row holds that key then, and it takes a new one.
    // One at a time, main thread only.
    class OwnKeys {
    public:
        OwnKeys();
        ~OwnKeys();
        OwnKeys(const OwnKeys&) = delete;
        OwnKeys& operator=(const OwnKeys&) = delete;
    };
    // The first non-NULL value of column 0 as text ("" when there is none); nullopt when the query fails.
    std::optional<std::string> queryText(const std::string& sql, const std::string& message);
    // The integer value of column 0 of the first row, 0 for no row; a failed query gives 0 and
    // fails the write.
    long long queryInt(const std::string& sql, const std::string& message);
    // The same with the values bound into a kept statement.
    template <class... Values>
    bool execWith(std::string_view sql, const std::string& message, const Values&... values) {
        if (!usable()) return false;
        WriteStatement statement(sql, values...);
        return statement.run() || fail(statement, message);
    }
    template <class... Values>
    int insertWith(std::string_view sql, const std::string& message, const Values&... values) {
        return execWith(sql, message, values...) ? insertedKey(sql, message) : 0;
    }
    // The INSERT of a replicated row, whose first two parameters are its "key, deviceKey" (NewRow),
    // followed by `values`. Answers the new key, 0 when it failed.
    template <class... Values>
    int insertRowWith(ReplicatedTable table, std::string_view sql, const std::string& message, int deviceKey,
                      const Values&... values) {
        const NewRow row = newRow(table, deviceKey);
        return insertWith(sql, message, row.key, row.deviceKey, values...);
    }
    template <class... Values>
    std::optional<std::string> queryTextWith(std::string_view sql, const std::string& message,
                                             const Values&... values) {
        if (!usable()) return std::nullopt;
        WriteStatement statement(sql, values...);
        return firstValue(statement, message);
    }
    template <class... Values>
    long long queryIntWith(std::string_view sql, const std::string& message, const Values&... values) {
        return integerOf(queryTextWith(sql, message, values...));
    }
    // Every row, each column as SQLite's text ("" for NULL); empty when the query failed (which
    // fails the write).
    template <class... Values>
    std::vector<std::vector<std::string>> rowsWith(std::string_view sql, const std::string& message,
                                                   const Values&... values) {
        if (!usable()) return {};
        WriteStatement statement(sql, values...);
        return allRows(statement, message);
    }

    // Stores a received operation's sequence number with the change; a local change (-1) stores none.
    // While a received batch is applied, the batch stores the number of its last handled operation
    // once, in the same transaction, instead.
    bool storeSequence(int lastUpdateSeq);

    // A received batch being applied, inside the transaction that holds the whole batch (one at a
    // time, main thread only). Without a savepoint per write, its writes run straight in the
    // batch's transaction: a savepoint copies every page a write changes before it changes it,
    // again for every write, and costs more than the rows themselves. An operation is stored whole
    // or not at all: when one of its writes ends uncommitted (it failed, or stopped) after the
    // operation changed rows, the operation is broken - straight in the batch's transaction its
    // rows cannot be undone alone, and the dispatcher undoes the whole pass and applies the batch
    // again with a savepoint per write and one per operation, rolling a broken one back whole.
    class ReceivedBatch {
    public:
        explicit ReceivedBatch(bool savepointPerWrite);
        ~ReceivedBatch();
        ReceivedBatch(const ReceivedBatch&) = delete;
        ReceivedBatch& operator=(const ReceivedBatch&) = delete;
        // Before each operation of the batch.
        void beginOperation();
        // After it: whether a write of it ended uncommitted while the operation had changed rows.
        bool operationBroken() const;
        // After it: whether a write of it failed or ended uncommitted after changing rows, so that
        // the operation was not applied whole.
        bool operationFailed() const;

    private:
        long long operationStart_ = 0;
    };

    // "COMMIT TRANSACTION;" (or the savepoint's release) when nothing failed.
    bool commit(const std::string& message = "Couldn't end transaction");

    bool failed() const { return failed_; }
    bool owning() const { return owning_; }

    // Whether a write failed, since the last call, for a reason that passes (the database was
    // busy or locked, the disk full, an input/output error), as opposed to one that the same write
    // would meet again; the call clears the mark. A received batch stops at such a write and
    // downloads it again later instead of skipping it.
    static bool takePassingFailure();
    // Whether a write was refused, since the last call, because a text of its statement held a NUL
    // character; the call clears the mark.
    static bool takeNulInText();

private:
    bool usable() const { return !failed_ && !committed_; }
    bool fail();
    // Marks a passing failure when the connection's last error is one.
    static void notePassingFailure();
    bool fail(const WriteStatement& statement, const std::string& message);
    int insertedKey(std::string_view sql, const std::string& message);
    bool keyIsHeld(std::string_view table, int key);
    std::optional<std::string> firstValue(WriteStatement& statement, const std::string& message);
    std::vector<std::vector<std::string>> allRows(WriteStatement& statement, const std::string& message);
    static long long integerOf(const std::optional<std::string>& text);
    bool runKept(std::string_view sql, const std::string& message);
    void rollBack();

    bool owning_;
    bool inSavepoint_ = false;      // the write runs in a savepoint rather than a transaction of its own
    bool open_ = false;             // a transaction or savepoint of our own is open on the connection
    bool direct_ = false;           // straight in a received batch's transaction (ReceivedBatch)
    long long changesAtStart_ = 0;  // the connection's count of changed rows when a direct write began
    bool failed_ = false;
    bool committed_ = false;
};
