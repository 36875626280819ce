#pragma once
// Where text enters the app (the page, a restored ledger), a NUL character is removed at the door:
// SQLite's C strings and the family's other devices would cut or refuse a text holding one.
#include <string>
#include <string_view>

namespace fnd {

// The text without its NUL characters.
std::string textWithoutNul(std::string_view text);

}  // namespace fnd
