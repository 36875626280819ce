#pragma once
// A write transaction of the service's store: BEGIN IMMEDIATE on construction, COMMIT by commit(),
// ROLLBACK when it goes out of scope uncommitted (a StoreError on the way out, say).
struct sqlite3;

namespace relay {

class StoreTransaction {
public:
    explicit StoreTransaction(sqlite3* db);
    ~StoreTransaction();
    StoreTransaction(const StoreTransaction&) = delete;
    StoreTransaction& operator=(const StoreTransaction&) = delete;

    void commit();

private:
    sqlite3* db_;
    bool open_ = true;
};

}  // namespace relay
