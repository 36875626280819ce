/*
 * Scrambles and unscrambles backup containers with AES-128, either whole in memory or as a stream
 * of pieces written to a file, and computes the MD5 digests that serve as keys. For files, a
 * Pieces source hands bytes to cipherStream, while cipherInto owns the output file and removes it
 * after a failure. Both routes take their cipher from cipherContext and need a key of exactly 16
 * bytes. mangleFile adds a temporary file, so that a failed run leaves an earlier container as it
 * was.
 */
#include "Classes/ledger/core/MangleDemangle.h"

#include <openssl/evp.h>
#include <openssl/md5.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/foundation/Config.h"
#include "Platform/foundation/Log.h"

namespace {

// The status codes the log lines report, as the scrambled files' older tools reported them.
constexpr int kParamError = -4300;
constexpr int kAlignmentError = -4303;
constexpr int kDecodeError = -4304;

// Every installation must read the containers of every other one: this default stays unchanged.
constexpr const char* kDefaultPassPhrase =
    "Brivane backup containers are scrambled with this phrase; keep it unchanged!!";

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

// AES-128 in CBC mode with an all-zero initialisation vector; nothing (logged) when it cannot be set up.
CipherContext cipherContext(const fnd::Data& key, bool encrypt, int padding) {
    // Both directions start from this same vector, so none is stored in the container; changing it
    // would garble the first block of existing ones.
    const unsigned char zeroIv[16] = {};
    CipherContext ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, key.data(), zeroIv, encrypt ? 1 : 0) != 1) {
        fnd::logf("Problem creating the context, ccStatus == %d.", kParamError);
        return nullptr;
    }
    // Without padding, the final step fails unless the input is a multiple of 16 bytes long.
    EVP_CIPHER_CTX_set_padding(ctx.get(), (padding & MangleDemangle::kPKCS7Padding) ? 1 : 0);
    return ctx;
}

struct FileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileClose>;

// How a run of the cipher ended: done, or not, and then with the system's error of a write that
// failed (0 when none did).
struct CipherRun {
    bool done = false;
    int writeError = 0;
};

// Runs every piece of `in` through the cipher into `out`, then its end.
CipherRun cipherStream(EVP_CIPHER_CTX* ctx, const MangleDemangle::Pieces& in, std::FILE* out) {
    // The output has one block more than the input, since an update can also release bytes the
    // cipher held back from the piece before.
    std::vector<unsigned char> piece(65536), ciphered(piece.size() + 16);
    const auto write = [&](int produced) {
        const bool written = std::fwrite(ciphered.data(), 1, static_cast<std::size_t>(produced), out) ==
                             static_cast<std::size_t>(produced);
        return written ? CipherRun{true} : CipherRun{false, errno};
    };
    std::size_t total = 0;
    for (;;) {
        // No value means the source failed, 0 means it is used up; only the second goes on to the
        // final block.
        const std::optional<std::size_t> n = in(piece.data(), piece.size());
        if (!n) return {};
        if (*n == 0) break;
        total += *n;
        int produced = 0;
        if (EVP_CipherUpdate(ctx, ciphered.data(), &produced, piece.data(), static_cast<int>(*n)) != 1) {
            fnd::logf("Problem with CCCUpdate, ccStatus == %d.", kParamError);
            return {};
        }
        if (const CipherRun run = write(produced); !run.done) return run;
    }
    if (total == 0) {
        fnd::Log::write("Empty text passed in.");
        return {};
    }
    int finished = 0;
    if (EVP_CipherFinal_ex(ctx, ciphered.data(), &finished) != 1) {
        // When unscrambling, a length of 20 bytes reports the alignment code, while 32 bytes whose
        // padding does not fit report the decode code.
        fnd::logf("Problem with encipherment ccStatus == %d", total % 16 == 0 ? kDecodeError : kAlignmentError);
        return {};
    }
    // The final step may produce 0 bytes, as when the unscrambled text fills whole blocks; writing
    // none counts as done.
    return write(finished);
}

// Scrambles or unscrambles `from` into the file `to`, piece by piece; nothing is left at `to` when
// it fails.
CipherRun cipherInto(const MangleDemangle::Pieces& from, const std::string& to, const fnd::Data& key, bool encrypt) {
    // Checked before the output is opened, so a key of the wrong size leaves a file already at
    // `to` untouched.
    if (key.size() != 16) {
        fnd::Log::write("Disjoint choices for key size.");
        return {};
    }
    const CipherContext ctx = cipherContext(key, encrypt, MangleDemangle::kPKCS7Padding);
    if (!ctx) return {};
    CipherRun run;
    {
        // Opening empties a file that is already there. The inner block ends with the file closed,
        // and only then is a failed output removed. The handle is released into fclose by hand
        // because buffered bytes may fail to be written there, which the deleter would not report.
        File out(std::fopen(to.c_str(), "wb"));
        if (!out) return {false, errno};
        run = cipherStream(ctx.get(), from, out.get());
        // The last bytes reach the file.
        if (std::fclose(out.release()) != 0 && run.done) run = {false, errno};
    }
    if (!run.done) std::remove(to.c_str());
    return run;
}

bool cipherFile(const std::string& from, const std::string& to, const fnd::Data& key, bool encrypt) {
    return cipherInto(MangleDemangle::piecesOfFile(from), to, key, encrypt).done;
}

fnd::Data md5(const unsigned char* bytes, size_t size) {
    fnd::Data digest(EVP_MAX_MD_SIZE);
    unsigned int length = 0;
    // A failed digest comes back empty, and the key size checks then refuse it as a key.
    if (EVP_Digest(bytes, size, digest.data(), &length, EVP_md5(), nullptr) != 1) length = 0;
    digest.resize(length);
    return digest;
}

}  // namespace

fnd::Data MangleDemangle::md5HashForString(const std::string& text) {
    return md5(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

fnd::Data MangleDemangle::md5HashForData(const fnd::Data& data) { return md5(data.data(), data.size()); }

std::string MangleDemangle::md5AsHexString(const std::string& text) {
    std::string hex;
    // Two upper-case digits for each byte, so 16 bytes give 32 characters.
    for (auto byte : md5HashForString(text)) hex += fnd::format("%02X", static_cast<unsigned>(byte));
    return hex;
}

std::optional<fnd::Data> MangleDemangle::mangle(const fnd::Data& data, const fnd::Data& key, int& padding) {
    return doMangleDemangle(&data, &key, kScramble, padding);
}

std::optional<fnd::Data> MangleDemangle::demangle(const fnd::Data& data, const fnd::Data& key, int& padding) {
    return doMangleDemangle(&data, &key, kUnscramble, padding);
}

// Does in memory what cipherStream does for files, but with the padding the caller chooses.
// `padding` is read and never changed, and any failure is logged and returns nothing, never
// partial output.
std::optional<fnd::Data> MangleDemangle::doMangleDemangle(const fnd::Data* data, const fnd::Data* key, int context,
                                                          int& padding) {
    if (!data) {
        fnd::Log::write("Text object cannot be nil.");
        return std::nullopt;
    }
    if (!key) {
        fnd::Log::write("Salt object cannot be nil.");
        return std::nullopt;
    }
    if (key->size() != 16) {
        fnd::Log::write("Disjoint choices for key size.");
        return std::nullopt;
    }
    if (data->empty()) {
        fnd::Log::write("Empty text passed in.");
        return std::nullopt;
    }
    const CipherContext ctx = cipherContext(*key, context == kScramble, padding);
    if (!ctx) return std::nullopt;

    // OpenSSL takes and returns lengths as int; the margin of 32 keeps the length with its extra
    // block within that range.
    if (data->size() > static_cast<size_t>(std::numeric_limits<int>::max() - 32)) {
        fnd::logf("Problem with CCCUpdate, ccStatus == %d.", kParamError);
        return std::nullopt;
    }
    fnd::Data out(data->size() + 16);
    int updated = 0;
    if (EVP_CipherUpdate(ctx.get(), out.data(), &updated, data->data(), static_cast<int>(data->size())) != 1) {
        fnd::logf("Problem with CCCUpdate, ccStatus == %d.", kParamError);
        return std::nullopt;
    }
    int finished = 0;
    // The final block goes right behind the bytes already produced, and the buffer is then cut to
    // the sum of both. Scrambling 16 bytes with padding gives 32.
    if (EVP_CipherFinal_ex(ctx.get(), out.data() + updated, &finished) != 1) {
        const bool aligned = data->size() % 16 == 0;
        fnd::logf("Problem with encipherment ccStatus == %d", aligned ? kDecodeError : kAlignmentError);
        return std::nullopt;
    }
    out.resize(static_cast<size_t>(updated + finished));
    return out;
}

MangleDemangle::Pieces MangleDemangle::piecesOf(const fnd::Data& bytes) {
    // The bytes are captured by reference and must outlive the returned source. The position lives
    // in the function object, so a source serves one pass, and reading on at the end returns 0.
    return [&bytes, at = std::size_t{0}](unsigned char* into, std::size_t room) mutable {
        const std::size_t n = std::min(room, bytes.size() - at);
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), n, into);
        at += n;
        return std::optional<std::size_t>(n);
    };
}

MangleDemangle::Pieces MangleDemangle::piecesOfFile(const std::string& path) {
    // The deleter tests for null because a shared_ptr with its own deleter calls it even for a
    // file that did not open. Copies of the source share this handle and so its reading position.
    const std::shared_ptr<std::FILE> file(std::fopen(path.c_str(), "rb"), [](std::FILE* f) {
        if (f) std::fclose(f);
    });
    return [file](unsigned char* into, std::size_t room) -> std::optional<std::size_t> {
        const std::size_t n = file ? std::fread(into, 1, room, file.get()) : 0;
        // A file that did not open is a failure, not an empty input. A read error after some bytes
        // hands those over first and is reported by the next call.
        if (!file || (n == 0 && std::ferror(file.get()))) return std::nullopt;
        return n;
    };
}

bool MangleDemangle::demangleInto(const Pieces& from, const std::string& to, const fnd::Data& key, int* writeError) {
    const CipherRun run = cipherInto(from, to, key, false);
    if (writeError) *writeError = run.writeError;
    return run.done;
}

bool MangleDemangle::mangleFile(const std::string& from, const std::string& to, const fnd::Data& key) {
    // Written beside the target and renamed when complete, so `to` never holds a half-written
    // container; if the rename fails, the part is removed.
    const std::string part = to + ".part";
    if (!cipherFile(from, part, key, true)) return false;
    if (std::rename(part.c_str(), to.c_str()) == 0) return true;
    std::remove(part.c_str());
    return false;
}

// A configured phrase takes the place of the default and changes the key, so a container opens
// only under the phrase it was made with.
std::string MangleDemangle::backupPassPhrase() { return fnd::Config::get("BACKUP_PASSPHRASE", kDefaultPassPhrase); }

// MD5 turns a phrase of any length into the 16 bytes that the cipher needs.
fnd::Data MangleDemangle::backupKey() { return md5HashForString(backupPassPhrase()); }
