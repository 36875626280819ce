#pragma once
// What this device's own changes did to the shared tables, row by row, so that they can be taken
// back and made again on top of changes the relay ordered before them; and the largest key each
// table ever held, so that no new row takes the key of one that existed here.
//
// Both are kept by triggers of the connection (TEMP triggers, never in the ledger's file):
//   - a row deleted from a shared table that held its largest key raises the table's mark in
//     KeyHighWater (made at every open);
//   - while a capture is open, every row a write inserts, changes or deletes is noted (an update
//     that changes nothing writes nothing; one of no change of this device's, to a row that none
//     of them wrote, is not looked at), and under a capture of a change, its state before the
//     write is kept in SyncOwnUndo (an inserted row: none), in the order of the writes, under the
//     change's uuid. These triggers only hand the row to functions of the capture, which read and
//     keep it through statements prepared once, so that a statement that writes a shared table is
//     prepared about as fast as without them. They stand only while they may be needed: a capture
//     makes them when they are missing, and disarm() drops them once this device has nothing of
//     its own waiting, so that a write to a shared table pays nothing for them otherwise.
// Main thread only, on the ledger's connection.
#include <functional>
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
    // Readies a connection whose local tables exist (after the schema steps): its functions, the
    // triggers that keep the largest keys, and the columns of each shared table. False when a
    // table has more columns than a kept state holds (logged): its rows could not be put back.
    static bool install(sqlite3* handle);
    // The same on the ledger just opened, if it opened.
    static void installOnLedger();

    // While one lives (they nest), the rows the writes write are noted, and with the uuid of a change
    // as `owner`, their earlier states are kept under it. A new outermost one forgets the rows the
    // earlier ones noted.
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
    // Whether the capture's triggers stand on the connection now.
    static bool isArmed();
    // Drops the capture's triggers, when no capture is open and no transaction either (a
    // transaction rolled back would make them again); a capture makes them again when it opens.
    static void disarm();
    // Whether the writes since the outermost capture opened wrote a row of the table.
    static bool wrote(std::string_view table);
    // Puts the rows the change with that uuid wrote back as they were before it, latest write
    // first, and forgets its states. The change must be the latest of those that wrote its rows.
    static bool undo(const std::string& uuid);
    // The values in `column` of the rows of `table` that the change with that uuid deleted.
    static std::vector<std::string> deletedValues(const std::string& uuid, const std::string& table,
                                                  const std::string& column);
    // A row of a shared table.
    struct Row {
        std::string table;
        long long rowid = 0;
    };
    // The rows written since the outermost capture opened; of the rows updated by no change of this
    // device's, only those that one of its changes wrote too.
    static std::vector<Row> rowsWritten();
    // Hands `visit` the changes that wrote the row, latest first, while it answers true.
    static void forEachWriterLatestFirst(const Row& row, const std::function<bool(const std::string& uuid)>& visit);
    // For each row the change with that uuid wrote, the change that wrote it next after it.
    static std::vector<std::string> nextWritersAfter(const std::string& uuid);
    // Forgets the states kept for the change.
    static bool forget(const std::string& uuid);

private:
    // Forgets the states an earlier version left without their change.
    static bool forgetUnclaimed();
};
