#pragma once
// The addresses of the services the app asks. Each has a setting of its own; by default every one
// is a path of the group relay's address (SYNC_URL, by default the local brivane-sync), which
// serves sync, the change signal, exchange rates and the bank site data, so a person who runs the
// relay needs no setting at all.
#include <string>

class ServiceAddresses {
public:
    // SYNC_URL, without a trailing "/".
    static std::string relay();
    // The setting `name`, else the relay's address followed by `path` ("", "/siteData"); without a
    // trailing "/".
    static std::string service(const std::string& name, const std::string& path);
};
