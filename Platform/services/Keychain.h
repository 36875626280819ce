#pragma once
// The device's keychain: generic-password items (service, account) → bytes, kept in one file
// outside the Documents folder, readable and writable by the owner only (mode 0600), so that it
// outlives a removal of the app's data.
#include <optional>
#include <string>

#include "Platform/foundation/Value.h"

namespace svc {

class Keychain {
public:
    enum Status : int { Success = 0, IOError = -36, DuplicateItem = -25299, ItemNotFound = -25300 };

    static std::optional<fnd::Data> find(const std::string& service, const std::string& account);
    // DuplicateItem when the item exists.
    static int add(const std::string& service, const std::string& account, const fnd::Data& value);
    static int update(const std::string& service, const std::string& account, const fnd::Data& value);
    static int remove(const std::string& service, const std::string& account);

    // The store: "<Documents folder>.keychain" beside the Documents folder unless set.
    static void setStoreFile(const std::string& path);
    static std::string storeFile();
};

}  // namespace svc
