#include "Platform/foundation/Utf8.h"

namespace fnd {

namespace {
bool continuesCharacter(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
}  // namespace

std::string firstCharacters(std::string_view text, std::size_t n) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (continuesCharacter(text[i])) continue;
        if (characters++ == n) return std::string(text.substr(0, i));
    }
    return std::string(text);
}

std::size_t characterCount(std::string_view text) {
    std::size_t characters = 0;
    for (char c : text)
        if (!continuesCharacter(c)) ++characters;
    return characters;
}

std::size_t lastCharacterLength(std::string_view text) {
    if (text.empty()) return 0;
    std::size_t n = 1;
    while (n < text.size() && continuesCharacter(text[text.size() - n])) ++n;
    return n;
}

}  // namespace fnd
