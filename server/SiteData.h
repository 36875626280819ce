#pragma once
// The institution data the operator loads (--site-data DIR): "<guid>.json", the access data of
// one institution, and "fiList.jsonz", the zlib-compressed institution directory. Files are read
// when asked for, so the operator may replace them while the service runs.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace relay {

class SiteData {
public:
    static constexpr std::size_t kMaxFileBytes = 64u << 20;

    explicit SiteData(std::string dir) : dir_(std::move(dir)) {}

    // The contents of a plain file of the folder. nullopt for a name that is not a plain file name
    // (a folder part, "..", a hidden name), a file that is missing, not a regular file, or larger
    // than kMaxFileBytes.
    std::optional<std::string> read(std::string_view fileName) const;

private:
    std::string dir_;
};

}  // namespace relay
