#pragma once
// LIKE patterns that match a text literally, for `column LIKE ? ESCAPE '\'` with the pattern bound.
#include <string>
#include <string_view>

namespace fnd {

// The text with backslash, "%" and "_" escaped by a backslash: likeEscaped(word) + "%" finds what
// begins with the word, "%" + likeEscaped(word) + "%" what contains it.
std::string likeEscaped(std::string_view text);

}  // namespace fnd
