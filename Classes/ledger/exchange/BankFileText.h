#pragma once
// The text of a bank statement file. Banks write UTF-8 or Windows-1252 whatever their header says
// (CHARSET:1252 stands in UTF-8 files too), so the bytes decide: valid UTF-8 is read as UTF-8,
// anything else as Windows-1252, through ICU's converters.
#include <cstddef>
#include <string>
#include <string_view>

class BankFileText {
public:
    static constexpr std::size_t kMaxFileSize = 16 * 1024 * 1024;

    enum class Encoding { UTF8, Windows1252 };

    struct Decoded {
        std::string text;  // UTF-8, without a byte-order mark
        Encoding encoding = Encoding::UTF8;
    };

    struct File {
        bool ok = false;
        std::string error;  // in English, shown through L(): why the file cannot be read
        Decoded decoded;
    };

    // The bytes as UTF-8 text. At most kMaxFileSize bytes.
    static Decoded decode(std::string_view bytes);
    // A file's text; fails with "The file could not be read" or, above kMaxFileSize bytes, "The
    // file is too large".
    static File read(const std::string& path);

    // What a text taken from a bank file loses before the app shows or keeps it: NUL and the other
    // C0 control characters but tab and line feed. UTF-8 stays whole: no byte of a multi-byte
    // character is below 0x80.
    static bool isControlCharacter(char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n'; }
    // Removes them from a text as it is taken out of the file, in place; whether any went.
    static bool removeControlCharacters(std::string& text);
};
