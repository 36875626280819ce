/*
 * Derives salted password hashes and compares passwords with them. make and matches both go
 * through the slow derive, which must get the same salt and rounds to give the same bytes;
 * fingerprint takes a single SHA-256 pass instead. Failures of the crypto library are thrown as
 * runtime_error, not reported as a mismatch.
 */
#include "server/PasswordHash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>
#include <stdexcept>

namespace relay {
namespace {

constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;

std::string derive(std::string_view password, const std::string& salt, int rounds) {
    std::string out(kHashBytes, '\0');
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()), rounds,
                          EVP_sha256(), kHashBytes, reinterpret_cast<unsigned char*>(out.data())) != 1)
        throw std::runtime_error("password hashing failed");
    return out;
}

// Looked up once: looking the digest up by name on every use costs more than the digest itself.
const EVP_MD* sha256() {
    // Initialisation of a local static is thread-safe, so several threads may make the first call
    // at once.
    static const std::unique_ptr<EVP_MD, decltype(&EVP_MD_free)> digest(EVP_MD_fetch(nullptr, "SHA256", nullptr),
                                                                        &EVP_MD_free);
    return digest.get();
}

}  // namespace

PasswordHash PasswordHash::make(std::string_view password) {
    PasswordHash result;
    result.salt.assign(kSaltBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(result.salt.data()), kSaltBytes) != 1)
        throw std::runtime_error("no random bytes for a salt");
    // The rounds used stay in the result, so matches repeats the derivation with the hash's own
    // count.
    result.hash = derive(password, result.salt, result.rounds);
    return result;
}

bool PasswordHash::matches(std::string_view password) const {
    // The size must be checked first: the comparison below reads hash.size() bytes from a
    // candidate of kHashBytes.
    if (rounds <= 0 || hash.size() != kHashBytes) return false;
    const std::string candidate = derive(password, salt, rounds);
    return CRYPTO_memcmp(candidate.data(), hash.data(), hash.size()) == 0;
}

std::string PasswordHash::fingerprint(std::string_view password) const {
    std::string input = salt;
    input.append(password);
    // Sized for the largest digest, then cut to the length written, 32 bytes for SHA-256.
    std::string out(EVP_MAX_MD_SIZE, '\0');
    unsigned int length = 0;
    if (EVP_Digest(input.data(), input.size(), reinterpret_cast<unsigned char*>(out.data()), &length, sha256(),
                   nullptr) != 1)
        throw std::runtime_error("password fingerprint failed");
    out.resize(length);
    return out;
}

}  // namespace relay
