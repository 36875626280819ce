#pragma once
// Character counts of UTF-8 text, for captions cut to a length: every cut of a person's text goes
// through these, so none splits a character.
#include <string>
#include <string_view>

namespace fnd {

// The first `n` characters (code points) of a UTF-8 text; the whole text when it is not longer.
std::string firstCharacters(std::string_view text, std::size_t n);
// The number of characters (code points) of a UTF-8 text.
std::size_t characterCount(std::string_view text);
// The byte length of the last character of a UTF-8 text (0 when empty).
std::size_t lastCharacterLength(std::string_view text);

}  // namespace fnd
