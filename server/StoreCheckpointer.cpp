/*
 * Moves the write-ahead log's pages into the database file from a background thread. Each commit
 * on the served connection reports the log's length through a hook, which either wakes the thread
 * or, from the upper limit on, checkpoints in the committing thread itself. The flags and the
 * counter are shared under the mutex; once started, the thread alone uses the object's own
 * connection.
 */
#include "server/StoreCheckpointer.h"

#include <sqlcipher/sqlite3.h>

#include "Platform/foundation/Log.h"
#include "server/StoreQuery.h"

namespace relay {

void StoreCheckpointer::Closer::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

StoreCheckpointer::StoreCheckpointer(const std::string& path) : StoreCheckpointer(path, Sizes{}) {}

StoreCheckpointer::StoreCheckpointer(const std::string& path, Sizes sizes) : sizes_(sizes) {
    sqlite3* handle = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READWRITE, nullptr);
    // Owned before the result is checked, because SQLite may hand back a handle even when opening
    // fails, and it must still be closed.
    db_.reset(handle);
    if (rc != SQLITE_OK)
        throw StoreError("cannot open " + path +
                         " for checkpoints: " + (handle ? sqlite3_errmsg(handle) : "out of memory"));
    // A connection finds the file's log only once it has read from it; until then a checkpoint
    // of it copies nothing.
    if (sqlite3_exec(handle, "SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr) != SQLITE_OK)
        throw StoreError("cannot read " + path + " for checkpoints: " + sqlite3_errmsg(handle));
    thread_ = std::thread([this] { run(); });
}

StoreCheckpointer::~StoreCheckpointer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    // Joined before the members are destroyed, so the connection closes only after its last use.
    thread_.join();
}

// SQLite keeps one such hook per connection, so this one replaces its automatic checkpointing.
void StoreCheckpointer::serve(sqlite3* db) { sqlite3_wal_hook(db, &StoreCheckpointer::committed, this); }

int StoreCheckpointer::committed(void* self, sqlite3* db, const char* name, int pages) {
    const Sizes& sizes = static_cast<StoreCheckpointer*>(self)->sizes_;
    if (pages >= sizes.limitPages)
        sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    else if (pages >= sizes.pages)
        static_cast<StoreCheckpointer*>(self)->ask();
    return SQLITE_OK;
}

void StoreCheckpointer::ask() {
    {
        std::lock_guard lock(mutex_);
        // Commits that arrive before the thread takes up the request share one checkpoint.
        if (wanted_) return;
        wanted_ = true;
    }
    wake_.notify_one();
}

void StoreCheckpointer::settle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return !wanted_ && !running_; });
}

int StoreCheckpointer::checkpoints() {
    std::lock_guard lock(mutex_);
    return checkpoints_;
}

void StoreCheckpointer::run() {
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return wanted_ || stopping_; });
        if (stopping_) break;
        // Cleared before the work, so a commit made during the checkpoint can ask for another; the
        // lock is released meanwhile so that asking does not wait.
        wanted_ = false;
        running_ = true;
        lock.unlock();
        // Passive: copies what no reader still needs and never holds up the writer.
        const int rc = sqlite3_wal_checkpoint_v2(db_.get(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        if (rc != SQLITE_OK && rc != SQLITE_BUSY)
            fnd::logf("Checkpoint of the store failed: %@", sqlite3_errmsg(db_.get()));
        lock.lock();
        ++checkpoints_;
        running_ = false;
        idle_.notify_all();
    }
    running_ = false;
    idle_.notify_all();
}

}  // namespace relay
