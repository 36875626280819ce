#include "Platform/foundation/Files.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

namespace fs = std::filesystem;

namespace fnd {
namespace {
struct Dirs {
    std::mutex mutex;
    std::string documents;
    std::string temp;
    std::string resources;
};
Dirs& dirs() {
    static Dirs d;
    return d;
}

std::string executableDir() {
    std::error_code ec;
    auto exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}
}  // namespace

std::string Files::join(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    return (fs::path(dir) / name).string();
}

void Files::setDocumentsDir(const std::string& path) {
    createDirectory(path);
    std::lock_guard lock(dirs().mutex);
    dirs().documents = fs::absolute(path).string();
}

std::string Files::documentsDir() {
    {
        std::lock_guard lock(dirs().mutex);
        if (!dirs().documents.empty()) return dirs().documents;
    }
    setDocumentsDir(defaultDocumentsDir());
    std::lock_guard lock(dirs().mutex);
    return dirs().documents;
}

std::string Files::documentsPath(const std::string& name) { return join(documentsDir(), name); }

std::string Files::defaultDocumentsDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg) return join(join(xdg, "brivane"), "Documents");
    const char* home = std::getenv("HOME");
    return join(join(home && *home ? home : ".", ".local/share/brivane"), "Documents");
}

void Files::setTempDir(const std::string& path) {
    createDirectory(path);
    std::lock_guard lock(dirs().mutex);
    dirs().temp = path;
}

std::string Files::tempDir() {
    std::string dir;
    {
        std::lock_guard lock(dirs().mutex);
        dir = dirs().temp;
    }
    if (dir.empty()) {
        const char* t = std::getenv("TMPDIR");
        dir = join(t && *t ? t : "/tmp", "brivane-" + std::to_string(::getpid()));
        std::lock_guard lock(dirs().mutex);
        dirs().temp = dir;
    }
    createDirectory(dir);
    return dir;
}

void Files::setResourcesDir(const std::string& path) {
    std::lock_guard lock(dirs().mutex);
    dirs().resources = path;
}

std::string Files::resourcesDir() {
    std::lock_guard lock(dirs().mutex);
    if (dirs().resources.empty()) {
        std::string nextToExe = join(executableDir(), "Resources");
        std::string buildTree = join(executableDir(), "../Resources");
        if (isDirectory(nextToExe))
            dirs().resources = nextToExe;
        else if (isDirectory(buildTree))
            dirs().resources = fs::weakly_canonical(buildTree).string();
        else
            dirs().resources = BRIVANE_RESOURCES_SOURCE;
    }
    return dirs().resources;
}

std::string Files::resourcePath(const std::string& name) { return join(resourcesDir(), name); }

bool Files::exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

bool Files::isDirectory(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

std::optional<std::uint64_t> Files::size(const std::string& path) {
    std::error_code ec;
    auto s = fs::file_size(path, ec);
    if (ec) return std::nullopt;
    return s;
}

bool Files::createDirectory(const std::string& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    return !ec && fs::is_directory(path, ec);
}

std::vector<std::string> Files::list(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool Files::remove(const std::string& path) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path, ec))) return false;
    fs::remove_all(path, ec);
    return !ec;
}

bool Files::copy(const std::string& from, const std::string& to, std::string* why) {
    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec && why) *why = ec.message();
    return !ec;
}

bool Files::move(const std::string& from, const std::string& to) {
    std::error_code ec;
    fs::rename(from, to, ec);
    if (!ec) return true;
    return copy(from, to) && remove(from);
}

std::optional<std::string> Files::read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream buf;
    buf << in.rdbuf();
    return buf.str();
}

bool Files::writeAtomically(const std::string& path, std::string_view contents) {
    const std::string tmp = path + ".tmp-" + std::to_string(::getpid());
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
        if (!out) {
            std::error_code ec;
            fs::remove(tmp, ec);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(tmp, path, ec);
    if (ec) fs::remove(tmp, ec);
    return !ec;
}

}  // namespace fnd
