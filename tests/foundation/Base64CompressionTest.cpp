#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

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

// zlib's own verdict on one stream: its bytes, or nullopt for a damaged or truncated stream or one
// with bytes after its end.
std::optional<std::string> zlibInflate(const fnd::Data& stream) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return std::nullopt;
    std::string out(1u << 20, '\0');
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = ::inflate(&z, Z_FINISH);
    const bool whole = rc == Z_STREAM_END && z.avail_in == 0;
    out.resize(z.total_out);
    inflateEnd(&z);
    if (!whole) return std::nullopt;
    return out;
}

fnd::Data zlibCompress(const std::string& text, int level) {
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    fnd::Data out(size);
    compress2(out.data(), &size, reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()), level);
    out.resize(size);
    return out;
}

// One stream after another, each the very bytes zlib's compress() makes of it.
TEST(Compression, StreamAfterStreamIsWhatZlibMakes) {
    std::string large;
    for (int i = 0; i < 20000; ++i) large += std::to_string(i * 7919 % 10007) + ",";
    for (const std::string& text : {large, std::string(), std::string("{\"Operation\":\"AddPayee\"}"), large}) {
        SCOPED_TRACE(text.size());
        EXPECT_EQ(fnd::Compression::compress(text), zlibCompress(text, Z_DEFAULT_COMPRESSION));
    }
}

// Streams of every block kind (stored, fixed and dynamic Huffman), each whole, cut short at every
// length, with a byte after its end, and with one byte changed in 3,000 seeded ways: the inflater
// answers each as zlib does, byte for byte, and refuses what zlib refuses.
TEST(Compression, InflatesAndRefusesEveryStreamAsZlibDoes) {
    const std::string payload =
        "{\"Operation\":\"AddPayee\",\"deviceId\":\"6F9619FF-8B86-D011-B42D-00C04FC964FF\",\"deviceKey\":7,"
        "\"payeeName\":\"Caf\xc3\xa9 \xe6\x9d\xb1\xe4\xba\xac \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xf0\x9f\x98\x80\","
        "\"notesString\":\"Bob''s Shop\"}";
    std::string longText;
    for (int i = 0; i < 400; ++i) longText += "row " + std::to_string(i * 7919 % 1000) + " of the ledger; ";
    const std::vector<fnd::Data> streams = {zlibCompress(payload, Z_DEFAULT_COMPRESSION), zlibCompress(payload, 0),
                                            zlibCompress("short", Z_DEFAULT_COMPRESSION),  // fixed Huffman
                                            zlibCompress(longText, Z_BEST_COMPRESSION),
                                            zlibCompress("", Z_DEFAULT_COMPRESSION)};

    std::vector<fnd::Data> cases;
    for (const fnd::Data& stream : streams) {
        cases.push_back(stream);
        for (std::size_t size = 0; size < stream.size(); ++size)
            cases.emplace_back(stream.begin(), stream.begin() + size);
        fnd::Data trailing = stream;
        trailing.push_back(0);
        cases.push_back(trailing);
    }
    std::mt19937 random(43);
    for (int i = 0; i < 3000; ++i) {
        fnd::Data damaged = streams[static_cast<std::size_t>(i) % streams.size()];
        const std::size_t at = random() % damaged.size();
        damaged[at] = static_cast<std::uint8_t>(i % 2 ? damaged[at] ^ (1u << (random() % 8)) : random() % 256);
        cases.push_back(damaged);
    }

    fnd::Inflater inflater;
    int accepted = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const auto want = zlibInflate(cases[i]);
        const auto got = inflater.inflate(cases[i]);
        ASSERT_EQ(got.has_value(), want.has_value());
        if (got) {
            ++accepted;
            EXPECT_EQ(std::string(*got), *want);
        }
        const auto once = fnd::Compression::inflate(cases[i]);
        ASSERT_EQ(once.has_value(), want.has_value());
        if (once) {
            EXPECT_EQ(std::string(once->begin(), once->end()), *want);
        }
    }
    EXPECT_GE(accepted, static_cast<int>(streams.size()));
}

// The limit is the number of bytes a stream may inflate to: exactly that many pass, one more does
// not, whatever room the inflater kept from the streams before.
TEST(Compression, AStreamAtTheLimitPassesAndOneBytePastItDoesNot) {
    constexpr std::size_t kLimit = 1u << 20;
    const fnd::Data atLimit = fnd::Compression::compress(std::string(kLimit, 'z'));
    const fnd::Data pastLimit = fnd::Compression::compress(std::string(kLimit + 1, 'z'));
    fnd::Inflater inflater;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const auto at = inflater.inflate(atLimit, kLimit);
        ASSERT_TRUE(at);
        EXPECT_EQ(at->size(), kLimit);
        EXPECT_EQ(at->find_first_not_of('z'), std::string_view::npos);
        EXPECT_FALSE(inflater.inflate(pastLimit, kLimit));
    }
    EXPECT_FALSE(fnd::Compression::inflate(atLimit, kLimit - 1));
    EXPECT_TRUE(fnd::Compression::inflate(atLimit, kLimit));
}

}  // namespace
