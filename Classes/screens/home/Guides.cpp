/*
 * Builds a guide's web address from a configurable site and a fixed path, and hands it to the
 * system to open.
 */
#include "Classes/screens/home/Guides.h"

#include "Platform/foundation/Config.h"
#include "Platform/foundation/Log.h"
#include "Platform/ui/Application.h"

namespace {

constexpr const char* kDefaultSite = "https://brivane.app";

std::string site() {
    std::string base = fnd::Config::get("GUIDES_URL", kDefaultSite);
    if (base.rfind("https://", 0) != 0 || base.size() <= 8) {
        fnd::logf("GUIDES_URL is not an https:// address; the guides open at %@", kDefaultSite);
        base = kDefaultSite;
    }
    while (base.back() == '/') base.pop_back();
    return base;
}

}  // namespace

std::string Guides::url(const std::string& path) { return site() + path; }

void Guides::open(const std::string& path) { ui::Application::shared().openURL(url(path)); }
