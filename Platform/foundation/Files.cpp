/*
 * Keeps the process's documents, temporary and resources directories, and wraps filesystem calls
 * so that many failures come back as a false, an empty value or a reason text. The three
 * directories live in one shared record behind a mutex: a setter fills an entry, or the first
 * getter that finds it empty works out a default and stores it. The helpers that list, create,
 * copy and remove take no lock, so the directory functions may call them while holding it.
 * Temporary directories carry the process id in their names, which lets a later run recognise
 * those of processes that are gone.
 */
#include "Platform/foundation/Files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace fnd {
namespace {
// The mutex guards all the other fields. An empty string means that the directory has not been
// settled yet, which is what the getters test. The mutex is not recursive, so code holding it must
// not call a function that locks it again.
struct Dirs {
    std::mutex mutex;
    std::string documents;
    std::string temp;
    bool tempMade = false;  // made by tempDir(): removed by removeTempDir()
    std::string resources;
};
Dirs& dirs() {
    static Dirs d;
    return d;
}

std::string systemTempDir() {
    const char* t = std::getenv("TMPDIR");
    return t && *t ? t : "/tmp";
}

std::string executableDir() {
    std::error_code ec;
    // The link names the running binary itself, so the result does not depend on the working
    // directory or on how the program was started.
    auto exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}
}  // namespace

std::string Files::join(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    // Joining follows path rules: "/a" and "b" give "/a/b", but an absolute name replaces the
    // directory, so "/a" and "/b" give "/b".
    return (fs::path(dir) / name).string();
}

void Files::setDocumentsDir(const std::string& path) {
    createDirectory(path);
    std::lock_guard lock(dirs().mutex);
    // A relative path is fixed against the working directory of this moment, so a later change of
    // that directory does not move the documents.
    dirs().documents = fs::absolute(path).string();
}

std::string Files::documentsDir() {
    {
        // The lock ends with this block because setDocumentsDir takes the same mutex. Two threads
        // may both get past the check; each then stores the default.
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
    ::chmod(path.c_str(), 0700);
    std::lock_guard lock(dirs().mutex);
    dirs().temp = path;
    // A directory chosen by the caller is not ours to delete, so removeTempDir leaves it alone.
    dirs().tempMade = false;
}

std::string Files::tempDir() {
    std::lock_guard lock(dirs().mutex);
    if (!dirs().temp.empty()) {
        // Made again in case something deleted it since the last call.
        createDirectory(dirs().temp);
        return dirs().temp;
    }
    // A name of our own that nobody can take first: mkdtemp makes it, private, or fails.
    std::string pattern = join(systemTempDir(), "brivane-" + std::to_string(::getpid()) + "-XXXXXX");
    // mkdtemp writes the final name over the X's in place. On failure nothing is stored, so the
    // next call tries afresh.
    if (!::mkdtemp(pattern.data())) return "";
    dirs().temp = pattern;
    dirs().tempMade = true;
    return pattern;
}

void Files::removeTempDir() {
    std::string made;
    {
        std::lock_guard lock(dirs().mutex);
        if (!dirs().tempMade) return;
        made = dirs().temp;
        // Forgetting the path lets a later tempDir() make a new directory instead of reviving the
        // removed one.
        dirs().temp.clear();
        dirs().tempMade = false;
    }
    remove(made);
}

int Files::removeStaleTempDirs() {
    // Matches the names tempDir() makes: "brivane-4242-a1B2c3" yields the process id 4242.
    static const std::regex ours(R"(brivane-(\d{1,10})-[A-Za-z0-9]{6})");
    const std::string base = systemTempDir();
    int removed = 0;
    for (const auto& name : list(base)) {
        std::smatch match;
        if (!std::regex_match(name, match, ours)) continue;
        const std::string path = join(base, name);
        struct stat st {};
        // lstat does not follow links, so a link with a matching name fails the directory test and
        // stays, as does another user's directory.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) continue;
        const long long pid = std::stoll(match[1].str());
        // Ten digits can exceed pid_t, so the id is held in a long long and compared before the
        // cast below; 9999999999 is skipped rather than cut to some other id.
        if (pid == ::getpid() || pid > std::numeric_limits<pid_t>::max()) continue;
        // Signal 0 delivers nothing and only asks whether the process exists. Only ESRCH proves it
        // gone; a refusal such as EPERM means it exists, so its directory is kept.
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;  // still running
        if (remove(path)) ++removed;
    }
    return removed;
}

void Files::setResourcesDir(const std::string& path) {
    std::lock_guard lock(dirs().mutex);
    dirs().resources = path;
}

std::string Files::resourcesDir() {
    std::lock_guard lock(dirs().mutex);
    // Tried in order: beside the executable, one level above it, then the path compiled in. The
    // choice is kept for later calls.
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
    // create_directories returns false for a directory that already exists, so success is judged
    // by what is there afterwards.
    return !ec && fs::is_directory(path, ec);
}

std::vector<std::string> Files::list(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        names.push_back(it->path().filename().string());
    // Directory iteration has no set order; sorting gives callers a stable one.
    std::sort(names.begin(), names.end());
    return names;
}

bool Files::remove(const std::string& path) {
    std::error_code ec;
    // The status of the link itself is asked for, so a dangling link still counts as present.
    // remove_all then deletes the link and not its target.
    if (!fs::exists(fs::symlink_status(path, ec))) return false;
    fs::remove_all(path, ec);
    return !ec;
}

bool Files::copy(const std::string& from, const std::string& to, std::string* why) {
    const auto fail = [why](const std::string& reason) {
        if (why) *why = reason;
        return false;
    };
    std::error_code ec;
    if (!fs::is_regular_file(from, ec)) return fail(ec ? ec.message() : "the source is not a file");
    // Must come before the target is opened: O_TRUNC would empty a file that is also the source.
    if (fs::equivalent(from, to, ec)) return fail("the source and the copy are the same file");
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return fail(std::strerror(errno));
    // Made as any new file is, under the process's file creation mask: a copy never takes the
    // wider rights its source may have.
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0) {
        // The reason is taken before close, which may change errno.
        const std::string reason = std::strerror(errno);
        ::close(in);
        return fail(reason);
    }
    std::string error;
    char buffer[64 * 1024];
    while (error.empty()) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0) {
            // An interrupted read leaves the error empty, so the loop simply tries again.
            if (errno != EINTR) error = std::strerror(errno);
            continue;
        }
        // A write may take fewer bytes than offered: if 40000 of 65536 go out, the next turn
        // offers the remaining 25536 from offset 40000.
        for (ssize_t done = 0; done < got && error.empty();) {
            const ssize_t put = ::write(out, buffer + done, static_cast<std::size_t>(got - done));
            if (put >= 0)
                done += put;
            else if (errno != EINTR)
                error = std::strerror(errno);
        }
    }
    ::close(in);
    // Some write errors surface only at close, so its result counts too, though an earlier error
    // keeps its place as the reason.
    if (::close(out) != 0 && error.empty()) error = std::strerror(errno);
    return error.empty() ? true : fail(error);
}

bool Files::move(const std::string& from, const std::string& to) {
    std::error_code ec;
    fs::rename(from, to, ec);
    if (!ec) return true;
    // A rename cannot cross filesystems, hence the copy. The source is removed only after the copy
    // succeeds; since copy takes regular files only, a directory moves by rename or not at all.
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
    // The temporary file sits beside the target, so the rename stays within one filesystem and
    // replaces an existing file in a single step.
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

// The mask holds for the whole process and for what it creates from then on: a file asked for with
// 0666 gets 0600.
void Files::makeNewFilesPrivate() { ::umask(077); }

std::vector<std::string> Files::narrowToOwner(const std::string& path) {
    std::vector<std::string> narrowed;
    const auto narrow = [&](const std::string& p) {
        struct stat st {};
        // chmod follows links, so links are skipped to keep their targets, perhaps outside the
        // tree, unchanged.
        if (::lstat(p.c_str(), &st) != 0 || S_ISLNK(st.st_mode) || st.st_uid != ::geteuid()) return;
        if ((st.st_mode & 077) == 0) return;
        // Clears the group and other bits and keeps the owner's: 0755 becomes 0700 and 0644
        // becomes 0600. Only paths really changed are reported.
        if (::chmod(p.c_str(), st.st_mode & 07700) == 0) narrowed.push_back(p);
    };
    narrow(path);
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(path, ec))) return narrowed;
    for (auto it = fs::recursive_directory_iterator(path, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        narrow(it->path().string());
    return narrowed;
}

}  // namespace fnd
