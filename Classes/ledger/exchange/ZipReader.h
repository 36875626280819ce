#pragma once
// Reads a zip archive and extracts it into a folder. Nothing is written until every entry has been
// checked: an entry whose name would leave the folder (an absolute name, a ".." step, a folder
// that is a link to elsewhere) or land on the archive itself refuses the whole archive, and so do
// more entries or more bytes than the limits allow. Bytes are counted as they are written, so a
// size field that lies stops the extraction too; a checksum mismatch answers Damaged.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class ZipReader {
public:
    struct Entry {
        std::string name;        // as stored, backslashes turned into "/"
        std::uint64_t size = 0;  // uncompressed, as the archive declares it
        bool isFolder = false;
    };
    struct Limits {
        std::uint64_t maxTotalBytes = 4ull << 30;
        std::size_t maxEntries = 100000;
    };
    enum class Error { None, NotAnArchive, UnsafeName, TooLarge, Damaged, WriteFailed, NoSpace };

    explicit ZipReader(const std::string& path);
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    bool isOpen() const noexcept { return unzip_ != nullptr; }
    // The archive's directory; nullopt when it cannot be read.
    std::optional<std::vector<Entry>> entries();
    // Extracts every entry below the folder (created when missing), replacing files of the same
    // name and creating folders as entry names ask.
    Error extractAll(const std::string& folder, const Limits& limits);

    // The entry name as a relative path that stays inside any folder, or nullopt.
    static std::optional<std::string> safeRelativePath(const std::string& entryName);

private:
    Error checkEntries(const std::vector<Entry>& entries, const std::filesystem::path& root,
                       const Limits& limits) const;
    Error extractCurrent(const std::string& target, std::uint64_t declared, std::uint64_t& budget);

    std::string path_;
    void* unzip_ = nullptr;
};
