#pragma once
// The folder a family test keeps everything in: each device's Documents, log, settings and temporary
// files, and the relay's store (in "relay"). Made private in the system's temporary folder, removed
// with all it holds when the test ends, whether it passed or failed; KEEP=1 keeps it for a look
// afterwards and says where it is.
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

namespace family {

class FamilyFolder {
public:
    // The folder's name starts with `prefix`; path() is "" when it could not be made.
    explicit FamilyFolder(const std::string& prefix) {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data())) return;
        path_ = pattern;
        std::error_code ignored;
        std::filesystem::create_directories(path_ + "/relay", ignored);
    }
    ~FamilyFolder() {
        if (path_.empty()) return;
        if (const char* keep = std::getenv("KEEP"); keep && *keep && std::string(keep) != "0") {
            std::cerr << "KEEP: the family's folder is " << path_ << "\n";
            return;
        }
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    FamilyFolder(const FamilyFolder&) = delete;
    FamilyFolder& operator=(const FamilyFolder&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace family
