/*
 * Writes each line and its newline under one mutex, which redirection also takes, so lines from
 * several threads do not mix and none is split between two files.
 */
#include "Platform/foundation/Log.h"

#include <cstdio>
#include <mutex>

namespace fnd {
namespace {
std::mutex& logMutex() {
    static std::mutex m;
    return m;
}
}  // namespace

void Log::write(std::string_view line) {
    std::lock_guard lock(logMutex());
    std::fwrite(line.data(), 1, line.size(), stderr);
    if (line.empty() || line.back() != '\n') std::fputc('\n', stderr);
    std::fflush(stderr);
}

bool Log::redirectToFile(const std::string& path) {
    std::lock_guard lock(logMutex());
    return std::freopen(path.c_str(), "a", stderr) != nullptr;
}

}  // namespace fnd
