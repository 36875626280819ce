/*
 * Turns bytes into Base64 text three at a time and back four characters at a time, with both
 * encode overloads sharing one template. Decoding looks characters up in a reverse table per
 * alphabet, built at the first non-empty decode and kept. decode is decodeInto with a fresh
 * buffer, whose contents count only when the result is true.
 */
#include "Platform/foundation/Base64.h"

#include <array>

namespace fnd {
namespace {

const char kStandard[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const char kUrlSafe[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

const char* alphabetChars(Base64::Alphabet alphabet) {
    return alphabet == Base64::Alphabet::UrlSafe ? kUrlSafe : kStandard;
}

// Value of each character, -1 for characters outside the alphabet.
std::array<int, 256> reverseTable(Base64::Alphabet alphabet) {
    std::array<int, 256> values;
    values.fill(-1);
    const char* chars = alphabetChars(alphabet);
    for (int i = 0; i < 64; ++i) values[static_cast<unsigned char>(chars[i])] = i;
    return values;
}

template <typename Bytes>
std::string encodeBytes(const Bytes& data, Base64::Alphabet alphabet) {
    const char* chars = alphabetChars(alphabet);
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    // char may be signed, so a byte such as 0xFF goes through unsigned char first to keep its sign
    // bits out of n.
    auto byte = [&](size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(data[i])); };
    size_t i = 0;
    for (; i + 2 < data.size(); i += 3) {
        unsigned n = (byte(i) << 16) | (byte(i + 1) << 8) | byte(i + 2);
        out += chars[(n >> 18) & 63];
        out += chars[(n >> 12) & 63];
        out += chars[(n >> 6) & 63];
        out += chars[n & 63];
    }
    // One or two bytes are left. The single byte 0x4D gives n = 0x4D0000, indexes 19 and 16, and
    // so "TQ==".
    if (i < data.size()) {
        bool two = i + 1 < data.size();
        unsigned n = byte(i) << 16;
        if (two) n |= byte(i + 1) << 8;
        out += chars[(n >> 18) & 63];
        out += chars[(n >> 12) & 63];
        out += two ? chars[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

}  // namespace

std::string Base64::encode(const Data& bytes, Alphabet alphabet) { return encodeBytes(bytes, alphabet); }

std::string Base64::encode(std::string_view bytes, Alphabet alphabet) { return encodeBytes(bytes, alphabet); }

std::optional<Data> Base64::decode(std::string_view text, Alphabet alphabet) {
    Data out;
    if (!decodeInto(text, alphabet, out)) return std::nullopt;
    return out;
}

bool Base64::decodeInto(std::string_view text, Alphabet alphabet, Data& out) {
    out.clear();
    if (text.size() % 4 != 0) return false;
    if (text.empty()) return true;
    static const auto standard = reverseTable(Alphabet::Standard);
    static const auto urlSafe = reverseTable(Alphabet::UrlSafe);
    const auto& values = alphabet == Alphabet::UrlSafe ? urlSafe : standard;
    auto value = [&](std::size_t i) { return values[static_cast<unsigned char>(text[i])]; };

    out.resize(text.size() / 4 * 3);
    std::uint8_t* to = out.data();
    auto put = [&](unsigned n) {
        *to++ = static_cast<std::uint8_t>(n >> 16);
        *to++ = static_cast<std::uint8_t>(n >> 8);
        *to++ = static_cast<std::uint8_t>(n);
    };
    const std::size_t last = text.size() - 4;
    for (std::size_t i = 0; i < last; i += 4) {
        const int a = value(i), b = value(i + 1), c = value(i + 2), d = value(i + 3);
        // A single -1 makes the OR negative, so one test covers four characters; '=' is also -1
        // here, which keeps padding out of the earlier groups.
        if ((a | b | c | d) < 0) return false;
        put(static_cast<unsigned>(a << 18 | b << 12 | c << 6 | d));
    }
    // Only the last four characters may end in padding.
    const std::size_t padding = text[last + 3] != '=' ? 0 : text[last + 2] == '=' ? 2 : 1;
    unsigned n = 0;
    for (std::size_t j = 0; j < 4; ++j) {
        // Padding counts as zero bits and its bytes are cut off below: "TQ==" gives 0x4D0000,
        // three bytes written, two removed. In "T===" padding is 2, so the second character is
        // looked up, found to be -1 and refused.
        const int v = j >= 4 - padding ? 0 : value(last + j);
        if (v < 0) return false;
        n = (n << 6) | static_cast<unsigned>(v);
    }
    put(n);
    out.resize(out.size() - padding);
    return true;
}

}  // namespace fnd
