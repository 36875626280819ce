#pragma once
// Request bodies as JSON objects, read within bounds, and their fields checked one by one.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/foundation/Value.h"

namespace relay {

class JsonBody {
public:
    static constexpr int kMaxDepth = 8;

    // The body as a dictionary. nullopt, with the reason, for text that is not JSON, nests arrays
    // and objects deeper than kMaxDepth, or is not an object.
    static std::optional<fnd::Value> parseObject(std::string_view text, std::string* reason);
    // How deep arrays and objects nest in the text (brackets inside strings do not count).
    static int depth(std::string_view text);

    // A text field of at most maxBytes bytes, holding no NUL; nullopt when absent or otherwise.
    static std::optional<std::string> text(const fnd::Value& body, const std::string& key, std::size_t maxBytes);
    // A whole-number field (a JSON integer, or a real with no fraction); nullopt otherwise.
    static std::optional<std::int64_t> integer(const fnd::Value& body, const std::string& key);
};

}  // namespace relay
