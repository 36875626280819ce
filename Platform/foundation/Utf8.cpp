#include "Platform/foundation/Utf8.h"

namespace fnd {

std::string firstCharacters(std::string_view text, std::size_t n) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (characters++ == n) return std::string(text.substr(0, i));
    }
    return std::string(text);
}

}  // namespace fnd
