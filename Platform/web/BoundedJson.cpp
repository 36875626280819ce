/*
 * Scans the text once, tracking only whether it is inside a string, and stops with false as soon
 * as the depth or the count of values passes its limit.
 */
#include "Platform/web/BoundedJson.h"

namespace web {

bool BoundedJson::within(std::string_view text, Limits limits) {
    std::size_t depth = 0;
    // The outermost value. Each comma adds one more, so [1,2] counts 1 + 2 + 1 = 4 for its three
    // values.
    std::size_t values = 1;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skips the escaped character, so that an escaped quote does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
            case '"':
                inString = true;
                break;
            case '[':
            case '{':
                values += 2;  // the container and its first element
                if (++depth > limits.depth) return false;
                break;
            case ']':
            case '}':
                if (depth > 0) --depth;
                break;
            case ',':
                ++values;
                break;
            default:
                break;
        }
        if (values > limits.values) return false;
    }
    return true;
}

}  // namespace web
