/*
 * Keeps the figures for the watch in one dictionary behind a mutex and sends them as a whole.
 * Callers store values by key, and send copies the dictionary under the lock, then talks to the
 * session with the lock released. Data goes one way: contexts received from the watch are ignored,
 * and the session's state changes are only logged.
 */
#include "Classes/ledger/core/WatchDataProvider.h"

#include "Platform/foundation/Log.h"

WatchDataProvider& WatchDataProvider::defaultProvider() {
    static WatchDataProvider provider;
    return provider;
}

WatchDataProvider::WatchDataProvider() { initializeWDP(); }

void WatchDataProvider::initializeWDP() {
    if (svc::WatchSession::isSupported()) {
        svc::WatchSession::defaultSession().setDelegate(this);
        svc::WatchSession::defaultSession().activate();
    }
    std::lock_guard lock(mutex_);
    // The assignment replaces the whole dictionary, so a reset also drops keys that updateInfo
    // added.
    applicationDict_ = {
        {"month", "Month 2015"},
        {"expenses", "$0.00"},
        {"income", "$0.00"},
        {"budget", "$0.00"},
        {"available", "$0.00"},
        {"availablePercent", "$0.00"},
        {"availablePercentCaption", "$0.00"},
        {"billsTotal", "$0.00"},
        {"billsUnpaid", "$0.00"},
        {"bills", fnd::ValueList{}},
        {"accounts", "$0.00"},
    };
}

void WatchDataProvider::updateInfo(const fnd::Value& value, const std::string& key) {
    std::lock_guard lock(mutex_);
    applicationDict_[key] = value.isNull() ? fnd::Value("") : value;
}

void WatchDataProvider::updateInfoAndSend(const fnd::Value& value, const std::string& key) {
    // updateInfo must have released the mutex before send, which locks it again through
    // applicationDict; std::mutex is not recursive.
    updateInfo(value, key);
    send();
}

void WatchDataProvider::send() {
    auto& session = svc::WatchSession::defaultSession();
    // Nothing is queued for an absent watch, but the value stays in the dictionary and goes out
    // with the next send that gets through.
    if (!svc::WatchSession::isSupported() || !session.isPaired() || !session.isReachable()) return;
    const fnd::Value context(applicationDict());
    session.updateApplicationContext(context, nullptr);
    session.sendMessage(
        context, [](const fnd::Value&) { fnd::Log::write("Watch replied to the context message"); },
        [](const std::string& error) { fnd::logf("Watch message failed: %@", error); });
}

fnd::ValueDict WatchDataProvider::applicationDict() const {
    std::lock_guard lock(mutex_);
    return applicationDict_;
}

void WatchDataProvider::didReceiveApplicationContext(svc::WatchSession&, const fnd::Value&) {}

void WatchDataProvider::activationDidComplete(svc::WatchSession&, bool, const std::string&) {
    fnd::Log::write("activationDidCompleteWithState");
}

void WatchDataProvider::sessionDidBecomeInactive(svc::WatchSession&) { fnd::Log::write("sessionDidBecomeInactive"); }

void WatchDataProvider::sessionDidDeactivate(svc::WatchSession&) { fnd::Log::write("sessionDidDeactivate"); }
