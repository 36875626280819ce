/*
 * Checks a request body in stages and then reads single fields from it. parseObject measures the
 * raw text with depth, parses it and checks the type, stopping at the first stage that fails. text
 * and integer work on the resulting value and answer nullopt without a reason.
 */
#include "server/JsonBody.h"

#include <cmath>

namespace relay {

int JsonBody::depth(std::string_view text) {
    int current = 0;
    int deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        if (inString) {
            // The character after a backslash is skipped whatever it is, so an escaped quote does
            // not end the string and a bracket behind it stays uncounted.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // Incremented before the comparison, so "[{}]" gives 2 and a text without brackets 0.
            deepest = std::max(deepest, ++current);
        } else if (c == ']' || c == '}') {
            --current;
        }
    }
    return deepest;
}

std::optional<fnd::Value> JsonBody::parseObject(std::string_view text, std::string* reason) {
    auto fail = [&](const char* why) -> std::optional<fnd::Value> {
        if (reason) *reason = why;
        return std::nullopt;
    };
    // The depth is checked before parsing, so a hostile nesting never reaches the recursive reader.
    if (depth(text) > kMaxDepth) return fail("JSON nests too deeply");
    auto value = fnd::Value::fromJson(std::string(text));
    if (!value) return fail("Malformed JSON");
    if (!value->isDict()) return fail("The body must be a JSON object");
    return value;
}

std::optional<std::string> JsonBody::text(const fnd::Value& body, const std::string& key, std::size_t maxBytes) {
    const std::string* value = body[key].string();
    if (!value || value->size() > maxBytes || value->find('\0') != std::string::npos) return std::nullopt;
    return *value;
}

std::optional<std::int64_t> JsonBody::integer(const fnd::Value& body, const std::string& key) {
    const fnd::Value& value = body[key];
    if (value.isInt()) return value.asInt();
    if (value.isReal()) {
        const double real = value.asReal();
        // Below 9.0e15 a double holds whole numbers exactly and the cast cannot overflow: 3.0
        // gives 3, while 3.5 gives nullopt.
        if (std::isfinite(real) && std::trunc(real) == real && std::fabs(real) < 9.0e15)
            return static_cast<std::int64_t>(real);
    }
    return std::nullopt;
}

}  // namespace relay
