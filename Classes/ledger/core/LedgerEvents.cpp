/*
 * Keeps a list of listeners for each event and calls them in the order they were added. One mutex
 * guards the lists and the flags that limit the unheard-event log line to once per event.
 */
#include "Classes/ledger/core/LedgerEvents.h"

#include <array>
#include <mutex>
#include <vector>

#include "Platform/foundation/Log.h"

namespace {

// Sizes the arrays by the last enumerator, so an event added after RoutineDue must take its place
// here.
constexpr std::size_t kEventCount = static_cast<std::size_t>(LedgerEvents::Event::RoutineDue) + 1;

struct Listeners {
    std::mutex mutex;
    std::array<std::vector<LedgerEvents::Listener>, kEventCount> byEvent;
    std::array<bool, kEventCount> reportedUnheard{};
};

Listeners& listeners() {
    static Listeners state;
    return state;
}

}  // namespace

void LedgerEvents::listen(Event event, Listener listener) {
    std::lock_guard lock(listeners().mutex);
    listeners().byEvent[static_cast<std::size_t>(event)].push_back(std::move(listener));
}

void LedgerEvents::tell(Event event) {
    const auto index = static_cast<std::size_t>(event);
    std::vector<Listener> heard;
    {
        // A listener runs outside the lock: it may open the ledger, which tells events of its own.
        std::lock_guard lock(listeners().mutex);
        // Copied so that a listener added during the calls cannot disturb the loop; it hears the
        // next telling.
        heard = listeners().byEvent[index];
        if (heard.empty() && !listeners().reportedUnheard[index]) {
            listeners().reportedUnheard[index] = true;
            fnd::logf("Nothing listens to ledger event %d: LedgerWiring::connect() has not run",
                      static_cast<int>(index));
        }
    }
    for (const auto& listener : heard) listener();
}
