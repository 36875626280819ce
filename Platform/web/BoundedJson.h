#pragma once
// A check on JSON from outside the process before it is decoded: a nesting depth and a number of
// values it must stay within, so that no request can exhaust the stack or the memory while it is
// decoded. One pass over the text, no allocation.
//
//   if (!web::BoundedJson::within(body, {.depth = 32, .values = 4096})) return refuse();
//   auto event = fnd::Value::fromJson(body);
#include <cstddef>
#include <string_view>

namespace web {

class BoundedJson {
public:
    struct Limits {
        std::size_t depth = 32;     // nested lists and dictionaries
        std::size_t values = 4096;  // every value, containers included
    };

    // Counts from the brackets and commas outside strings: an upper bound of the values that
    // decoding would make. It does not validate; text that is not JSON may pass.
    static bool within(std::string_view text, Limits limits);
};

}  // namespace web
