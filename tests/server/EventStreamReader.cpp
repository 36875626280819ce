/*
 * Holds one event stream open on a thread and gathers its bytes in a buffer, which is parsed anew
 * whenever a test waits. The write callback and the end of the transfer both change shared state
 * under the mutex and wake the waiting test. The destructor raises a flag that the progress
 * callback turns into an abort, then joins the thread.
 */
#include "server/EventStreamReader.h"

#include <curl/curl.h>

#include <chrono>
#include <memory>

namespace relaytest {

EventStreamReader::EventStreamReader(std::string url) : url_(std::move(url)) {
    thread_ = std::thread([this] {
        std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
        curl_easy_setopt(curl.get(), CURLOPT_URL, url_.c_str());
        curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, this);
        // The plus makes the lambda a plain function pointer, which a variadic call like this
        // needs.
        curl_easy_setopt(
            curl.get(), CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t n, void* self) {
                auto* reader = static_cast<EventStreamReader*>(self);
                std::lock_guard lock(reader->mutex_);
                reader->buffer_.append(data, size * n);
                reader->changed_.notify_all();
                return size * n;
            });
        // Without this libcurl never calls the progress function, and the destructor would wait
        // for the service to end the stream.
        curl_easy_setopt(curl.get(), CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl.get(), CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(
            curl.get(), CURLOPT_XFERINFOFUNCTION, +[](void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
                return static_cast<EventStreamReader*>(self)->stop_.load() ? 1 : 0;
            });
        curl_easy_perform(curl.get());
        std::lock_guard lock(mutex_);
        finished_ = true;
        changed_.notify_all();
    });
}

EventStreamReader::~EventStreamReader() {
    stop_ = true;
    thread_.join();
}

std::vector<std::string> EventStreamReader::events() const {
    std::vector<std::string> result;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = buffer_.find("\n\n", start);
        // A block whose blank line has not arrived yet is left for a later call.
        if (end == std::string::npos) return result;
        const std::string block = buffer_.substr(start, end - start);
        start = end + 2;
        const std::size_t data = block.find("data: ");
        if (block.rfind("event: value\n", 0) == 0 && data != std::string::npos)
            result.push_back(block.substr(data + 6));
    }
}

std::vector<std::string> EventStreamReader::waitForEvents(std::size_t count, double seconds) {
    std::unique_lock lock(mutex_);
    // The end of the stream stops the wait early, so the result may be shorter than count.
    changed_.wait_for(lock, std::chrono::duration<double>(seconds),
                      [&] { return finished_ || events().size() >= count; });
    return events();
}

bool EventStreamReader::waitForEnd(double seconds) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return finished_; });
}

std::string EventStreamReader::received() {
    std::lock_guard lock(mutex_);
    return buffer_;
}

}  // namespace relaytest
