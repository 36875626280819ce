/*
 * Checks how a request target is split and decoded, and which targets are refused as a whole.
 * Segments are split before decoding, a plus sign stays a plus, and an empty segment inside the
 * path is kept.
 */
#include <gtest/gtest.h>

#include "server/RequestTarget.h"

namespace relay {
namespace {

TEST(RequestTargetTest, SegmentsAndQueryAreDecoded) {
    struct Case {
        const char* target;
        std::vector<std::string> segments;
        bool trailingSlash;
    } const cases[] = {
        {"/sync/v1/group/My%20Group's/version", {"sync", "v1", "group", "My Group's", "version"}, false},
        {"/sync/v1/group/", {"sync", "v1", "group"}, true},
        {"//sync/v1/group/A+B", {"sync", "v1", "group", "A+B"}, false},  // a base address ending in "/"
        {"/sync/v1/group//version", {"sync", "v1", "group", "", "version"}, false},
        {"/signal/v1/J-CfmIA=", {"signal", "v1", "J-CfmIA="}, false},
        {"/", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const auto t = RequestTarget::parse(c.target);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->segments(), c.segments);
        EXPECT_EQ(t->trailingSlash(), c.trailingSlash);
    }
    // A key with an empty value and one without "=" both read as "", while an absent key gives
    // nullopt.
    const auto t = RequestTarget::parse("/x/y/?pwd=a%20b+c&deviceId=%E2%82%AC&lastUpdateSeq=7&empty=&flag");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->path(), "/x/y/");
    EXPECT_EQ(t->query("pwd"), "a b+c");
    EXPECT_EQ(t->query("deviceId"), "\xE2\x82\xAC");
    EXPECT_EQ(t->query("lastUpdateSeq"), "7");
    EXPECT_EQ(t->query("empty"), "");
    EXPECT_EQ(t->query("flag"), "");
    EXPECT_EQ(t->query("missing"), std::nullopt);
}

// Among these are a zero byte, a surrogate (%ED%A0%80 is U+D800), an overlong "/" (%C0%AF) and a
// code point past U+10FFFF (%F4%90%80%80 is U+110000).
TEST(RequestTargetTest, BrokenTargetsAreRefused) {
    for (const char* target :
         {"", "sync/v1", "/a%2", "/a%zz", "/a%00b", "/%C3%28", "/%ED%A0%80", "/%C0%AF", "/%F4%90%80%80", "/x?pwd=%"}) {
        SCOPED_TRACE(target);
        EXPECT_FALSE(RequestTarget::parse(target));
    }
}

}  // namespace
}  // namespace relay
