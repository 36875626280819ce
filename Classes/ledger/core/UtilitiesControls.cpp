// Utilities: the controls of the Wi-Fi transfer server and the one loading indicator. The
// indicator belongs to the screens and is reached through LedgerHooks.
//
// The server listens only between a start and the next stop, on the device's Wi-Fi address (setting
// WIFI_ADDRESS, when set, instead), and every address it answers carries a code drawn afresh at each
// start from stopped. A stop empties the web root but for its logo, so nothing published for one
// screen stays downloadable after it.
#include <openssl/rand.h>

#include <map>
#include <memory>
#include <mutex>

#include "Classes/ledger/core/LedgerHooks.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/exchange/MyHTTPConnection.h"
#include "Classes/ledger/exchange/localhostAdresses.h"
#include "Platform/foundation/Config.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/ImageCatalog.h"
#include "Platform/foundation/Log.h"
#include "Platform/services/HTTPServer.h"

namespace {

constexpr const char* kLogo = MyHTTPConnection::kLogoFile;

struct WiFiServer {
    std::mutex mutex;
    bool setUp = false;
    bool running = false;
    std::map<std::string, std::string> addresses;
    std::unique_ptr<svc::HTTPServer> server;
    unsigned short port = 0;
    std::string accessCode;
};

WiFiServer& wifiServer() {
    static WiFiServer s;
    return s;
}

std::string newAccessCode() {
    unsigned char bytes[6];
    if (RAND_bytes(bytes, sizeof bytes) != 1) return {};
    std::string code;
    for (unsigned char b : bytes) code += fnd::format("%02x", static_cast<unsigned>(b));
    return code;
}

// The app's logo image, copied under the name the index page shows.
bool copyLogo(const std::string& root) {
    const auto logo = fnd::ImageCatalog::shared()->find(kLogo);
    return logo &&
           fnd::Files::copy(fnd::Files::join(fnd::Files::resourcesDir(), logo->file), fnd::Files::join(root, kLogo));
}

void emptyWebRoot() {
    const std::string root = Utilities::getWWWRoot();
    for (const auto& name : fnd::Files::list(root))
        if (name != kLogo) fnd::Files::remove(fnd::Files::join(root, name));
    fnd::Files::remove(MyHTTPConnection::partFolder(root));
}

void ensureWebRoot() {
    const std::string root = Utilities::getWWWRoot();
    if (!fnd::Files::isDirectory(root) && !fnd::Files::createDirectory(root))
        fnd::Log::write("Couldn't create the WWW root dir");
    if (!fnd::Files::exists(fnd::Files::join(root, kLogo)) && !copyLogo(root))
        fnd::Log::write("Couldn't copy icon file to www root");
}

std::uint64_t numberSetting(const char* name, std::uint64_t fallback) {
    const std::string text = fnd::Config::get(name, std::to_string(fallback));
    try {
        return std::stoull(text);
    } catch (const std::exception&) {
        return fallback;
    }
}

bool startWiFiServer(bool allowPost, int postType, const char* logLine) {
    Utilities::setUpHTTPServer();
    const std::string address = Utilities::getWWWIPAddress();
    WiFiServer& s = wifiServer();
    std::lock_guard lock(s.mutex);
    if (s.running) return true;
    fnd::Log::write(logLine);
    s.running = true;
    MyHTTPConnection::allowHTTPPostOnServer(allowPost, postType);
    ensureWebRoot();
    s.accessCode = newAccessCode();
    svc::HTTPServer::Options options;
    options.documentRoot = Utilities::getWWWRoot();
    options.address = address;
    options.port = s.port;
    options.accessCode = s.accessCode;
    options.maxUploadBytes = numberSetting("WIFI_MAX_UPLOAD_BYTES", 1ull << 30);
    // A transfer goes on, whatever its size, while it moves this much within every idle time.
    options.transfer.idle = std::chrono::milliseconds(numberSetting("WIFI_TRANSFER_IDLE_MS", 30000));
    options.transfer.minBytes = numberSetting("WIFI_TRANSFER_MIN_BYTES", 64 * 1024);
    std::string error = "no access code";
    bool started = !s.accessCode.empty() && s.server->start(options, &error);
    // The port of the last start is taken again so that an address already shown keeps working;
    // when another program took it meanwhile, the system chooses one.
    if (!started && !s.accessCode.empty() && options.port != 0) {
        options.port = 0;
        started = s.server->start(options, &error);
    }
    if (started) {
        s.port = s.server->port();
    } else {
        fnd::logf("Error starting HTTP Server: %@", error);
    }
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
    if (fnd::Files::exists(root) && !fnd::Files::remove(root)) fnd::Log::write("Couldn't delete the WWW root dir");
    fnd::Files::remove(MyHTTPConnection::partFolder(root));  // uploads a process ended midway
    if (!fnd::Files::createDirectory(root)) fnd::Log::write("Couldn't create the WWW root dir");
    if (!copyLogo(root)) fnd::Log::write("Couldn't copy icon file to www root");
    s.server = std::make_unique<svc::HTTPServer>([] { return std::make_unique<MyHTTPConnection>(); });
    s.running = false;
    s.addresses = localhostAdresses::listLocals();
}

std::string Utilities::getWWWRoot() { return fnd::Files::documentsPath("www"); }

std::string Utilities::getWWWIPAddress() {
    if (std::string chosen = fnd::Config::get("WIFI_ADDRESS", ""); !chosen.empty()) return chosen;
    WiFiServer& s = wifiServer();
    std::lock_guard lock(s.mutex);
    if (auto it = s.addresses.find("en0"); it != s.addresses.end()) return it->second;
    // Linux names its Wi-Fi interface otherwise: take the first address that is not loopback.
    for (const auto& [name, address] : s.addresses)
        if (address.rfind("127.", 0) != 0) return address;
    return {};
}

int Utilities::getWWWPort() {
    WiFiServer& s = wifiServer();
    std::lock_guard lock(s.mutex);
    return s.port;
}

std::string Utilities::getWWWAccessCode() {
    WiFiServer& s = wifiServer();
    std::lock_guard lock(s.mutex);
    return s.running ? s.accessCode : std::string();
}

std::optional<std::string> Utilities::getWWWAddressLine(const std::string& format) {
    const std::string address = getWWWIPAddress();
    if (address.empty()) return std::nullopt;
    const int port = getWWWPort();
    const std::string plain = fnd::format("http://%@:%d/", address, port);
    std::string line = fnd::format(format, address, port);
    if (const auto at = line.find(plain); at != std::string::npos)
        line.replace(at, plain.size(), plain + getWWWAccessCode() + "/");
    return line;
}

bool Utilities::startHTTPServer() { return startWiFiServer(false, 0, "startHTTPServer"); }
bool Utilities::startHTTPServerWithPost() { return startWiFiServer(true, 0, "startHTTPServerWithPost"); }
bool Utilities::startHTTPServerWithPostForIcons() { return startWiFiServer(true, 1, "startHTTPServerWithPost"); }
bool Utilities::startHTTPServerWithPostForOFX() { return startWiFiServer(true, 2, "startHTTPServerWithPost"); }

void Utilities::stopHTTPServer() {
    fnd::Log::write("Stop HTTP server");
    WiFiServer& s = wifiServer();
    std::lock_guard lock(s.mutex);
    if (s.running) {
        s.running = false;
        s.server->stop();
    }
    if (!s.setUp) return;
    emptyWebRoot();
    ensureWebRoot();  // ready for what the screen publishes next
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
