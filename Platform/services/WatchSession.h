#pragma once
// The companion-watch session. There is no watch on this platform: the session records what
// would have been sent, and tests set whether a watch is paired and reachable.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/foundation/Value.h"

namespace svc {

class WatchSession;

class WatchSessionDelegate {
public:
    virtual ~WatchSessionDelegate() = default;
    virtual void didReceiveApplicationContext(WatchSession& session, const fnd::Value& context) = 0;
    virtual void activationDidComplete(WatchSession& session, bool activated, const std::string& error) = 0;
    virtual void sessionDidBecomeInactive(WatchSession& session) = 0;
    virtual void sessionDidDeactivate(WatchSession& session) = 0;
};

class WatchSession {
public:
    static bool isSupported() noexcept { return true; }
    static WatchSession& defaultSession();

    void setDelegate(WatchSessionDelegate* delegate);  // not owned
    void activate();
    bool isActivated() const;
    bool isPaired() const;
    bool isReachable() const;

    // Answers false with an error text when no watch is paired.
    bool updateApplicationContext(const fnd::Value& context, std::string* error);
    using ReplyHandler = std::function<void(const fnd::Value&)>;
    using ErrorHandler = std::function<void(const std::string&)>;
    // The error handler hears "not reachable" at once when no watch is reachable; otherwise the
    // message is recorded and no reply comes.
    void sendMessage(const fnd::Value& message, ReplyHandler reply, ErrorHandler error);

    // Whether a watch is paired and reachable, and what was sent to it (set and read by tests).
    void setPaired(bool paired);
    void setReachable(bool reachable);
    std::vector<fnd::Value> sentContexts() const;
    std::vector<fnd::Value> sentMessages() const;
    void reset();  // no watch, nothing sent, no delegate

private:
    mutable std::mutex mutex_;
    WatchSessionDelegate* delegate_ = nullptr;
    bool activated_ = false;
    bool paired_ = false;
    bool reachable_ = false;
    std::vector<fnd::Value> contexts_;
    std::vector<fnd::Value> messages_;
};

}  // namespace svc
