/*
 * Builds a checked set of options from the argument list and two settings. parse starts from the
 * defaults, overwrites them option by option, then makes the checks that need several options at
 * once, and reads the settings last. The first fault ends it with a reason, so a caller never sees
 * half-checked options.
 */
#include "server/RelayOptions.h"

#include <boost/asio/ip/address.hpp>
#include <charconv>
#include <cstdlib>

#include "Platform/foundation/Config.h"
#include "Platform/foundation/Files.h"

namespace relay {
namespace {

std::optional<long> wholeNumber(const std::string& text, long lowest, long highest) {
    long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Comparing the end refuses trailing characters such as "80a", and a number too large for a
    // long comes back as an error in ec. from_chars takes no leading plus sign or space, so "+80"
    // is refused as well.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty() || value < lowest || value > highest)
        return std::nullopt;
    return value;
}

bool isLoopback(const std::string& address) {
    boost::system::error_code ec;
    const auto parsed = boost::asio::ip::make_address(address, ec);
    // Text that is not an IP address, a host name such as "localhost" included, counts as not
    // loopback.
    return !ec && parsed.is_loopback();
}

}  // namespace

std::string RelayOptions::usage() {
    return "usage: brivane-sync [options]\n"
           "  --port N               port to listen on (default 8470; 0 picks a free one)\n"
           "  --address ADDR         address to listen on (default 127.0.0.1; others need TLS)\n"
           "  --data DIR             folder of the store (default $XDG_DATA_HOME/brivane-sync)\n"
           "  --cert FILE --key FILE serve HTTPS with this certificate chain and private key (PEM)\n"
           "  --rates FILE           exchange rates, one \"FROM TO RATE\" a line\n"
           "  --site-data DIR        institution files: <guid>.json and fiList.jsonz\n"
           "  --base-interval N      short poll interval the version check hands out (default 15)\n"
           "  --extended-interval N  long poll interval the version check hands out (default 300)\n"
           "  --idle-timeout N       seconds a request's body or a reply may make no progress (default 30)\n";
}

std::string RelayOptions::defaultDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // A variable that is set but empty counts as unset. With neither variable usable the folder
    // lies under ".", and so depends on the directory the service was started in.
    const std::string base = xdg && *xdg ? xdg : fnd::Files::join(home && *home ? home : ".", ".local/share");
    return fnd::Files::join(base, "brivane-sync");
}

std::optional<RelayOptions> RelayOptions::parse(const std::vector<std::string>& args, std::string* error) {
    RelayOptions o;
    auto fail = [&](const std::string& why) -> std::optional<RelayOptions> {
        if (error) *error = why;
        return std::nullopt;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        // Tested before the look for a value, since help takes none. The empty reason is what
        // tells a caller that help was asked for and nothing went wrong.
        if (name == "--help" || name == "-h") return fail("");
        if (i + 1 >= args.size()) return fail(name + " needs a value");
        // The next argument is taken as the value whatever it looks like: "--port --data x" reads
        // "--data" as the port and fails there. The extra step of i keeps the value from being
        // read as an option.
        const std::string& value = args[++i];
        if (name == "--port") {
            const auto port = wholeNumber(value, 0, 65535);
            if (!port) return fail("--port takes a number from 0 to 65535");
            // The range check above makes this narrowing lossless.
            o.port = static_cast<unsigned short>(*port);
        } else if (name == "--address") {
            o.address = value;
        } else if (name == "--data") {
            o.dataDir = value;
        } else if (name == "--cert") {
            o.certFile = value;
        } else if (name == "--key") {
            o.keyFile = value;
        } else if (name == "--rates") {
            o.ratesFile = value;
        } else if (name == "--site-data") {
            o.siteDataDir = value;
        } else if (name == "--base-interval" || name == "--extended-interval") {
            const auto seconds = wholeNumber(value, 1, 86400);
            if (!seconds) return fail(name + " takes a number of seconds from 1 to 86400");
            (name == "--base-interval" ? o.baseCheckInterval : o.extendedCheckInterval) = static_cast<int>(*seconds);
        } else if (name == "--idle-timeout") {
            const auto seconds = wholeNumber(value, 1, 3600);
            if (!seconds) return fail("--idle-timeout takes a number of seconds from 1 to 3600");
            o.idleTimeout = static_cast<int>(*seconds);
        } else {
            return fail("unknown option " + name);
        }
    }
    // These checks wait until the loop is over because options come in any order: --address may
    // stand before the --cert that permits it. Requiring both files or neither is also what lets
    // tls() look at certFile alone.
    if (o.certFile.empty() != o.keyFile.empty()) return fail("--cert and --key go together");
    boost::system::error_code ec;
    boost::asio::ip::make_address(o.address, ec);
    // RelayServer::start() parses the address again with the overload that throws, so an address
    // that does not parse has to be stopped here.
    if (ec) return fail("--address takes an IP address");
    // Requests carry the group password: in the clear they stay on this machine.
    if (!o.tls() && !isLoopback(o.address))
        return fail("plain HTTP is served on a loopback address only; give --cert and --key");
    if (o.dataDir.empty()) o.dataDir = defaultDataDir();
    // A setting that is missing or empty leaves the default in place.
    const std::string held = fnd::Config::get(kHeldInitialDataSetting, "");
    if (!held.empty()) {
        const auto mib = wholeNumber(held, 1, 4096);
        if (!mib)
            return fail(std::string("the setting ") + kHeldInitialDataSetting +
                        " takes a number of MiB from 1 to 4096");
        // MiB to bytes: 64 << 20 is 67,108,864. The cast comes before the shift because the
        // highest value, 4096 << 20, is 2 to the power 32 and needs a 64-bit type.
        o.heldInitialDataBytes = static_cast<std::size_t>(*mib) << 20;
    }
    const std::string minimum = fnd::Config::get(kMinimumAppVersionSetting, "");
    if (!minimum.empty()) {
        const auto version = AppVersion::parse(minimum);
        if (!version)
            return fail(std::string("the setting ") + kMinimumAppVersionSetting +
                        " takes a version of numbers joined by dots, such as 1.1");
        o.minimumAppVersion = *version;
    }
    return o;
}

}  // namespace relay
