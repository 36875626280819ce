/*
 * Keeps one yes-or-no note in the user defaults.
 */
#include "Classes/ledger/sync/StateAskedNote.h"

#include "Platform/foundation/Log.h"
#include "Platform/foundation/UserDefaults.h"

namespace {

constexpr const char* kStateAskedKey = "StateAsked";

}  // namespace

bool StateAskedNote::note() { return fnd::UserDefaults::setValue(kStateAskedKey, fnd::Value(true)); }

void StateAskedNote::forget() {
    if (!noted()) return;
    if (!fnd::UserDefaults::removeValueForKey(kStateAskedKey))
        fnd::Log::write("Couldn't forget that a group's state was asked for");
}

// The key's presence is the note, whatever its value, so forget removes the key instead of storing
// false.
bool StateAskedNote::noted() { return !fnd::UserDefaults::valueForKey(kStateAskedKey).isNull(); }
