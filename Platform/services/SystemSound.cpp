/*
 * Keeps one count per sound number in a map that the whole process shares, behind a mutex, so
 * calls may come from several threads. A number without an entry reads as 0, and asking adds none.
 */
#include "Platform/services/SystemSound.h"

#include <map>
#include <mutex>

namespace svc {
namespace {

struct Played {
    std::mutex mutex;
    std::map<int, int> counts;
};

Played& played() {
    static Played p;
    return p;
}

}  // namespace

void SystemSound::play(int soundId) {
    std::lock_guard lock(played().mutex);
    ++played().counts[soundId];
}

int SystemSound::playCount(int soundId) {
    std::lock_guard lock(played().mutex);
    const auto found = played().counts.find(soundId);
    return found == played().counts.end() ? 0 : found->second;
}

void SystemSound::resetForTesting() {
    std::lock_guard lock(played().mutex);
    played().counts.clear();
}

}  // namespace svc
