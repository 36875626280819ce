/*
 * Checks reading JSON text into values, writing it back, and refusing input that is malformed, out
 * of number range or over the limits on depth and number of values. Small generators build the
 * deep and the wide inputs, so that the two limits are met separately. A refusal is an empty
 * result.
 */
#include <gtest/gtest.h>

#include <string>

#include "Platform/foundation/Value.h"

namespace {

// nested(2) is "[[]]": the depth grows with the argument.
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// emptyLists(3) is "[[],[],[]]": count + 1 values but only two levels, so the limit on depth plays
// no part.
std::string emptyLists(std::size_t count) {
    std::string text = "[";
    for (std::size_t i = 0; i < count; ++i) text += i ? ",[]" : "[]";
    return text + "]";
}

TEST(ValueJson, ReadsEveryKindOfValue) {
    const auto value = fnd::Value::fromJson(
        R"({"text":"caf\u00e9","int":-12,"big":9223372036854775807,"least":-9223372036854775808,)"
        R"("real":2.5,"exp":1e3,"flag":true,"none":null,"list":[1,"a",[]],"dict":{"k":{}},"dup":1,"dup":2})");
    ASSERT_TRUE(value);
    EXPECT_EQ((*value)["text"], fnd::Value("caf\xc3\xa9"));
    EXPECT_EQ((*value)["int"], fnd::Value(-12));
    EXPECT_EQ((*value)["big"].asInt(), INT64_MAX);
    EXPECT_EQ((*value)["least"].asInt(), INT64_MIN);
    EXPECT_EQ((*value)["real"], fnd::Value(2.5));
    EXPECT_EQ((*value)["exp"], fnd::Value(1000.0));
    EXPECT_EQ((*value)["flag"], fnd::Value(true));
    EXPECT_TRUE((*value)["none"].isNull());
    // A key whose value is null is still present in the dictionary.
    EXPECT_TRUE(value->contains("none"));
    EXPECT_EQ((*value)["list"], fnd::Value(fnd::ValueList{1, "a", fnd::ValueList{}}));
    EXPECT_EQ((*value)["dict"], fnd::Value(fnd::ValueDict{{"k", fnd::ValueDict{}}}));
    // Of two equal keys the later one wins.
    EXPECT_EQ((*value)["dup"], fnd::Value(2));
    EXPECT_EQ(fnd::Value::fromJson(value->toJson()), value);
    EXPECT_EQ(fnd::Value::fromJson("\"top\""), fnd::Value("top"));
}

TEST(ValueJson, RefusesWhatIsNotJsonOrOverTheLimits) {
    // Under these limits "[[[[1]]]]" holds five values, which is allowed, so its fourth level
    // alone refuses it. "[[[1]]]" passes, which shows that a number inside the third list adds no
    // level.
    const fnd::Value::JsonLimits small{.maxDepth = 3, .maxValues = 5};
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"cut short", "{\"a\":"},
        {"trailing text", "{} x"},
        {"invalid utf-8", "\"\xff\""},
        {"integer above the signed range", "[9223372036854775808]"},
        {"integer below the signed range", "[-9223372036854775809]"},
        {"integer above the unsigned range", "[18446744073709551616]"},
        {"number beyond the range of a double", "[1e400]"},
        {"nested 30,000 deep", nested(30000)},
        {"nested one deeper than the limit", nested(65)},
        {"more values than the default limit", emptyLists(500000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(fnd::Value::fromJson(c.text));
    }
    EXPECT_TRUE(fnd::Value::fromJson(nested(64)));

    EXPECT_TRUE(fnd::Value::fromJson("[[[1]]]", small));
    EXPECT_FALSE(fnd::Value::fromJson("[[[[1]]]]", small));
    EXPECT_TRUE(fnd::Value::fromJson("[1,2,3,4]", small));  // the list is the fifth value
    EXPECT_FALSE(fnd::Value::fromJson("[1,2,3,4,5]", small));
    // The dictionary and its four members make five values; the keys are not counted.
    EXPECT_TRUE(fnd::Value::fromJson("{\"a\":{},\"b\":[],\"c\":0,\"d\":null}", small));
    EXPECT_FALSE(fnd::Value::fromJson("{\"a\":{},\"b\":[],\"c\":0,\"d\":null,\"e\":\"\"}", small));
}

}  // namespace
