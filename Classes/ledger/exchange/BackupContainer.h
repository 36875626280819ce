#pragma once
// The backup container: the one form in which the whole ledger leaves the device and comes back.
// A zip archive of "version.plist", "brivane.db" and, when asked, the receipt photos ("%d.jpg"),
// scrambled whole with the backup cipher under the key of the backup pass phrase. Every writer
// (Wi-Fi, e-mail, cloud storage, support mail, a group's initial data) and every reader (the
// restores, a received group state) goes through here. Main thread only.
#include <cstdint>
#include <optional>
#include <string>

#include "Classes/ledger/core/MangleDemangle.h"
#include "Classes/ledger/exchange/RestoreOutcome.h"
#include "Classes/ledger/exchange/ZipReader.h"
#include "Platform/foundation/Value.h"

class BackupContainer {
public:
    // The archive's name while it is built or unpacked, and in the Wi-Fi server's web root.
    static constexpr const char* kWorkingFile = "Brivane.data";

    enum class Receipts { Excluded, Included };

    struct Limits {
        std::uint64_t maxContainerBytes = 1ull << 30;
        ZipReader::Limits unpacked;  // 4 GiB and 100,000 entries
    };

    // Builds the container from the ledger into the file `path`: the ledger is copied through its
    // connection, the archive is written as Brivane.data in a private folder of its own and scrambled
    // piece by piece into `path`, which is replaced only by a whole container; the folder is gone
    // before the answer. The memory it takes does not grow with the ledger's size. With receipts it
    // holds every file of the receipts folder whose extension is exactly "jpg", in listing order.
    // false when any file could not be archived, scrambled or written (logged).
    static bool makeFile(Receipts receipts, const std::string& path);
    // The same, answered as bytes (for mail, cloud storage and a group's initial data): the memory it
    // takes is the container's size once. nullopt on any failure.
    static std::optional<fnd::Data> make(Receipts receipts);

    // Unscrambles the container piece by piece into the archive <folder>/Brivane.data, extracts it
    // into the folder (created when missing), removes the archive and checks the ledger found there
    // (LedgerReplacement::checkLedgerFiles). Nothing outside the folder changes, and the memory it
    // takes does not grow with the container's size. A refused container answers why: too large,
    // not unscrambled, no archive, a damaged entry, an entry that would leave the folder, or a
    // missing or unreadable ledger. The folder keeps what was unpacked either way; empty it before
    // the next restore.
    static RestoreOutcome unpack(const fnd::Data& container, const std::string& folder, const Limits& limits);
    static RestoreOutcome unpack(const fnd::Data& container, const std::string& folder);  // default limits
    // The same for a container in a file (an upload, a document).
    static RestoreOutcome unpackFile(const std::string& containerPath, const std::string& folder, const Limits& limits);
    static RestoreOutcome unpackFile(const std::string& containerPath, const std::string& folder);
    // The same for a container read as it comes (a restore link's text): one whose bytes pass the
    // limit is refused as too large once they do.
    static RestoreOutcome unpackPieces(const MangleDemangle::Pieces& container, const std::string& folder,
                                       const Limits& limits);
    static RestoreOutcome unpackPieces(const MangleDemangle::Pieces& container, const std::string& folder);
};
