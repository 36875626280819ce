/*
 * Reads a bank file as bytes and turns them into UTF-8 text. read() enforces the size limit and
 * then calls decode(), which picks the encoding. Control characters are still in the result, since
 * removeControlCharacters() is a separate call.
 */
#include "Classes/ledger/exchange/BankFileText.h"

#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include <fstream>

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool isUTF8(std::string_view bytes) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    // With no destination buffer ICU only measures, so valid text normally ends in a
    // buffer-overflow status; just the two codes tested below count as a refusal.
    u_strFromUTF8(nullptr, 0, &length, bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    return status != U_INVALID_CHAR_FOUND && status != U_ILLEGAL_ARGUMENT_ERROR;
}

std::string fromWindows1252(std::string_view bytes) {
    const icu::UnicodeString text(bytes.data(), static_cast<int32_t>(bytes.size()), "windows-1252");
    std::string out;
    return text.toUTF8String(out);
}

}  // namespace

BankFileText::Decoded BankFileText::decode(std::string_view bytes) {
    bytes = bytes.substr(0, kMaxFileSize);
    if (!isUTF8(bytes)) return {fromWindows1252(bytes), Encoding::Windows1252};
    if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
    return {std::string(bytes), Encoding::UTF8};
}

BankFileText::File BankFileText::read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes;
    char chunk[64 * 1024];
    // A file of exactly the limit takes one more read, which sets eof; a file that did not open
    // skips the loop without eof and fails below.
    while (in && bytes.size() <= kMaxFileSize) {
        in.read(chunk, sizeof chunk);
        bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
    }
    if (bytes.size() > kMaxFileSize) return {false, "The file is too large", {}};
    if (!in.eof() || in.bad()) return {false, "The file could not be read", {}};
    return {true, "", decode(bytes)};
}

bool BankFileText::removeControlCharacters(std::string& text) {
    return std::erase_if(text, [](char c) { return isControlCharacter(c); }) > 0;
}
