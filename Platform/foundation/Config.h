#pragma once
// Settings of the installation (service addresses, pass phrases): the environment variable
// BRIVANE_<NAME> wins over the line "NAME = value" of the configuration file, which wins over the
// caller's default. Values may be secrets: never log them.
#include <string>
#include <string_view>

namespace fnd {

class Config {
public:
    static std::string get(std::string_view name, std::string_view fallback);
    // The configuration file: $BRIVANE_CONFIG, else $XDG_CONFIG_HOME/brivane/brivane.conf or
    // ~/.config/brivane/brivane.conf. Setting it (tests) drops what was read before.
    static void setFile(const std::string& path);
    static std::string file();
};

}  // namespace fnd
