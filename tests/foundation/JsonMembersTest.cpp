// An object's members read without building a dictionary: the same texts taken and refused, and the
// same values, as Value::fromJson gives, also when one JsonMembers reads text after text.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Platform/foundation/JsonMembers.h"
#include "Platform/foundation/Value.h"
#include "support/DamagedJson.h"

namespace {

const fnd::Value::JsonLimits kDefaultLimits{};
const fnd::Value::JsonLimits kSmallLimits{.maxDepth = 3, .maxValues = 6};

void expectSameAsDictionary(fnd::JsonMembers& members, const std::string& text, const fnd::Value::JsonLimits& limits) {
    SCOPED_TRACE(::testing::PrintToString(text));
    const auto dictionary = fnd::Value::fromJson(text, limits);
    const bool isObject = dictionary && dictionary->isDict();
    ASSERT_EQ(members.read(text, limits), isObject);
    if (!isObject) {
        EXPECT_EQ(members.size(), 0u);
        return;
    }
    EXPECT_EQ(members.toValue(), *dictionary);
    for (const auto& [key, value] : *dictionary->dict()) {
        const fnd::Value* found = members.find(key);
        ASSERT_NE(found, nullptr) << key;
        EXPECT_EQ(*found, value) << key;
    }
    EXPECT_EQ(members.find("\x01not a member"), nullptr);
}

// Values of every kind and edge, each read alone and as a member.
const char* const kValues[] = {
    "\"\"",
    "\"\\u0000\"",
    "\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"",
    "\"\\u00e9\\u4E2D\\uD83D\\uDE00\"",
    "\"\\ud83d\"",
    "\"\\ude00\"",
    "\"\\ud83d\\u0041\"",
    "\"\\u00g0\"",
    "\"\\x\"",
    "\"\t\"",
    "\"\x1f\"",
    "\"caf\xc3\xa9 \xe4\xb8\xad\xe6\x96\x87 \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xf0\x9f\x98\x80\"",
    "\"\xc0\xaf\"",
    "\"\xed\xa0\x80\"",
    "\"\xf4\x90\x80\x80\"",
    "\"\xf0\x9f\x98\"",
    "\"abc",
    "0",
    "-0",
    "-0.0",
    "01",
    "1.",
    ".5",
    "+1",
    "1e",
    "1E-2",
    "1e-400",
    "1.7976931348623157e308",
    "1e309",
    "9223372036854775807",
    "-9223372036854775808",
    "9223372036854775808",
    "-9223372036854775809",
    "true",
    "false",
    "null",
    "tRue",
    "nul",
    "[]",
    "{}",
    "[1,]",
    "[1,\"two\",[3],{\"four\":4}]",
    "{\"a\":{\"b\":[]}}",
    "{\"a\"}",
    "[[]"};

const char* const kObjects[] = {
    // Structure, byte order marks, whitespace
    "{}", " \t\r\n{ } \n", "\xef\xbb\xbf{\"a\":1}", "\xef\xbb\xbf\xef\xbb\xbf{}", " \xef\xbb\xbf{}", "\v{}", "{",
    "{\"a\":1,}", "{,}", "{\"a\" 1}", "{1:2}", "{\"a\":1}x", "{}{}", "{\"a\":1}{\"b\":2}", "", " ",
    // Keys with escapes, keys in several scripts, repeated keys (the last one holds)
    "{\"k\\u00e9y\":1,\"\\\"\\\\\":2,\"\xe4\xb8\xad\":3,\"\xd7\xa9\":4,\"\xf0\x9f\x98\x80\":5}",
    "{\"a\":1,\"a\":\"two\"}", "{\"a\":\"one\",\"b\":2,\"a\":3}", "{\"a\":[1],\"a\":{\"b\":1}}",
    "{\"a\":1,\"\\u0061\":2}", "{\"b\":1,\"a\":2,\"b\":null}", "{\"\":1,\"\":2}", "{\"\\ud83d\":1}",
    // Members as a payload holds them
    ("{\"Operation\":\"AddSplitExpense\",\"deviceId\":\"A1B2C3D4-0000-4000-8000-0000000SENDER\",\"deviceKey\":42,"
     "\"splitItems\":[{\"NativeAmount\":\"1.50\"},{\"NativeAmount\":2}],\"notesString\":\"it''s\"}"),
    // The small limits: six values and three levels pass, one more does not
    "{\"a\":1,\"b\":2,\"c\":3,\"d\":4,\"e\":5}", "{\"a\":1,\"b\":2,\"c\":3,\"d\":4,\"e\":5,\"f\":6}",
    "{\"a\":{\"b\":{}}}", "{\"a\":{\"b\":{\"c\":[]}}}"};

std::vector<std::string> texts() {
    std::vector<std::string> all(std::begin(kObjects), std::end(kObjects));
    for (const char* value : kValues) {
        all.emplace_back(value);
        all.push_back(std::string("{\"v\":") + value + "}");
        all.push_back(std::string("{\"a\":\"text\",\"v\":") + value + ",\"z\":[0]}");
    }
    all.emplace_back("{\"a\":\"x\0y\"}", 11);
    all.emplace_back("{\"a\":1,\0}", 9);
    return all;
}

TEST(JsonMembers, ReadsEveryTextAsAValueDoes) {
    for (const auto* limits : {&kDefaultLimits, &kSmallLimits}) {
        fnd::JsonMembers reused;
        for (const std::string& text : texts()) {
            fnd::JsonMembers fresh;
            expectSameAsDictionary(fresh, text, *limits);
            expectSameAsDictionary(reused, text, *limits);
        }
    }
    // The limits were reached, not passed over.
    fnd::JsonMembers members;
    EXPECT_TRUE(members.read("{\"a\":1,\"b\":2,\"c\":3,\"d\":4,\"e\":5}", kSmallLimits));
    EXPECT_FALSE(members.read("{\"a\":1,\"b\":2,\"c\":3,\"d\":4,\"e\":5,\"f\":6}", kSmallLimits));
    EXPECT_TRUE(members.read("{\"a\":{\"b\":{}}}", kSmallLimits));
    EXPECT_FALSE(members.read("{\"a\":{\"b\":{\"c\":[]}}}", kSmallLimits));
}

// One reader over damaged copies of a payload, each changed in one place: members change kind,
// number and length from one text to the next.
TEST(JsonMembers, ReadsDamagedPayloadsAsAValueDoes) {
    const std::string payload =
        "{\"Operation\":\"AddExpense\",\"amount\":\"-12.50\",\"deviceId\":\"A1B2-\\u00e9\\ud83d\\ude00\","
        "\"deviceKey\":42,\"list\":[1,true,false,null,{\"k\":\"v\"},[]],\"notes\":\"caf\\u00E9 \\\"q\\\" "
        "\xe6\x97\xa5 \xd7\xa9 \xf0\x9f\x98\x80 it''s\",\"real\":0.5e1,\"zero\":-0,\"notes\":\"again\"}";
    std::mt19937 random(7);
    fnd::JsonMembers members;
    int refused = 0;
    for (int i = 0; i < 3000; ++i) {
        const std::string text = testenv::damagedJson(payload, random);
        refused += !members.read(text, kDefaultLimits);
        expectSameAsDictionary(members, text, kDefaultLimits);
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_GT(refused, 500);
}

}  // namespace
