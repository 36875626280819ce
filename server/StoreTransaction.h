#pragma once
// A write transaction of the service's store: BEGIN IMMEDIATE on construction, COMMIT by commit(),
// ROLLBACK when it goes out of scope uncommitted (a StoreError on the way out, say). Inside a
// transaction that is already open it is a savepoint of it: commit() releases the savepoint, and
// going out of scope uncommitted undoes only what was written since it began.
#include "server/StoreQuery.h"

namespace relay {

class StoreTransaction {
public:
    explicit StoreTransaction(StoreStatements& statements);
    ~StoreTransaction();
    StoreTransaction(const StoreTransaction&) = delete;
    StoreTransaction& operator=(const StoreTransaction&) = delete;

    void commit();

private:
    StoreStatements& statements_;
    bool nested_;
    bool open_ = true;
};

}  // namespace relay
