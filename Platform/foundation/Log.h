#pragma once
// The app's log: lines to standard error, which the debug flag may redirect into a file.
#include <string>
#include <string_view>

#include "Platform/foundation/Format.h"

namespace fnd {

class Log {
public:
    static void write(std::string_view line);
    // Appends standard error to the file from now on (the verbose log).
    static bool redirectToFile(const std::string& path);
};

template <typename... Args>
void logf(std::string_view fmt, Args&&... args) {
    Log::write(format(fmt, std::forward<Args>(args)...));
}

}  // namespace fnd
