#pragma once
// Writes a zip archive: entries deflated at the default level, no password, names as given (the
// caller chooses flat names). The archive is closed by close() or, failing that, when the writer
// goes out of scope.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class ZipWriter {
public:
    // Creates the archive at the path, replacing any file there; isOpen() tells whether that worked.
    explicit ZipWriter(const std::string& path);
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    bool isOpen() const noexcept { return zip_ != nullptr; }
    // Adds the bytes of the file under the entry name, read piece by piece.
    bool addFile(const std::string& entryName, const std::string& sourcePath);
    bool addData(const std::string& entryName, std::string_view bytes);
    // Writes the archive's directory; false when that failed (the archive is then unusable).
    bool close();

private:
    bool openEntry(const std::string& entryName, std::uint64_t size);
    bool write(const char* bytes, std::size_t size);
    bool closeEntry();

    void* zip_ = nullptr;
};
