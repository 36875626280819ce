/*
 * Keeps small binary items in one JSON file, keyed by service and account, with the bytes written
 * as hexadecimal text. Each public operation locks the same mutex, works out the store's path and,
 * where it needs items, loads the whole file afresh, so nothing is cached between calls. Add,
 * update and remove share one routine that differs in its existence rules and then rewrites the
 * file.
 */
#include "Platform/services/Keychain.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <mutex>

#include "Platform/foundation/Files.h"

namespace svc {
namespace {

struct Store {
    std::mutex mutex;
    std::string path;
};

Store& store() {
    static Store s;
    return s;
}

// The caller holds the store's mutex, since `path` is read here without locking.
std::string pathLocked(Store& s) {
    if (s.path.empty()) {
        // Trailing slashes go first, so that "/a/Documents/" gives "/a/Documents.keychain" beside
        // the folder and not "/a/Documents/.keychain" inside it.
        std::string documents = fnd::Files::documentsDir();
        while (documents.size() > 1 && documents.back() == '/') documents.pop_back();
        return documents + ".keychain";
    }
    return s.path;
}

// The items as {"service": {"account": "<hexadecimal bytes>"}}.
fnd::Value load(const std::string& path) {
    auto text = fnd::Files::read(path);
    // With no text to read the store counts as empty, so the first add needs no set-up.
    if (!text) return fnd::Value(fnd::ValueDict{});
    auto value = fnd::Value::fromJson(*text);
    return value && value->isDict() ? *value : fnd::Value(fnd::ValueDict{});
}

bool saveOwnerOnly(const std::string& path, const fnd::Value& items) {
    const std::filesystem::path target(path);
    if (target.has_parent_path()) fnd::Files::createDirectory(target.parent_path().string());
    // The new text goes to a sibling file that is then renamed over the store, so a failed write
    // leaves the old items in place.
    const std::string temp = path + ".tmp";
    // The mode given to open applies only when the file is created; fchmod also narrows a
    // temporary file left over from before.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::fchmod(fd, 0600);
    const std::string text = items.toJson();
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n <= 0) break;
        written += static_cast<size_t>(n);
    }
    // A write that stopped early leaves `written` short, and fsync puts the bytes on disk before
    // the rename makes them the store.
    const bool ok = written == text.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

std::string toHex(const fnd::Data& data) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (auto byte : data) {
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}

// Reads what toHex writes: "4f" gives 4 * 16 + 15 = 79. A value that is no string, an odd length
// or an upper-case digit gives nullopt.
std::optional<fnd::Data> fromHex(const fnd::Value& stored) {
    const std::string* text = stored.string();
    if (!text || text->size() % 2 != 0) return std::nullopt;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    fnd::Data out;
    for (size_t i = 0; i < text->size(); i += 2) {
        const int hi = nibble((*text)[i]), lo = nibble((*text)[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    return out;
}

// A null `value` erases the item. The lock spans load, check and save, so two threads adding the
// same item cannot both succeed.
int write(const std::string& service, const std::string& account, const fnd::Data* value, bool mustExist,
          bool mustBeNew) {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    const std::string path = pathLocked(s);
    fnd::Value items = load(path);
    const bool exists = items[service].contains(account);
    if (mustBeNew && exists) return Keychain::DuplicateItem;
    if (mustExist && !exists) return Keychain::ItemNotFound;
    if (value) {
        items[service][account] = toHex(*value);
    } else if (auto* accounts = items[service].dict()) {
        accounts->erase(account);
    }
    return saveOwnerOnly(path, items) ? Keychain::Success : Keychain::IOError;
}

}  // namespace

std::optional<fnd::Data> Keychain::find(const std::string& service, const std::string& account) {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    const fnd::Value items = load(pathLocked(s));
    if (!items[service].contains(account)) return std::nullopt;
    // An item whose text cannot be decoded looks to the caller like an absent one.
    return fromHex(items[service][account]);
}

int Keychain::add(const std::string& service, const std::string& account, const fnd::Data& value) {
    return write(service, account, &value, false, true);
}

int Keychain::update(const std::string& service, const std::string& account, const fnd::Data& value) {
    return write(service, account, &value, true, false);
}

int Keychain::remove(const std::string& service, const std::string& account) {
    return write(service, account, nullptr, true, false);
}

// An empty path brings back the default beside the Documents folder.
void Keychain::setStoreFile(const std::string& path) {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    s.path = path;
}

std::string Keychain::storeFile() {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    return pathLocked(s);
}

}  // namespace svc
