#pragma once
// Character counts of UTF-8 text, for captions cut to a length.
#include <string>
#include <string_view>

namespace fnd {

// The first `n` characters (code points) of a UTF-8 text; the whole text when it is not longer.
std::string firstCharacters(std::string_view text, std::size_t n);

}  // namespace fnd
