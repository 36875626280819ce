#pragma once
// The transaction of one write operation.
//
// Owning (needTrans true): begins its own transaction, commits only when asked, and rolls back when
// it goes out of scope uncommitted - after a failed statement, an early return or an exception.
// Joining (needTrans false): runs inside the caller's open transaction and never begins, commits or
// rolls back; a failure is reported through failed()/commit() and the caller rolls back.
//
// After the first failed statement the remaining ones are skipped: a write either happens whole
// or not at all.
#include <optional>
#include <string>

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
    // The first non-NULL value of column 0 as text ("" when there is none); nullopt when the query fails.
    std::optional<std::string> queryText(const std::string& sql, const std::string& message);
    // The integer value of column 0 of the first row, 0 for no row; a failed query gives 0 and
    // fails the write.
    long long queryInt(const std::string& sql, const std::string& message);
    // Stores a received operation's sequence number with the change; a local change (-1) stores none.
    bool storeSequence(int lastUpdateSeq);

    // Owning: "COMMIT TRANSACTION;" when nothing failed. Joining: true when nothing failed.
    bool commit(const std::string& message = "Couldn't end transaction");

    bool failed() const { return failed_; }
    bool owning() const { return owning_; }

private:
    bool fail();

    bool owning_;
    bool open_ = false;  // a transaction of our own is open on the connection
    bool failed_ = false;
    bool committed_ = false;
};
