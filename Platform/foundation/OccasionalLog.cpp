/*
 * due() decides and updates the time and count under the mutex, which is released before write()
 * passes the text to the log.
 */
#include "Platform/foundation/OccasionalLog.h"

#include "Platform/foundation/Log.h"

namespace fnd {

void OccasionalLog::write(std::string_view line) {
    if (auto text = due(line, std::chrono::steady_clock::now())) Log::write(*text);
}

std::optional<std::string> OccasionalLog::due(std::string_view line, TimePoint now) {
    std::lock_guard lock(mutex_);
    if (last_ && now - *last_ < interval_) {
        ++leftOut_;
        return std::nullopt;
    }
    std::string text(line);
    if (leftOut_ > 0) text += " (and " + std::to_string(leftOut_) + " times more since the last such line)";
    // Only a line let through moves the time, so constant repeats cannot postpone the next one.
    last_ = now;
    leftOut_ = 0;
    return text;
}

}  // namespace fnd
