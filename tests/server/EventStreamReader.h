#pragma once
// Reads a server-sent event stream with libcurl on a thread of its own, as the app's change-signal
// client would, and lets a test wait for its events.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace relaytest {

class EventStreamReader {
public:
    explicit EventStreamReader(std::string url);
    ~EventStreamReader();
    EventStreamReader(const EventStreamReader&) = delete;
    EventStreamReader& operator=(const EventStreamReader&) = delete;

    // The data of the "value" events so far, once there are at least `count` (or the time is up).
    std::vector<std::string> waitForEvents(std::size_t count, double seconds = 5);
    // True once the service has ended the stream.
    bool waitForEnd(double seconds = 5);
    std::string received();

private:
    std::vector<std::string> events() const;  // with the mutex held

    std::string url_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string buffer_;
    bool finished_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace relaytest
