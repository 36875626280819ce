#pragma once
// The lowest keys this device may give its new rows, kept beside the ledger (Documents/KeyFloors.plist)
// rather than in it: a ledger put in place of this one (an older backup restored, a group's state
// received) holds fewer rows than the device has already made and sent, and a new row must never
// take the key of one of those, or the family's devices would take it for a record they hold.
// Main thread only.
#include <map>
#include <string>
#include <string_view>
#include <vector>

class KeyFloors {
public:
    static constexpr const char* kFile = "KeyFloors.plist";

    // The largest key the table held in any ledger this device has replaced; 0 when none, or when
    // the stored floor is not within 0..2^31-1 (damaged: logged and ignored).
    static int floorOf(std::string_view table);
    // The largest key (up to 2^31-1) each table of the ledger holds now (a table it lacks is left out): read before
    // the ledger is replaced, and stored with raiseTo() once the replacement is done.
    static std::map<std::string, int> keysHeld(const std::vector<std::string>& tables);
    // Raises the floor of each table to at least that key; false when the floors could not be stored.
    static bool raiseTo(const std::map<std::string, int>& keys);
    // The floors are read again at the next look-up: the ledger's connection closes, and what lies
    // beside the ledger may change before the next one opens.
    static void forget();
};
