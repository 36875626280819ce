#include <gtest/gtest.h>

#include <optional>

#include "Platform/foundation/Base64.h"
#include "Platform/foundation/Compression.h"

namespace {

using fnd::Base64;

TEST(Base64, KnownTextsInBothAlphabets) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* standard;
        const char* urlSafe;
    };
    const Case cases[] = {
        {"empty", "", "", ""},
        {"one byte, two pads", "f", "Zg==", "Zg=="},
        {"two bytes, one pad", "fo", "Zm8=", "Zm8="},
        {"three bytes, no pad", "foo", "Zm9v", "Zm9v"},
        {"alphabet differs", "\xfb\xff\xbf", "+/+/", "-_-_"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Base64::encode(c.bytes), c.standard);
        EXPECT_EQ(Base64::encode(c.bytes, Base64::Alphabet::UrlSafe), c.urlSafe);
        auto back = Base64::decode(c.urlSafe, Base64::Alphabet::UrlSafe);
        ASSERT_TRUE(back);
        EXPECT_EQ(std::string(back->begin(), back->end()), c.bytes);
    }
}

TEST(Base64, RejectsWhatIsNotStrictBase64) {
    const char* bad[] = {"Zg=",   "Zg",   "Z===",    "+/+/" /* standard chars in url-safe text */,
                         "Zm 9v", "=Zm9", "Zg==Zm9v"};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Base64::decode(text, Base64::Alphabet::UrlSafe));
    }
}

TEST(Compression, RoundTripAndDamagedStreams) {
    std::string text(5000, 'x');
    text += "tail";
    fnd::Data stream = fnd::Compression::compress(text);
    ASSERT_GE(stream.size(), 6u);
    EXPECT_EQ(stream[0], 0x78);  // zlib header
    auto back = fnd::Compression::inflate(stream);
    ASSERT_TRUE(back);
    EXPECT_EQ(std::string(back->begin(), back->end()), text);

    fnd::Data truncated(stream.begin(), stream.end() - 3);
    EXPECT_FALSE(fnd::Compression::inflate(truncated));
    fnd::Data trailing = stream;
    trailing.push_back(0);
    EXPECT_FALSE(fnd::Compression::inflate(trailing));
    fnd::Data corrupt = stream;
    corrupt[stream.size() - 1] ^= 0xff;  // Adler-32 trailer
    EXPECT_FALSE(fnd::Compression::inflate(corrupt));
    EXPECT_FALSE(fnd::Compression::inflate(stream, 100)) << "output limit";
}

// One inflater for stream after stream: each answers its own bytes, whatever came before it (a
// stream far larger than its compressed size, a damaged one, one over the limit).
TEST(Compression, AnInflaterTakesStreamAfterStream) {
    const std::string large = std::string(200000, 'y') + "end";
    fnd::Data damaged = fnd::Compression::compress(std::string("damaged"));
    damaged[damaged.size() / 2] ^= 0xff;
    struct Case {
        fnd::Data stream;
        std::optional<std::string> bytes;
        std::size_t limit = 1u << 20;
    };
    const Case cases[] = {
        {fnd::Compression::compress(std::string("{\"a\":1}")), "{\"a\":1}"},
        {fnd::Compression::compress(large), large},
        {damaged, std::nullopt},
        {fnd::Compression::compress(std::string("short")), "short"},
        {fnd::Compression::compress(large), std::nullopt, large.size() - 1},
        {fnd::Compression::compress(large), large, large.size()},
        {fnd::Compression::compress(std::string()), ""},
    };
    fnd::Inflater inflater;
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(row++);
        const auto bytes = inflater.inflate(c.stream, c.limit);
        ASSERT_EQ(bytes.has_value(), c.bytes.has_value());
        if (bytes) {
            EXPECT_EQ(std::string(*bytes), *c.bytes);
        }
    }
}

}  // namespace
