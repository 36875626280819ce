/*
 * Keeps contexts and messages in memory, gated by the paired and reachable flags: a context needs
 * only a paired watch, a message a reachable one as well. One mutex guards all fields, and the
 * sent lists are returned as copies, so a caller can walk them while other threads send.
 */
#include "Platform/services/WatchSession.h"

namespace svc {

WatchSession& WatchSession::defaultSession() {
    static WatchSession session;
    return session;
}

void WatchSession::setDelegate(WatchSessionDelegate* delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = delegate;
}

void WatchSession::activate() {
    WatchSessionDelegate* delegate = nullptr;
    {
        std::lock_guard lock(mutex_);
        activated_ = true;
        delegate = delegate_;
    }
    // Called after the lock is released: the mutex is not recursive, so a delegate that asks
    // isActivated from the callback would otherwise deadlock.
    if (delegate) delegate->activationDidComplete(*this, true, {});
}

bool WatchSession::isActivated() const {
    std::lock_guard lock(mutex_);
    return activated_;
}

bool WatchSession::isPaired() const {
    std::lock_guard lock(mutex_);
    return paired_;
}

bool WatchSession::isReachable() const {
    std::lock_guard lock(mutex_);
    // setPaired(false) leaves reachable_ as it was, so both flags are tested here.
    return paired_ && reachable_;
}

bool WatchSession::updateApplicationContext(const fnd::Value& context, std::string* error) {
    std::lock_guard lock(mutex_);
    if (!paired_) {
        if (error) *error = "no watch is paired";
        return false;
    }
    contexts_.push_back(context);
    return true;
}

void WatchSession::sendMessage(const fnd::Value& message, ReplyHandler, ErrorHandler error) {
    {
        std::lock_guard lock(mutex_);
        if (paired_ && reachable_) {
            messages_.push_back(message);
            return;
        }
    }
    // Reached only when the message was not recorded. The handler runs outside the lock and may
    // call the session again.
    if (error) error("the watch is not reachable");
}

void WatchSession::setPaired(bool paired) {
    std::lock_guard lock(mutex_);
    paired_ = paired;
}

void WatchSession::setReachable(bool reachable) {
    std::lock_guard lock(mutex_);
    reachable_ = reachable;
}

std::vector<fnd::Value> WatchSession::sentContexts() const {
    std::lock_guard lock(mutex_);
    return contexts_;
}

std::vector<fnd::Value> WatchSession::sentMessages() const {
    std::lock_guard lock(mutex_);
    return messages_;
}

void WatchSession::reset() {
    std::lock_guard lock(mutex_);
    delegate_ = nullptr;
    activated_ = paired_ = reachable_ = false;
    contexts_.clear();
    messages_.clear();
}

}  // namespace svc
