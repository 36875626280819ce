/*
 * Lists a zip archive's entries and unpacks them, walking the archive twice through one minizip
 * handle. extractAll first collects the list, creates the target folder and lets checkEntries
 * judge names and declared sizes; the second walk then writes each file through extractCurrent,
 * matching entries to the list by index. One byte budget runs down across all files of that walk.
 * When a file fails, it is removed and the extraction stops, while files finished earlier stay.
 * Both walks move the handle's current entry, so entries() must not be called during an
 * extraction.
 */
#include "Classes/ledger/exchange/ZipReader.h"

#include <fcntl.h>
#include <unistd.h>
#include <unzip.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <sstream>

#include "Classes/ledger/exchange/RestoreOutcome.h"
#include "Platform/foundation/Files.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kChunk = 1u << 16;
constexpr std::size_t kMaxNameLength = 4096;

// A file descriptor closed when it goes out of scope.
class FileHandle {
public:
    explicit FileHandle(int fd) : fd_(fd) {}
    ~FileHandle() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int get() const noexcept { return fd_; }
    // Lets the caller see a failed close, which the destructor would swallow. The member is set to
    // -1 first so that the destructor does not close the same number again.
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return fd >= 0 && ::close(fd) == 0;
    }

private:
    int fd_;
};

// write may take fewer bytes than it was offered, so the rest is offered again. After a failed
// write errno is still set for extractCurrent to read.
bool writeAll(int fd, const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Whether `path` lies strictly below `root`, after following the links that already exist.
bool isInside(const fs::path& root, const fs::path& path) {
    std::error_code ec;
    const fs::path resolved = fs::weakly_canonical(path, ec);
    if (ec) return false;
    // Compared step by step rather than as text, so /a/bc does not count as lying in /a/b. With
    // root /a/b and a link /a/b/out to /tmp, the path /a/b/out/x resolves to /tmp/x and the match
    // ends before the root does. The root must already be canonical.
    const auto [rootEnd, unused] = std::mismatch(root.begin(), root.end(), resolved.begin(), resolved.end());
    return rootEnd == root.end() && resolved != root;
}

bool samePath(const fs::path& a, const fs::path& b) {
    std::error_code ec1;
    std::error_code ec2;
    // A failed resolution gives an empty path; without the error checks two failures would count
    // as the same path.
    return fs::weakly_canonical(a, ec1) == fs::weakly_canonical(b, ec2) && !ec1 && !ec2;
}

}  // namespace

ZipReader::ZipReader(const std::string& path) : path_(path), unzip_(unzOpen64(path.c_str())) {}

ZipReader::~ZipReader() {
    if (unzip_) unzClose(unzip_);
}

std::optional<std::vector<ZipReader::Entry>> ZipReader::entries() {
    if (!unzip_) return std::nullopt;
    std::vector<Entry> list;
    for (int rc = unzGoToFirstFile(unzip_); rc != UNZ_END_OF_LIST_OF_FILE; rc = unzGoToNextFile(unzip_)) {
        if (rc != UNZ_OK) return std::nullopt;
        unz_file_info64 info{};
        // The extra byte leaves room for the terminating zero after a name of the full 4096 bytes.
        char name[kMaxNameLength + 1] = {};
        if (unzGetCurrentFileInfo64(unzip_, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
            return std::nullopt;
        Entry entry;
        // A name too long for the buffer reads as no name, which no folder accepts.
        if (info.size_filename <= kMaxNameLength) entry.name = name;
        // Done before the folder test below, so that "docs\" is recognised as a folder as well.
        std::replace(entry.name.begin(), entry.name.end(), '\\', '/');
        entry.size = info.uncompressed_size;
        entry.isFolder = !entry.name.empty() && entry.name.back() == '/';
        list.push_back(std::move(entry));
    }
    return list;
}

// Rebuilds the name from its steps: "a//./b/" becomes "a/b", while "/a", "a/../b" and "./" give
// nullopt. A ".." is refused even where it would stay inside.
std::optional<std::string> ZipReader::safeRelativePath(const std::string& entryName) {
    std::string name = entryName;
    std::replace(name.begin(), name.end(), '\\', '/');
    if (name.empty() || name.front() == '/') return std::nullopt;
    std::string relative;
    std::istringstream steps(name);
    for (std::string step; std::getline(steps, step, '/');) {
        if (step.empty() || step == ".") continue;
        if (step == "..") return std::nullopt;
        relative += (relative.empty() ? "" : "/") + step;
    }
    if (relative.empty()) return std::nullopt;
    return relative;
}

ZipReader::Error ZipReader::checkEntries(const std::vector<Entry>& entries, const fs::path& root,
                                         const Limits& limits) const {
    if (entries.size() > limits.maxEntries) return Error::TooLarge;
    std::uint64_t total = 0;
    for (const Entry& entry : entries) {
        const auto relative = safeRelativePath(entry.name);
        if (!relative) return Error::UnsafeName;
        const fs::path target = root / *relative;
        if (!isInside(root, target) || samePath(target, path_)) return Error::UnsafeName;
        // Subtracting keeps the sum from overflowing, and total never exceeds the limit, so the
        // difference cannot wrap. With a limit of 100 and a total of 70, an entry of 30 passes and
        // one of 31 is refused.
        if (entry.size > limits.maxTotalBytes - total) return Error::TooLarge;
        total += entry.size;
    }
    return Error::None;
}

ZipReader::Error ZipReader::extractAll(const std::string& folder, const Limits& limits) {
    auto list = entries();
    if (!list) return unzip_ ? Error::Damaged : Error::NotAnArchive;
    std::error_code ec;
    // The folder is created first because canonical needs it to exist; it therefore remains even
    // when the check below refuses the archive.
    const fs::path root = fnd::Files::createDirectory(folder) ? fs::canonical(folder, ec) : fs::path();
    if (root.empty() || ec) return Error::WriteFailed;
    if (const Error error = checkEntries(*list, root, limits); error != Error::None) return error;

    std::uint64_t budget = limits.maxTotalBytes;
    std::size_t index = 0;
    // The index advances in the loop header, so folder entries, which continue early, are counted
    // too and the list stays in step with the archive.
    for (int rc = unzGoToFirstFile(unzip_); rc != UNZ_END_OF_LIST_OF_FILE; rc = unzGoToNextFile(unzip_), ++index) {
        if (rc != UNZ_OK || index >= list->size()) return Error::Damaged;
        const Entry& entry = (*list)[index];
        // The dereference relies on checkEntries having refused every name that yields no relative
        // path.
        const std::string target = (root / *safeRelativePath(entry.name)).string();
        if (entry.isFolder) {
            if (!fnd::Files::createDirectory(target)) return Error::WriteFailed;
            continue;
        }
        if (const Error error = extractCurrent(target, entry.size, budget); error != Error::None) {
            fnd::Files::remove(target);
            return error;
        }
    }
    return Error::None;
}

ZipReader::Error ZipReader::extractCurrent(const std::string& target, std::uint64_t declared, std::uint64_t& budget) {
    // An archive may hold a file without listing its folder first.
    if (!fnd::Files::createDirectory(fs::path(target).parent_path().string())) return Error::WriteFailed;
    if (unzOpenCurrentFile(unzip_) != UNZ_OK) return Error::Damaged;
    // O_NOFOLLOW makes the open fail when the last step of the path is a link, instead of writing
    // through it.
    FileHandle out(::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
    Error error = out.get() < 0 ? Error::WriteFailed : Error::None;
    std::vector<char> buffer(kChunk);
    std::uint64_t written = 0;
    while (error == Error::None) {
        const int n = unzReadCurrentFile(unzip_, buffer.data(), static_cast<unsigned>(buffer.size()));
        if (n == 0) break;
        if (n < 0)
            error = Error::Damaged;
        else if (static_cast<std::uint64_t>(n) > budget)
            error = Error::TooLarge;
        else if (!writeAll(out.get(), buffer.data(), static_cast<std::size_t>(n)))
            error = RestoreOutcome::isSpaceError(errno) ? Error::NoSpace : Error::WriteFailed;
        else {
            // Reached only after the bytes are on their way to the file; the budget belongs to
            // extractAll, so the next entry starts with what this one left.
            budget -= static_cast<std::uint64_t>(n);
            written += static_cast<std::uint64_t>(n);
        }
    }
    // minizip reports a checksum mismatch only here, once the entry has been read to its end, so
    // the result has to be kept.
    const int closed = unzCloseCurrentFile(unzip_);
    if (error == Error::None && (closed != UNZ_OK || written != declared)) error = Error::Damaged;
    // The close stands first so that it runs after an earlier error too; that earlier error is the
    // one reported.
    if (!out.close() && error == Error::None) error = Error::WriteFailed;
    return error;
}
