/*
 * Runs BoundedJson::within over a table of texts with small limits, depth 4 and 10 values, and
 * compares each verdict. It judges limits rather than syntax, so text that is no JSON passes, and
 * brackets inside a string do not count.
 */
#include <gtest/gtest.h>

#include <string>

#include "Platform/web/BoundedJson.h"

using web::BoundedJson;

namespace {

std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// The first 0 is written outside the loop, so listOf(3) gives [0,0,0] and a count of 0 still gives
// [0].
std::string listOf(std::size_t count) {
    std::string text = "[0";
    for (std::size_t i = 1; i < count; ++i) text += ",0";
    return text + "]";
}

}  // namespace

TEST(BoundedJsonTest, RefusesTextNestedOrSizedBeyondItsLimits) {
    // In the escaped-backslash row the string does close, and the outer bracket plus four more
    // make 5 levels, one over the limit.
    const BoundedJson::Limits limits{.depth = 4, .values = 10};
    struct Case {
        const char* name;
        std::string text;
        bool within;
    } cases[] = {
        {"an event of the page", R"({"type":"tap","id":12})", true},
        {"as deep as allowed", nested(4), true},
        {"one level deeper", nested(5), false},
        {"dictionaries count as levels", R"({"a":{"b":{"c":{"d":{}}}}})", false},
        {"brackets inside a text", R"({"value":"[[[[[[[[{{{{{{"})", true},
        {"an escaped quote does not end the text", R"({"value":"\"[[[[[[[[[["})", true},
        {"an escaped backslash does", R"(["\\",[[[[]]]]])", false},
        {"values up to the limit", listOf(8), true},
        {"values beyond the limit", listOf(10), false},
        {"the crash of an earlier build: 30,000 levels", nested(30000), false},
        {"not JSON is left to the parser", "not json", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BoundedJson::within(c.text, limits), c.within);
    }
}
