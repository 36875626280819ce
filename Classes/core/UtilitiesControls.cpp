// Utilities: the controls of the Wi-Fi transfer server and the one loading indicator. The server
// and the indicator belong to the screens; they are reached through LedgerHooks.
#include <map>
#include <mutex>

#include "Classes/core/LedgerHooks.h"
#include "Classes/core/Utilities.h"
#include "Classes/exchange/localhostAdresses.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Log.h"

namespace {

// The one server state behind these controls; the mutex guards the other fields, which are touched
// only with it held.
struct WiFiServer {
    std::mutex mutex;
    // Set at the first set-up and not cleared again, so the www folder is prepared once per run.
    bool setUp = false;
    bool running = false;
    // Interface name to address, listed once during set-up.
    std::map<std::string, std::string> addresses;
};

WiFiServer& wifiServer() {
    static WiFiServer s;
    return s;
}

// Set-up comes before the lock because it takes the same non-recursive mutex; calling it with the
// lock held would deadlock.
bool startWiFiServer(bool allowPost, int postType, const char* logLine) {
    Utilities::setUpHTTPServer();
    WiFiServer& s = wifiServer();
    std::lock_guard lock(s.mutex);
    // A start while already running succeeds without calling the hook, so the upload mode of the
    // first start stays in force.
    if (s.running) return true;
    fnd::Log::write(logLine);
    s.running = true;
    // Called with the lock held, so the hook must not call back into these controls on the same
    // thread.
    LedgerHooks::setUploadMode(allowPost, postType);
    return true;
}

}  // namespace

void Utilities::setUpHTTPServer() {
    WiFiServer& s = wifiServer();
    std::lock_guard lock(s.mutex);
    if (s.setUp) return;
    s.setUp = true;
    fnd::Log::write("setUpHTTPServer");
    const std::string root = getWWWRoot();
    // The old folder goes first, so nothing from an earlier run is served; failures here are
    // logged and do not stop the set-up.
    if (fnd::Files::exists(root) && !fnd::Files::remove(root)) fnd::Log::write("Couldn't delete the WWW root dir");
    if (!fnd::Files::createDirectory(root)) fnd::Log::write("Couldn't create the WWW root dir");
    if (!fnd::Files::copy(fnd::Files::resourcePath("logo.bin"), fnd::Files::join(root, "logo.png")))
        fnd::Log::write("Couldn't copy icon file to www root");
    s.running = false;
    s.addresses = localhostAdresses::listLocals();
}

std::string Utilities::getWWWRoot() { return fnd::Files::documentsPath("www"); }

// Prefers en0, then the first other address in the map's name order, so eth0 wins over wlan0.
// Before set-up the map is empty and so is the result.
std::string Utilities::getWWWIPAddress() {
    WiFiServer& s = wifiServer();
    std::lock_guard lock(s.mutex);
    if (auto it = s.addresses.find("en0"); it != s.addresses.end()) return it->second;
    // Linux names its Wi-Fi interface otherwise: take the first address that is not loopback.
    for (const auto& [name, address] : s.addresses)
        if (address.rfind("127.", 0) != 0) return address;
    return {};
}

int Utilities::getWWWPort() { return 0; }

bool Utilities::startHTTPServer() { return startWiFiServer(false, 0, "startHTTPServer"); }
bool Utilities::startHTTPServerWithPost() { return startWiFiServer(true, 0, "startHTTPServerWithPost"); }
bool Utilities::startHTTPServerWithPostForIcons() { return startWiFiServer(true, 1, "startHTTPServerWithPost"); }
bool Utilities::startHTTPServerWithPostForOFX() { return startWiFiServer(true, 2, "startHTTPServerWithPost"); }

// Clears only the running flag; the folder and the address list are kept for the next start.
void Utilities::stopHTTPServer() {
    fnd::Log::write("Stop HTTP server");
    WiFiServer& s = wifiServer();
    std::lock_guard lock(s.mutex);
    s.running = false;
}

bool Utilities::isHTTPServerRunning() {
    WiFiServer& s = wifiServer();
    std::lock_guard lock(s.mutex);
    return s.running;
}

void Utilities::showLoadingIndicatorLabel(const std::string& text, ui::View& view) {
    LedgerHooks::showBusyIndicator(text, view);
}

void Utilities::hideLoadingIndicators() { LedgerHooks::hideBusyIndicator(); }
