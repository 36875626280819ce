/*
 * Copies the text byte by byte without zeros: a, NUL, b becomes ab.
 */
#include "Platform/foundation/TextWithoutNul.h"

namespace fnd {

std::string textWithoutNul(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != '\0') out += c;
    return out;
}

}  // namespace fnd
