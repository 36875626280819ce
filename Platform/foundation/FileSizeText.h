#pragma once
#include <cstdint>
#include <iterator>
#include <string>

#include "Platform/foundation/Format.h"

namespace fnd {

// A file's size as a person reads it: "812 bytes", "64.0 KB", "73.2 MB", "1.0 GB" (units of 1,024).
inline std::string fileSizeText(std::uint64_t bytes) {
    if (bytes < 1024) return format("%@ bytes", std::to_string(bytes));
    static constexpr const char* kUnits[] = {"KB", "MB", "GB"};
    double size = static_cast<double>(bytes) / 1024;
    std::size_t unit = 0;
    for (; size >= 1024 && unit + 1 < std::size(kUnits); ++unit) size /= 1024;
    return format("%.1f %@", size, std::string(kUnits[unit]));
}

}  // namespace fnd
