/*
 * Puts a backslash before each backslash, % and _, so 50%_a becomes 50\%\_a.
 */
#include "Platform/foundation/SqlLike.h"

std::string fnd::likeEscaped(std::string_view text) {
    std::string pattern;
    for (char c : text) {
        if (c == '\\' || c == '%' || c == '_') pattern += '\\';
        pattern += c;
    }
    return pattern;
}
