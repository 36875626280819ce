#pragma once
// The target of one request ("/sync/v1/group/My%20Group/update?pwd=x&deviceId=y") taken apart:
// the path's segments and the query's values, percent-decoded. "+" stays a plus sign.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace relay {

class RequestTarget {
public:
    // nullopt for a target that does not start with "/", holds a broken "%" escape, or decodes to
    // text that is not UTF-8 or holds a NUL. Empty segments at the start ("//sync") are dropped,
    // so a base address written with a trailing slash still works; one trailing "/" is noted.
    static std::optional<RequestTarget> parse(std::string_view target);

    const std::vector<std::string>& segments() const noexcept { return segments_; }
    // The path without its query, as it came (for logs: the query may hold a password).
    const std::string& path() const noexcept { return path_; }
    bool trailingSlash() const noexcept { return trailingSlash_; }
    // The decoded value of a query parameter; nullopt when the query does not name it.
    std::optional<std::string> query(const std::string& name) const;

    static std::optional<std::string> percentDecode(std::string_view text);
    static bool isUtf8(std::string_view text);

private:
    std::string path_;
    std::vector<std::string> segments_;
    std::map<std::string, std::string> query_;
    bool trailingSlash_ = false;
};

}  // namespace relay
