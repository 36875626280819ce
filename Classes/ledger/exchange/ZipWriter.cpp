/*
 * Writes a zip archive entry by entry through one minizip handle that lasts from the constructor
 * to close(). addFile and addData share a path: openEntry starts the entry, write feeds it in
 * pieces, and closeEntry ends it even after a failed write. The size must be known before the
 * first byte because it decides the form of the entry's header.
 */
#include "Classes/ledger/exchange/ZipWriter.h"

#include <zip.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <limits>
#include <vector>

#include "Platform/foundation/Clock.h"
#include "Platform/foundation/Files.h"

namespace {

constexpr std::size_t kWriteChunk = 1u << 20;
// Sizes from here on need the zip64 fields in the entry's local header.
constexpr std::uint64_t kZip64Size = 0xffffffffu;

zip_fileinfo entryInfo() {
    zip_fileinfo info{};
    const std::time_t now = static_cast<std::time_t>(fnd::Clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    info.tmz_date.tm_sec = static_cast<uInt>(local.tm_sec);
    info.tmz_date.tm_min = static_cast<uInt>(local.tm_min);
    info.tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
    info.tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
    info.tmz_date.tm_mon = static_cast<uInt>(local.tm_mon);
    // std::tm counts years from 1900, so 124 is handed over as 2024; months count from 0 on both
    // sides and are copied unchanged.
    info.tmz_date.tm_year = static_cast<uInt>(local.tm_year + 1900);
    return info;
}

}  // namespace

ZipWriter::ZipWriter(const std::string& path) {
    fnd::Files::remove(path);
    zip_ = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
}

ZipWriter::~ZipWriter() { close(); }

bool ZipWriter::openEntry(const std::string& entryName, std::uint64_t size) {
    if (!zip_) return false;
    const zip_fileinfo info = entryInfo();
    return zipOpenNewFileInZip64(zip_, entryName.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                 Z_DEFAULT_COMPRESSION, size >= kZip64Size ? 1 : 0) == ZIP_OK;
}

bool ZipWriter::write(const char* bytes, std::size_t size) {
    while (size > 0) {
        // minizip takes the length as an unsigned int; the cap of 1 MiB keeps the cast from losing
        // bits.
        const unsigned piece = static_cast<unsigned>(std::min<std::size_t>(size, kWriteChunk));
        if (zipWriteInFileInZip(zip_, bytes, piece) != ZIP_OK) return false;
        bytes += piece;
        size -= piece;
    }
    return true;
}

bool ZipWriter::closeEntry() { return zipCloseFileInZip(zip_) == ZIP_OK; }

bool ZipWriter::addFile(const std::string& entryName, const std::string& sourcePath) {
    std::ifstream in(sourcePath, std::ios::binary);
    const auto size = fnd::Files::size(sourcePath);
    if (!in || !size || !openEntry(entryName, *size)) return false;
    std::vector<char> buffer(kWriteChunk);
    bool ok = true;
    // A file of 1.5 MiB takes two reads, and gcount gives the half-full length of the second,
    // which also sets the end-of-file flag.
    while (ok && in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        ok = write(buffer.data(), static_cast<std::size_t>(in.gcount()));
    }
    // A read error ends the loop as well, but without that flag, and so answers false.
    ok = ok && in.eof();
    return closeEntry() && ok;
}

bool ZipWriter::addData(const std::string& entryName, std::string_view bytes) {
    if (!openEntry(entryName, bytes.size())) return false;
    const bool written = write(bytes.data(), bytes.size());
    return closeEntry() && written;
}

bool ZipWriter::close() {
    if (!zip_) return false;
    const bool closed = zipClose(zip_, nullptr) == ZIP_OK;
    // The handle is gone after zipClose whatever it returned; clearing it makes a later close(),
    // such as the destructor's, do nothing.
    zip_ = nullptr;
    return closed;
}
