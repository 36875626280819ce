// The reader must take and refuse exactly what the JSON library takes and refuses (with integers
// held to 64 signed bits), since payloads from other devices and pages' events go through it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>

#include "Platform/foundation/Value.h"
#include "support/DamagedJson.h"

namespace {

std::optional<fnd::Value> libraryValue(const nlohmann::json& j) {
    switch (j.type()) {
        case nlohmann::json::value_t::null:
            return fnd::Value();
        case nlohmann::json::value_t::boolean:
            return fnd::Value(j.get<bool>());
        case nlohmann::json::value_t::number_integer:
            return fnd::Value(static_cast<long long>(j.get<std::int64_t>()));
        case nlohmann::json::value_t::number_unsigned: {
            const auto u = j.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
            return fnd::Value(static_cast<long long>(u));
        }
        case nlohmann::json::value_t::number_float:
            return fnd::Value(j.get<double>());
        case nlohmann::json::value_t::string:
            return fnd::Value(j.get<std::string>());
        case nlohmann::json::value_t::array: {
            fnd::ValueList list;
            for (const auto& element : j) {
                auto v = libraryValue(element);
                if (!v) return std::nullopt;
                list.push_back(std::move(*v));
            }
            return fnd::Value(std::move(list));
        }
        case nlohmann::json::value_t::object: {
            fnd::ValueDict dict;
            for (const auto& [key, element] : j.items()) {
                auto v = libraryValue(element);
                if (!v) return std::nullopt;
                dict[key] = std::move(*v);
            }
            return fnd::Value(std::move(dict));
        }
        default:
            return std::nullopt;
    }
}

std::optional<fnd::Value> libraryRead(const std::string& text) {
    if (!nlohmann::json::accept(text)) return std::nullopt;
    return libraryValue(nlohmann::json::parse(text));
}

void expectSameAsLibrary(const std::string& text) {
    SCOPED_TRACE(::testing::PrintToString(text));
    EXPECT_EQ(fnd::Value::fromJson(text), libraryRead(text));
}

// A payload with every kind of value, escapes of every kind and text in several scripts.
const std::string kPayload =
    "{\"Operation\":\"AddExpense\",\"amount\":-12.5e-3,\"big\":1E+2,\"deviceId\":\"A1B2-\\u00e9\\ud83d\\ude00\","
    "\"deviceKey\":42,\"list\":[1,true,false,null,{\"k\":\"v\"},[]],\"notes\":\"caf\\u00E9 \\\"q\\\" \\\\ \\/ "
    "\\b\\f\\n\\r\\t \xe6\x97\xa5\xe6\x9c\xac \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xf0\x9f\x98\x80 it''s\","
    "\"zero\":-0, \"real\" : 0.5 }";

TEST(JsonReader, ReadsEdgeCasesAsTheLibraryDoes) {
    const char* texts[] = {
        // Byte order mark, whitespace
        "\xef\xbb\xbf{}", "\xef\xbb{}", " \xef\xbb\xbf{}", "\t\r\n {} \n", "\v{}", "\f{}", "\xc2\xa0{}",
        // Strings: escapes, surrogates, control characters, UTF-8 forms
        "\"\\u0000\"", "\"\\uD83D\\uDE00\"", "\"\\ud83d\"", "\"\\ude00\"", "\"\\ud83d\\u0041\"", "\"\\ud83dx\"",
        "\"\\u00\"", "\"\\u00g0\"", "\"\\x\"", "\"\\\"", "\"\t\"", "\"\x1f\"", "\"\x7f\"", "\"\xc0\x80\"",
        "\"\xc1\xbf\"", "\"\xe0\x9f\xbf\"", "\"\xed\xa0\x80\"", "\"\xf4\x90\x80\x80\"", "\"\xf5\x80\x80\x80\"",
        "\"\xf0\x9f\x98\"", "\"\xe2\x82\xac\"", "\"\xf4\x8f\xbf\xbf\"", "\"\x80\"", "\"abc",
        // Numbers
        "-0", "0", "-", "01", "1.", ".5", "+1", "1e", "1e+", "1E-2", "1.5e3", "-0.0", "2.2250738585072014e-308",
        "4.9e-324", "1e-400", "1.7976931348623157e308", "1e309", "-1e309", "9223372036854775807",
        "-9223372036854775808", "123456789012345678", "0x10", "1_0", "Infinity", "NaN",
        // Literals and structure
        "true", "tRue", "nul", "null x", "[1,]", "[,1]", "{,}", "{\"a\"}", "{\"a\":}", "{\"a\" 1}", "{1:2}",
        "{\"a\":1,}", "[1 2]", "[[]", "[]]", "{\"a\":1,\"a\":[2]}", "", " ", "{}{}", "[\"a\"\"b\"]"};
    for (const char* text : texts) expectSameAsLibrary(text);
    expectSameAsLibrary(kPayload);
    expectSameAsLibrary(std::string("\"a\0b\"", 5));
    expectSameAsLibrary(std::string("[1,\0]", 5));
}

// A long text is read eight bytes at a time while they are plain: a byte that is not (a quote, an
// escape, a control character, DEL, a character beyond ASCII, a broken one, a NUL) is found wherever
// it stands in its eight.
TEST(JsonReader, ReadsEveryByteOfALongTextWhereverItStands) {
    const std::string bytes[] = {
        "\"", "\\n", "\\u00e9", "\x1f", "\x7f", "\xc3\xa9", "\xe6\x97\xa5", "\x80", std::string(1, '\0'), " "};
    for (const auto& byte : bytes)
        for (std::size_t before = 0; before <= 17; ++before) {
            expectSameAsLibrary("\"" + std::string(before, 'a') + byte + std::string(9, 'b') + "\"");
            expectSameAsLibrary("[\"" + std::string(before, 'a') + byte + "\"]");
        }
}

// Damaged copies of a payload, each changed in one place: the reader refuses every one the library
// refuses, and reads every other one to the same value.
TEST(JsonReader, ReadsDamagedPayloadsAsTheLibraryDoes) {
    std::mt19937 random(43);
    int refused = 0;
    for (int i = 0; i < 4000; ++i) {
        const std::string text = testenv::damagedJson(kPayload, random);
        refused += !fnd::Value::fromJson(text);
        expectSameAsLibrary(text);
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_GT(refused, 1000);  // the damage reached the reader's refusals, not only its values
}

// Asked to, the reader reads numbers it cannot hold as null - the words some writers put for
// numbers JSON has none for, and numbers beyond the ranges - and still refuses everything else.
TEST(JsonReader, ReadsUnreadableNumbersAsNullOnlyWhenAsked) {
    fnd::Value::JsonLimits lenient;
    lenient.unreadableNumbersAsNull = true;
    const std::string numbers =
        "{\"a\":[NaN,Infinity,-Infinity,1e400,-1e400,123456789012345678901234567890,-9223372036854775809,1.5,7],"
        "\"deviceId\":\"KITCHEN\"}";
    EXPECT_EQ(fnd::Value::fromJson(numbers), std::nullopt);
    const auto read = fnd::Value::fromJson(numbers, lenient);
    ASSERT_TRUE(read);
    EXPECT_EQ((*read)["a"], fnd::Value(fnd::ValueList{fnd::Value(), fnd::Value(), fnd::Value(), fnd::Value(),
                                                      fnd::Value(), fnd::Value(), fnd::Value(), 1.5, 7}));
    EXPECT_EQ((*read)["deviceId"], fnd::Value("KITCHEN"));
    for (const char* text : {"[nan]", "[-NaN]", "[Inf]", "[NaNa]", "[Infinityx]", "[1.]", "[01]", "[-]", "[+1]"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(fnd::Value::fromJson(text, lenient), std::nullopt);
    }
}

}  // namespace
