#include "Platform/services/ChangeSignal.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "Platform/foundation/Curl.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/RunLoop.h"
#include "Platform/foundation/SerialQueue.h"
#include "Platform/foundation/URLConnections.h"
#include "Platform/foundation/URLLoader.h"

namespace svc {
namespace {

constexpr double kWriteTimeoutSeconds = 10;
constexpr long kConnectTimeoutSeconds = 10;
// The service sends a keep-alive comment every 15 seconds; a stream silent for longer is dead.
constexpr long kSilentStreamSeconds = 45;
// One event is a few dozen bytes; a line this long is not the service speaking.
constexpr std::size_t kMaxLineBytes = 64 * 1024;

struct Delays {
    std::atomic<double> first{1.0};
    std::atomic<double> most{30.0};
};

Delays& delays() {
    static Delays d;
    return d;
}

fnd::SerialQueue& writes() {
    static fnd::SerialQueue queue;
    return queue;
}

// The writes go one after another on a connection the last one left open, as the uploads they
// follow do: a ring per upload must not open a connection of its own and leave it to close.
const std::shared_ptr<fnd::URLConnections>& writeConnections() {
    static const auto connections = std::make_shared<fnd::URLConnections>();
    return connections;
}

struct MultiFree {
    void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};

}  // namespace

// One watch: a thread that reads the node's event stream, connecting again until stopped.
class ChangeSignal::Watch {
public:
    Watch(std::string url, std::function<void(const fnd::Value&)> handler)
        : url_(std::move(url)), handler_(std::move(handler)), thread_([this] { run(); }) {}

    ~Watch() {
        {
            std::lock_guard lock(mutex_);  // with the flag, so the wait between attempts cannot miss it
            stopping_ = true;
            if (multi_) curl_multi_wakeup(multi_);
        }
        wake_.notify_all();
        thread_.join();
    }

    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

private:
    // A server-sent event being read: its type and data lines.
    struct Event {
        std::string type;
        std::string data;
        bool hasData = false;
    };

    void run() {
        double delay = delays().first;
        while (!stopping_) {
            const bool delivered = readStream();
            if (stopping_) break;
            if (delivered) delay = delays().first;
            std::unique_lock lock(mutex_);
            wake_.wait_for(lock, std::chrono::duration<double>(delay), [this] { return stopping_.load(); });
            if (!delivered) delay = std::min(delay * 2, delays().most.load());
        }
    }

    // One connection; true when it delivered at least one value.
    bool readStream() {
        fnd::Curl::Easy easy = fnd::Curl::easy();
        std::unique_ptr<CURLM, MultiFree> multi(curl_multi_init());
        if (!easy || !multi) return false;
        fnd::Curl::List headers;
        fnd::Curl::append(headers, "Accept: text/event-stream");
        CURL* c = easy.get();
        curl_easy_setopt(c, CURLOPT_URL, url_.c_str());
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, kSilentStreamSeconds);
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Watch::received);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, this);
        buffer_.clear();
        event_ = {};
        delivered_ = false;
        accepted_ = false;
        current_ = c;
        curl_multi_add_handle(multi.get(), c);
        {
            std::lock_guard lock(mutex_);
            multi_ = multi.get();
        }
        int running = 1;
        while (!stopping_ && running) {
            if (curl_multi_perform(multi.get(), &running) != CURLM_OK) break;
            if (running) curl_multi_poll(multi.get(), nullptr, 0, 1000, nullptr);
        }
        {
            std::lock_guard lock(mutex_);
            multi_ = nullptr;
        }
        curl_multi_remove_handle(multi.get(), c);
        return delivered_;
    }

    static size_t received(char* data, size_t size, size_t count, void* self) {
        auto* watch = static_cast<Watch*>(self);
        const size_t bytes = size * count;
        return watch->take(data, bytes) ? bytes : 0;
    }

    // Only a stream the service accepted is read: a refusal is a JSON reply, not events.
    bool accept() {
        long status = 0;
        const char* type = nullptr;
        curl_easy_getinfo(current_, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_getinfo(current_, CURLINFO_CONTENT_TYPE, &type);
        const std::string contentType = type ? type : "";
        if (status == 200 && contentType.rfind("text/event-stream", 0) == 0) return true;
        fnd::logf("Change signal: the stream was refused (HTTP %d)", static_cast<int>(status));
        return false;
    }

    bool take(const char* data, size_t bytes) {
        if (!accepted_ && !(accepted_ = accept())) return false;
        buffer_.append(data, bytes);
        std::size_t start = 0;
        for (std::size_t end; (end = buffer_.find('\n', start)) != std::string::npos; start = end + 1) {
            std::string line = buffer_.substr(start, end - start);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            readLine(line);
        }
        buffer_.erase(0, start);
        return buffer_.size() <= kMaxLineBytes;
    }

    void readLine(const std::string& line) {
        if (line.empty()) return dispatch();
        if (line[0] == ':') return;  // a comment: the keep-alive
        const std::size_t colon = line.find(':');
        const std::string field = line.substr(0, colon);
        std::string value = colon == std::string::npos ? "" : line.substr(colon + 1);
        if (!value.empty() && value[0] == ' ') value.erase(0, 1);
        if (field == "event") {
            event_.type = value;
        } else if (field == "data") {
            if (event_.hasData) event_.data += '\n';
            event_.data += value;
            event_.hasData = true;
        }
    }

    void dispatch() {
        Event event = std::move(event_);
        event_ = {};
        if (event.type != "value" || !event.hasData) return;
        auto value = fnd::Value::fromJson(event.data);
        if (!value) {
            fnd::Log::write("Change signal: an event that is not JSON was ignored");
            return;
        }
        delivered_ = true;
        fnd::RunLoop::main().post([this, alive = std::weak_ptr<bool>(alive_), value = std::move(*value)] {
            if (alive.lock()) handler_(value);
        });
    }

    std::string url_;
    std::function<void(const fnd::Value&)> handler_;  // main thread
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    CURLM* multi_ = nullptr;  // the connection being read, for a stop to wake it (guarded by mutex_)

    // The stream thread's own.
    CURL* current_ = nullptr;
    std::string buffer_;
    Event event_;
    bool accepted_ = false;
    bool delivered_ = false;

    std::thread thread_;  // last: it runs on the members above
};

ChangeSignal::ChangeSignal(const std::string& baseUrl, const std::string& node, const std::string& access)
    : url_(baseUrl + "/" + node + (access.empty() ? "" : "?" + access)) {}

ChangeSignal::~ChangeSignal() { removeAllObservers(); }

void ChangeSignal::updateChildValues(const fnd::ValueDict& values) {
    fnd::URLRequest request;
    request.connections = writeConnections();
    request.method = "PATCH";
    request.url = url_;
    request.headers["Content-Type"] = "application/json; charset=utf-8";
    request.body = fnd::Value(values).toJson();
    request.timeoutSeconds = kWriteTimeoutSeconds;
    writes().add([request = std::move(request)] {
        std::string error;
        const auto reply = fnd::URLLoader::load(request, &error);
        if (!reply)
            fnd::logf("Change signal: the write was not sent (%@)", error);
        else if (reply->status != 200)
            fnd::logf("Change signal: the write was refused (HTTP %d)", static_cast<int>(reply->status));
    });
}

void ChangeSignal::observeValue(std::function<void(const fnd::Value&)> handler) {
    removeAllObservers();
    watch_ = std::make_unique<Watch>(url_, std::move(handler));
}

void ChangeSignal::removeAllObservers() { watch_.reset(); }

void ChangeSignal::waitForWrites() { writes().waitUntilAllOperationsAreFinished(); }

void ChangeSignal::setReconnectDelays(double first, double most) {
    delays().first = first;
    delays().most = most;
}

}  // namespace svc
