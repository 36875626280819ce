#pragma once
// The command line of brivane-sync.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "server/AppVersion.h"

namespace relay {

struct RelayOptions {
    static constexpr unsigned short kDefaultPort = 8470;

    std::string address = "127.0.0.1";
    unsigned short port = kDefaultPort;  // 0: a free port chosen by the system
    std::string dataDir;                 // the store's folder
    std::string certFile;                // TLS when both files are given
    std::string keyFile;
    std::string ratesFile;    // exchange rates; none: every rate look-up is refused
    std::string siteDataDir;  // institution data; none: every site-data file is missing
    int baseCheckInterval = 15;
    int extendedCheckInterval = 300;
    // A request's body and a reply are cut when no byte moves for this long (seconds), however long
    // the whole takes.
    int idleTimeout = 30;
    // The initial data held for all groups together, in bytes of data: the setting
    // HELD_INITIAL_DATA_MIB (MiB, 1 to 4096).
    std::size_t heldInitialDataBytes = std::size_t{kDefaultHeldInitialDataMiB} << 20;

    static constexpr const char* kHeldInitialDataSetting = "HELD_INITIAL_DATA_MIB";
    static constexpr unsigned kDefaultHeldInitialDataMiB = 64;
    // Apps below this version are refused the version check and every exchange of changes: the
    // setting MINIMUM_APP_VERSION (a version such as 1.1).
    AppVersion minimumAppVersion = AppVersion::firstKeepingBooksEqual();
    static constexpr const char* kMinimumAppVersionSetting = "MINIMUM_APP_VERSION";

    bool tls() const { return !certFile.empty(); }

    // The command line and the settings. nullopt with the reason in *error for an unknown option, a
    // missing or bad value, a certificate without its key (or the reverse), plain HTTP on an
    // address other than loopback, and a setting out of its range.
    // "--help" answers nullopt with an empty *error.
    static std::optional<RelayOptions> parse(const std::vector<std::string>& args, std::string* error);
    static std::string usage();
    // $XDG_DATA_HOME/brivane-sync, else ~/.local/share/brivane-sync.
    static std::string defaultDataDir();
};

}  // namespace relay
