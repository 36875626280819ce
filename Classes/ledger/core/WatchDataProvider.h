#pragma once
// The context dictionary of the companion watch app: the month's figures as display texts and the
// month's bills, sent whole when a value is stored with sending and a watch is reachable.
#include <mutex>
#include <string>

#include "Platform/foundation/Value.h"
#include "Platform/services/WatchSession.h"

class WatchDataProvider : public svc::WatchSessionDelegate {
public:
    // The single instance, created once even under concurrent first calls.
    static WatchDataProvider& defaultProvider();

    // Stores without sending; a null value is stored as the empty text.
    void updateInfo(const fnd::Value& value, const std::string& key);
    void updateInfoAndSend(const fnd::Value& value, const std::string& key);
    // Hands the whole dictionary to a paired, reachable watch; otherwise does nothing.
    void send();
    fnd::ValueDict applicationDict() const;
    // Back to the context of a fresh start (tests start each case from it).
    void resetToInitialContext() { initializeWDP(); }

    void didReceiveApplicationContext(svc::WatchSession& session, const fnd::Value& context) override;
    void activationDidComplete(svc::WatchSession& session, bool activated, const std::string& error) override;
    void sessionDidBecomeInactive(svc::WatchSession& session) override;
    void sessionDidDeactivate(svc::WatchSession& session) override;

private:
    WatchDataProvider();
    void initializeWDP();

    mutable std::mutex mutex_;
    fnd::ValueDict applicationDict_;
};
