#pragma once
// A private folder (0700, made with mkdtemp) inside the process's temporary folder for one piece of
// work, removed with everything in it when the object goes: what the work leaves there never
// outlives it.
#include <string>

namespace fnd {

class TemporaryFolder {
public:
    // `prefix` starts the folder's name; path() is "" when no folder could be made.
    explicit TemporaryFolder(const std::string& prefix);
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& path() const { return path_; }
    bool made() const { return !path_.empty(); }

private:
    std::string path_;
};

}  // namespace fnd
