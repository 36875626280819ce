#pragma once
// The backup cipher: AES-128 in CBC mode with an all-zero initialisation vector, PKCS#7
// completion when the option word holds 1, and MD5 helpers. Every failure is logged and answered
// with nullopt; nothing here ends the process.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "Platform/foundation/Value.h"

class MangleDemangle {
public:
    static constexpr int kPKCS7Padding = 1;
    static constexpr int kScramble = 0;
    static constexpr int kUnscramble = 1;

    static fnd::Data md5HashForString(const std::string& text);
    static fnd::Data md5HashForData(const fnd::Data& data);
    // 32 upper-case hexadecimal digits of the MD5 digest of the text.
    static std::string md5AsHexString(const std::string& text);

    static std::optional<fnd::Data> mangle(const fnd::Data& data, const fnd::Data& key, int& padding);
    static std::optional<fnd::Data> demangle(const fnd::Data& data, const fnd::Data& key, int& padding);
    // context 0 scrambles, 1 unscrambles; a null text or key answers nullopt.
    static std::optional<fnd::Data> doMangleDemangle(const fnd::Data* data, const fnd::Data* key, int context,
                                                     int& padding);
    // A text read piece by piece: each call puts up to `room` bytes at `into` and answers how many, 0
    // once all are given, nullopt when it cannot be read.
    using Pieces = std::function<std::optional<std::size_t>(unsigned char* into, std::size_t room)>;
    // The pieces of bytes in memory, which must outlive them, and of a file (none that can be read
    // when it cannot be opened).
    static Pieces piecesOf(const fnd::Data& bytes);
    static Pieces piecesOfFile(const std::string& path);
    // Unscrambles `from` into the file `to` the same way. When writing `to` failed, `writeError`
    // (where given) holds the system's error, else 0.
    static bool demangleInto(const Pieces& from, const std::string& to, const fnd::Data& key,
                             int* writeError = nullptr);
    // Scrambles the file `from` (PKCS#7 completion) into the file `to` the same way; `to` is replaced
    // only by a whole result.
    static bool mangleFile(const std::string& from, const std::string& to, const fnd::Data& key);

    // The pass phrase of backup containers (setting BACKUP_PASSPHRASE) and its MD5 key.
    static std::string backupPassPhrase();
    static fnd::Data backupKey();
};
