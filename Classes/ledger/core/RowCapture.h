#pragma once
// What this device's own changes did to the shared tables, row by row, so that they can be taken
// back and made again on top of changes the relay ordered before them; and the largest key each
// table ever held, so that no new row takes the key of one that existed here.
//
// Both are kept by triggers of the connection (TEMP triggers, never in the ledger's file), made at
// every open:
//   - a row deleted from a shared table raises its table's mark in KeyHighWater;
//   - while a capture is open, every row a write inserts, changes or deletes leaves its state
//     before the write in SyncOwnUndo (an inserted row: none; an update that changes nothing
//     leaves nothing), in the order of the writes, under the capture's change, or under no change
//     yet (uuid NULL) until claim() gives them to one.
// Main thread only, on the ledger's connection.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

class RowCapture {
public:
    // The tables whose rows the family shares: the rows a change writes, and the removed records'
    // copies.
    static const std::vector<std::string>& sharedTables();
    // Makes the triggers on a connection whose local tables exist (after the schema steps).
    static bool install(sqlite3* handle);
    // The same on the ledger just opened, if it opened.
    static void installOnLedger();

    // While one lives (they nest), the writes leave their rows' earlier states: under the change
    // with the uuid `owner`, or unclaimed without one. A new outermost one forgets what earlier ones
    // left unclaimed.
    class Scope {
    public:
        explicit Scope(std::optional<std::string> owner = std::nullopt);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        std::optional<std::string> outerOwner_;
    };
    static bool capturing();
    // Whether the writes since the outermost capture opened wrote a row of the table.
    static bool wrote(std::string_view table);
    // Gives the unclaimed states to the change with that uuid.
    static bool claim(const std::string& uuid);
    // Puts the rows the change with that uuid wrote back as they were before it, latest write
    // first, and forgets its states. The change must be the latest of those that wrote its rows.
    static bool undo(const std::string& uuid);
    // The values in `column` of the rows of `table` that the change with that uuid deleted.
    static std::vector<std::string> deletedValues(const std::string& uuid, const std::string& table,
                                                  const std::string& column);
    // The changes other than the one with that uuid with states of rows it wrote; nullopt: of rows
    // the writes not yet claimed wrote.
    static std::vector<std::string> writersOfTheSameRows(const std::optional<std::string>& uuid);
    // Forgets the states kept for the change.
    static bool forget(const std::string& uuid);
    // Forgets the states no change claimed.
    static bool forgetUnclaimed();
};
