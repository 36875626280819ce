/*
 * Finds or creates the identifier of this device and makes random and time-ordered UUID texts. The
 * identifier is sought in the keychain, then in the user defaults, and is made at random only when
 * neither has one. It is then saved to each store that lacks a value, so either store can restore
 * the other. The setValue overloads differ in their arguments: three go to the keychain, two to
 * the user defaults.
 */
#include "Classes/ledger/core/DeviceUID.h"

#include <openssl/rand.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <random>

#include "Platform/foundation/UserDefaults.h"
#include "Platform/services/Keychain.h"

std::string DeviceUID::uid() { return DeviceUID(kKey).identifier(); }

DeviceUID::DeviceUID(std::string key) : uidKey_(std::move(key)) {}

std::string DeviceUID::identifier() {
    if (uid_.empty()) uid_ = valueForKeychainKey(uidKey_, uidKey_).value_or("");
    if (uid_.empty()) uid_ = valueForUserDefaultsKey(uidKey_).value_or("");
    if (uid_.empty()) uid_ = randomUUID();
    save();
    return uid_;
}

// A value already stored is not replaced. When the two stores hold different identifiers, the
// keychain's is used and the user defaults keep theirs.
void DeviceUID::save() {
    if (!valueForUserDefaultsKey(uidKey_)) setValue(uid_, uidKey_);
    if (!valueForKeychainKey(uidKey_, uidKey_)) setValue(uid_, uidKey_, uidKey_);
}

// Both the keychain write and the lookup take account and service from here, so they address the
// same item.
fnd::Value DeviceUID::keychainItemForKey(const std::string& key, const std::string& service) {
    fnd::ValueDict query;
    query["class"] = "genericPassword";
    query["account"] = key;
    query["service"] = service;
    query["accessible"] = "always";
    return fnd::Value(std::move(query));
}

int DeviceUID::setValue(const std::string& value, const std::string& keychainKey, const std::string& service) {
    const fnd::Value item = keychainItemForKey(keychainKey, service);
    return svc::Keychain::add(item["service"].asString(), item["account"].asString(),
                              fnd::Data(value.begin(), value.end()));
}

std::optional<std::string> DeviceUID::valueForKeychainKey(const std::string& key, const std::string& service) {
    const fnd::Value item = keychainItemForKey(key, service);
    auto data = svc::Keychain::find(item["service"].asString(), item["account"].asString());
    if (!data) return std::nullopt;
    return std::string(data->begin(), data->end());
}

bool DeviceUID::setValue(const std::string& value, const std::string& userDefaultsKey) {
    return fnd::UserDefaults::setValue(userDefaultsKey, value);
}

std::optional<std::string> DeviceUID::valueForUserDefaultsKey(const std::string& key) {
    const fnd::Value value = fnd::UserDefaults::valueForKey(key);
    if (!value.isString()) return std::nullopt;
    return value.asString();
}

namespace {

// RAND_bytes answers 1 on success. Otherwise each byte is the low 8 bits of one random_device
// value.
void fillRandomly(unsigned char (&b)[16]) {
    if (RAND_bytes(b, sizeof b) == 1) return;
    std::random_device device;
    for (auto& byte : b) byte = static_cast<unsigned char>(device());
}

std::string uuidText(unsigned char (&b)[16], unsigned version) {
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | (version << 4));
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (int i = 0; i < 16; ++i) {
        // Hyphens after 4, 6, 8 and 10 bytes give groups of 8, 4, 4, 4 and 12 digits, with the
        // hyphens the 36 characters reserved.
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += kHex[b[i] >> 4];
        text += kHex[b[i] & 0x0F];
    }
    return text;
}

}  // namespace

std::string DeviceUID::randomUUID() {
    unsigned char b[16];
    fillRandomly(b);
    return uuidText(b, 4);
}

std::string DeviceUID::orderedUUID() {
    // The highest millisecond stamp used in this process, shared by all threads.
    static std::atomic<std::uint64_t> last{0};
    const auto now = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
    std::uint64_t stamp = last.load();
    // Raises last to now unless it is already as high. A failed exchange loads the current value
    // into stamp, so the loop ends when another thread has stored a later time.
    while (stamp < now && !last.compare_exchange_weak(stamp, now)) {
    }
    // A successful exchange leaves the old value in stamp, hence the maximum. Last 1000 and now
    // 1005 give 1005; last 1005 and now 990, after the clock went back, also give 1005, so stamps
    // do not fall within a process.
    stamp = std::max(stamp, now);
    unsigned char b[16];
    fillRandomly(b);
    // Stores the low 48 bits with the highest byte first, so that texts with different stamps sort
    // by time. It must follow fillRandomly, which fills all 16 bytes; uuidText changes only bytes
    // 6 and 8 and leaves the stamp whole. Texts with the same stamp have no set order.
    for (int i = 0; i < 6; ++i) b[i] = static_cast<unsigned char>(stamp >> (8 * (5 - i)));
    return uuidText(b, 7);
}
