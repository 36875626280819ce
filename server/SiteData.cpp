/*
 * Turns a requested name into the contents of a file directly inside the site folder, checking the
 * name before touching the disk and the size before reading.
 */
#include "server/SiteData.h"

#include <filesystem>

#include "Platform/foundation/Files.h"

namespace relay {

std::optional<std::string> SiteData::read(std::string_view fileName) const {
    // The explicit length 3 makes the NUL part of the searched set.
    if (fileName.empty() || fileName.size() > 255 || fileName.front() == '.' ||
        fileName.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos)
        return std::nullopt;
    const std::filesystem::path path = std::filesystem::path(dir_) / std::string(fileName);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxFileBytes) return std::nullopt;
    return fnd::Files::read(path.string());
}

}  // namespace relay
