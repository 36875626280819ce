/*
 * Packs the ledger and, when asked, its receipt photos into one scrambled zip, and turns such a
 * container back into files in a folder. Building goes through makeFile, which writes the plain
 * archive in a temporary folder and scrambles it into its destination; make reads that result back
 * as bytes. The ways of unpacking meet in unpackPieces, which counts the incoming bytes while they
 * are unscrambled. Extraction and the check of the ledger start only once the whole container has
 * been unscrambled.
 */
#include "Classes/ledger/exchange/BackupContainer.h"

#include <filesystem>
#include <fstream>

#include "Classes/ledger/core/MangleDemangle.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/core/db.h"
#include "Classes/ledger/exchange/LedgerReplacement.h"
#include "Classes/ledger/exchange/ZipWriter.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/TemporaryFolder.h"

using Problem = RestoreOutcome::Problem;

namespace {

bool addEntry(ZipWriter& zip, const std::string& name, const std::string& path) {
    if (zip.addFile(name, path)) return true;
    fnd::logf("Backup container: %@ could not be archived", name);
    return false;
}

bool addReceipts(ZipWriter& zip) {
    const std::string receipts = Utilities::theReceiptsDir();
    for (const auto& name : fnd::Files::list(receipts)) {
        const std::string path = fnd::Files::join(receipts, name);
        // The comparison is exact, so "12.JPG" and "12.jpeg" stay out, and so does a folder that
        // happens to be called "12.jpg".
        if (std::filesystem::path(name).extension() != ".jpg" || fnd::Files::isDirectory(path)) continue;
        if (!addEntry(zip, name, path)) return false;
    }
    return true;
}

// The ledger goes in as a copy made through its connection, never read from brivane.db itself.
bool writeArchive(const std::string& archive, BackupContainer::Receipts receipts) {
    const std::string ledgerCopy = archive + ".ledger";
    ZipWriter zip(archive);
    // The chain stops at the first failure: without the version file in the archive, no ledger
    // copy is even made.
    bool written =
        zip.isOpen() &&
        addEntry(zip, LedgerReplacement::kVersionFile, fnd::Files::documentsPath(LedgerReplacement::kVersionFile)) &&
        db::snapshotTo(ledgerCopy) && addEntry(zip, LedgerReplacement::kDatabaseFile, ledgerCopy) &&
        (receipts == BackupContainer::Receipts::Excluded || addReceipts(zip));
    // The archive is closed even after a failed entry, and a failed close turns a good result into
    // false, so makeFile goes on to scramble only a finished archive.
    if (!zip.close()) {
        fnd::Log::write("Close failed");
        written = false;
    }
    fnd::Files::remove(ledgerCopy);
    return written;
}

// The file's bytes, read straight into the one buffer that holds them.
std::optional<fnd::Data> readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const auto size = fnd::Files::size(path);
    if (!in || !size) return std::nullopt;
    fnd::Data bytes(static_cast<std::size_t>(*size));
    // A read that ends short puts the stream in its fail state, so a file that shrank after its
    // size was taken gives nothing instead of a partly filled buffer.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        return std::nullopt;
    return bytes;
}

RestoreOutcome extractionOutcome(ZipReader::Error error) {
    // Without a default label, a compiler that warns about unhandled enumerators can point out a
    // new error. The return below the switch answers for a value outside the enumeration.
    switch (error) {
        case ZipReader::Error::None:
            return RestoreOutcome::success();
        case ZipReader::Error::NotAnArchive:
            return RestoreOutcome::failure(Problem::NotAnArchive);
        case ZipReader::Error::UnsafeName:
            return RestoreOutcome::failure(Problem::UnsafeEntry);
        case ZipReader::Error::TooLarge:
            return RestoreOutcome::failure(Problem::TooLarge);
        case ZipReader::Error::Damaged:
            return RestoreOutcome::failure(Problem::Damaged);
        case ZipReader::Error::WriteFailed:
            return RestoreOutcome::failure(Problem::WriteFailed);
        case ZipReader::Error::NoSpace:
            return RestoreOutcome::failure(Problem::DiskFull);
    }
    return RestoreOutcome::failure(Problem::Damaged);
}

// Extracts the plain archive into its folder, removes it and checks the ledger found there.
RestoreOutcome extractArchive(const std::string& archive, const std::string& folder, const ZipReader::Limits& limits) {
    // This answer stands when the reader cannot open the archive at all; otherwise the result of
    // the extraction replaces it.
    RestoreOutcome extracted = RestoreOutcome::failure(Problem::NotAnArchive);
    {
        // The inner block destroys the reader before the archive it was opened on is removed.
        ZipReader reader(archive);
        if (reader.isOpen()) extracted = extractionOutcome(reader.extractAll(folder, limits));
    }
    fnd::Files::remove(archive);  // the plain archive is needed no longer than the extraction
    if (!extracted.ok()) return extracted;
    return LedgerReplacement::checkLedgerFiles(folder);
}

}  // namespace

bool BackupContainer::makeFile(Receipts receipts, const std::string& path) {
    // The plain archive holds the whole ledger: it lives in a private folder for this step only.
    const fnd::TemporaryFolder work("backup");
    if (!work.made()) return false;
    const std::string archive = fnd::Files::join(work.path(), kWorkingFile);
    if (!writeArchive(archive, receipts)) return false;
    // The destination is first touched here, so a failure while archiving leaves a file already at
    // that path as it was.
    if (MangleDemangle::mangleFile(archive, path, MangleDemangle::backupKey())) return true;
    fnd::logf("Backup container: %@ could not be written", path);
    return false;
}

std::optional<fnd::Data> BackupContainer::make(Receipts receipts) {
    const fnd::TemporaryFolder work("container");
    if (!work.made()) return std::nullopt;
    // The container and the plain archive share the name kWorkingFile, but makeFile opens a
    // temporary folder of its own, so the two do not collide.
    const std::string container = fnd::Files::join(work.path(), kWorkingFile);
    if (!makeFile(receipts, container)) return std::nullopt;
    // The returned bytes are built before the folder object is destroyed, so the file is still
    // there to be read.
    return readWhole(container);
}

RestoreOutcome BackupContainer::unpack(const fnd::Data& container, const std::string& folder, const Limits& limits) {
    // An oversized container is refused before the folder is created; one of exactly the limit
    // passes.
    if (container.size() > limits.maxContainerBytes) return RestoreOutcome::failure(Problem::TooLarge);
    return unpackPieces(MangleDemangle::piecesOf(container), folder, limits);
}

RestoreOutcome BackupContainer::unpackFile(const std::string& containerPath, const std::string& folder,
                                           const Limits& limits) {
    const auto size = fnd::Files::size(containerPath);
    if (!size) return RestoreOutcome::failure(Problem::WriteFailed);
    if (*size > limits.maxContainerBytes) return RestoreOutcome::failure(Problem::TooLarge);
    // The size taken above is only an early test: unpackPieces counts the bytes really read, which
    // also covers a file that grows meanwhile.
    return unpackPieces(MangleDemangle::piecesOfFile(containerPath), folder, limits);
}

RestoreOutcome BackupContainer::unpackPieces(const MangleDemangle::Pieces& container, const std::string& folder,
                                             const Limits& limits) {
    if (!fnd::Files::createDirectory(folder)) return RestoreOutcome::failure(Problem::WriteFailed);
    std::uint64_t given = 0;
    bool tooLarge = false;
    // Passes each piece on and adds up its length. With a limit of 100, pieces of 60 and 40 go
    // through, and one more byte makes 101 and ends the input with nullopt. The flag stays set, so
    // later calls give nothing either.
    const MangleDemangle::Pieces withinLimit = [&](unsigned char* into, std::size_t room) {
        const std::optional<std::size_t> n = container(into, room);
        if (n && (given += *n) > limits.maxContainerBytes) tooLarge = true;
        return tooLarge ? std::nullopt : n;
    };
    const std::string archive = fnd::Files::join(folder, kWorkingFile);
    int writeError = 0;
    if (!MangleDemangle::demangleInto(withinLimit, archive, MangleDemangle::backupKey(), &writeError)) {
        // Passing the limit also makes the unscrambling fail, so the flag is asked first;
        // otherwise a container that is too large would be reported as one that could not be
        // unscrambled.
        if (tooLarge) return RestoreOutcome::failure(Problem::TooLarge);
        // A disk that filled while the archive was written is no damage of the container.
        return writeError != 0 ? RestoreOutcome::writeFailure(writeError)
                               : RestoreOutcome::failure(Problem::Unscramble);
    }
    return extractArchive(archive, folder, limits.unpacked);
}

RestoreOutcome BackupContainer::unpack(const fnd::Data& container, const std::string& folder) {
    return unpack(container, folder, Limits{});
}

RestoreOutcome BackupContainer::unpackFile(const std::string& containerPath, const std::string& folder) {
    return unpackFile(containerPath, folder, Limits{});
}

RestoreOutcome BackupContainer::unpackPieces(const MangleDemangle::Pieces& container, const std::string& folder) {
    return unpackPieces(container, folder, Limits{});
}
