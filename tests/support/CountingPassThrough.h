#pragma once
// A pass-through on loopback between a client and a server: each connection the client opens to it
// is carried byte for byte on a connection of its own to the server, as long as both ends keep it.
// It counts the connections the client opened and the HTTP requests the client sent on them, by
// method and path (without the query), so that a test sees what a program's traffic costs: how
// many requests it made, on how many connections. Nothing is changed on the way.
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/LoopbackListener.h"

namespace testenv {

class CountingPassThrough {
public:
    // In front of the server listening on 127.0.0.1 at that port.
    explicit CountingPassThrough(int serverPort);
    ~CountingPassThrough();
    CountingPassThrough(const CountingPassThrough&) = delete;
    CountingPassThrough& operator=(const CountingPassThrough&) = delete;

    // "http://127.0.0.1:<port>" of the pass-through.
    std::string baseUrl() const;
    // The connections the client opened so far.
    int connections() const;
    // The requests so far with that method whose path starts with `pathStart`.
    int requests(const std::string& method, const std::string& pathStart) const;
    // Counts from zero again; connections already open are carried on, not counted again.
    void resetCounts();

private:
    // The thread that carries one connection, and whether it has ended.
    struct Carrier {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> ended;
    };
    void carry(int client);
    void counted(const std::string& method, const std::string& path);
    // Joins the carriers whose connections have ended, so that thousands of short connections do not
    // hold as many threads.
    void joinEnded();

    int serverPort_;
    int wakeFds_[2] = {-1, -1};  // written to end every carrier
    mutable std::mutex mutex_;
    int connections_ = 0;
    std::map<std::pair<std::string, std::string>, int> requests_;  // (method, path) -> count
    std::vector<Carrier> carriers_;                                // guarded by mutex_
    LoopbackListener listener_;                                    // last: its thread uses the members above
};

}  // namespace testenv
