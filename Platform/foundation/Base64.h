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
    // The same into `out` (its old contents replaced), whose room is kept from call to call; false
    // where decode answers nullopt.
    static bool decodeInto(std::string_view text, Alphabet alphabet, Data& out);
};

}  // namespace fnd
