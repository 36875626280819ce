#pragma once
// Base64 text of bytes, in the standard alphabet ("+", "/") or the URL-safe one ("-", "_"),
// always with "=" padding.
#include <optional>
#include <string>
#include <string_view>

#include "Platform/foundation/Value.h"

namespace fnd {

class Base64 {
public:
    enum class Alphabet { Standard, UrlSafe };

    static std::string encode(const Data& bytes, Alphabet alphabet = Alphabet::Standard);
    static std::string encode(std::string_view bytes, Alphabet alphabet = Alphabet::Standard);
    // Strict: the text must use the given alphabet, with padding to a multiple of four characters.
    // Anything else (foreign characters, whitespace, wrong padding) answers nullopt.
    static std::optional<Data> decode(std::string_view text, Alphabet alphabet = Alphabet::Standard);
};

}  // namespace fnd
