#pragma once
// Copies the store's write-ahead log back into its file on a thread of its own, over a connection
// of its own, so that a commit on the store's strand never waits for the disk to flush. The store's
// connection tells it after each commit how long its log is; from Sizes::pages pages on, a
// checkpoint runs. Under a steady stream of writes the log may only start over once a checkpoint
// has caught up with the writer; should it outgrow Sizes::limitPages, the commit that finds it so
// checkpoints on the spot, as SQLite itself would, and the log stays bounded.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

struct sqlite3;

namespace relay {

class StoreCheckpointer {
public:
    struct Sizes {
        int pages = 1000;        // a checkpoint is asked for
        int limitPages = 10000;  // the writer checkpoints itself
    };

    // Opens its connection to the store's file (which must exist in WAL mode) and starts its thread;
    // raises StoreError when the file cannot be opened.
    explicit StoreCheckpointer(const std::string& path);
    StoreCheckpointer(const std::string& path, Sizes sizes);
    // Waits for a checkpoint under way and closes the connection.
    ~StoreCheckpointer();
    StoreCheckpointer(const StoreCheckpointer&) = delete;
    StoreCheckpointer& operator=(const StoreCheckpointer&) = delete;

    // Takes over checkpointing from the connection `db` of the same file: called after each of its
    // commits with the pages its log now holds. The connection must outlive this object's use of it.
    void serve(sqlite3* db);
    // Returns once no checkpoint is asked for or running.
    void settle();
    // Checkpoints run on this object's thread so far.
    int checkpoints();

private:
    struct Closer {
        void operator()(sqlite3* db) const;
    };
    static int committed(void* self, sqlite3* db, const char* name, int pages);
    void ask();
    void run();

    std::unique_ptr<sqlite3, Closer> db_;
    Sizes sizes_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    bool wanted_ = false;
    bool running_ = false;
    bool stopping_ = false;
    int checkpoints_ = 0;
    std::thread thread_;  // last: starts once the rest is ready
};

}  // namespace relay
