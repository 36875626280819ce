/*
 * Looks up each address in the settings on every call and strips its trailing slashes, so a path
 * such as "/siteData" joins the relay's address with a single slash.
 */
#include "Classes/ledger/core/ServiceAddresses.h"

#include "Platform/foundation/Config.h"

namespace {

constexpr const char* kLocalRelay = "http://127.0.0.1:8470";

std::string withoutTrailingSlash(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

}  // namespace

std::string ServiceAddresses::relay() { return withoutTrailingSlash(fnd::Config::get("SYNC_URL", kLocalRelay)); }

std::string ServiceAddresses::service(const std::string& name, const std::string& path) {
    return withoutTrailingSlash(fnd::Config::get(name, relay() + path));
}
