/*
 * Builds the hexadecimal MD5 digest for a group and checks a received one by computing it afresh
 * and comparing. Without an explicit key, the key is looked up in the settings on every call.
 */
#include "wire/GroupDigest.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cctype>
#include <stdexcept>

#include "Platform/foundation/Config.h"

namespace wire {

std::string GroupDigest::key() { return fnd::Config::get(kSetting, kDefaultKey); }

std::string GroupDigest::compute(std::string_view groupName, std::string_view password, std::string_view deviceId,
                                 std::string_view key) {
    std::string text;
    text.append(groupName).append(password).append(deviceId).append(key);
    // EVP_MAX_MD_SIZE has room for any digest; length receives the 16 bytes MD5 fills.
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), md, &length, EVP_md5(), nullptr) != 1)
        throw std::runtime_error("MD5 digest failed");
    static const char* kHex = "0123456789ABCDEF";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: 0x3A becomes "3A".
        hex += kHex[md[i] >> 4];
        hex += kHex[md[i] & 15];
    }
    return hex;
}

std::string GroupDigest::compute(std::string_view groupName, std::string_view password, std::string_view deviceId) {
    return compute(groupName, password, deviceId, key());
}

bool GroupDigest::matches(std::string_view digest, std::string_view groupName, std::string_view password,
                          std::string_view deviceId) {
    const std::string expected = compute(groupName, password, deviceId);
    // Must precede the comparison, which reads expected.size() bytes from both buffers.
    if (digest.size() != expected.size()) return false;
    std::string given(digest);
    // The unsigned cast keeps toupper defined for bytes above 127.
    for (char& c : given) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Takes equally long wherever the digests differ.
    return CRYPTO_memcmp(given.data(), expected.data(), expected.size()) == 0;
}

}  // namespace wire
