/*
 * Pins the digest down as the MD5 of four parts joined without separators, in upper-case hex.
 * matches() is then tried with one input changed at a time, the shared key among them.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include "wire/GroupDigest.h"

namespace wire {
namespace {

TEST(GroupDigestTest, IsTheUpperCaseMd5OfTheFourPartsJoined) {
    // MD5("abc"), however the text is divided among the parts.
    EXPECT_EQ(GroupDigest::compute("a", "b", "c", ""), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(GroupDigest::compute("", "", "", "abc"), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(std::string(GroupDigest::kDefaultKey).size(), 23u);
}

TEST(GroupDigestTest, EachPartAndTheSharedKeyCount) {
    // The environment variable must be unset here, because the last check compares this digest
    // after unsetenv.
    const std::string key = GroupDigest::key();
    const std::string digest = GroupDigest::compute("Family", "secret", "dev-A", key);
    EXPECT_TRUE(GroupDigest::matches(digest, "Family", "secret", "dev-A"));
    std::string lower = digest;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_TRUE(GroupDigest::matches(lower, "Family", "secret", "dev-A"));
    EXPECT_FALSE(GroupDigest::matches(digest, "Family2", "secret", "dev-A"));
    EXPECT_FALSE(GroupDigest::matches(digest, "Family", "secret2", "dev-A"));
    EXPECT_FALSE(GroupDigest::matches(digest, "Family", "secret", "dev-B"));
    // 31 of the 32 digits: a matching tail is not enough.
    EXPECT_FALSE(GroupDigest::matches(digest.substr(1), "Family", "secret", "dev-A"));

    // The key is a setting: a service set to another key refuses the app's digest.
    ::setenv("BRIVANE_GROUP_DIGEST_KEY", "another-key-of-23-chars", 1);
    // The new key has the default's length, 23, so its content alone causes the refusal. The key
    // must be read anew, not cached from the calls above.
    EXPECT_FALSE(GroupDigest::matches(digest, "Family", "secret", "dev-A"));
    ::unsetenv("BRIVANE_GROUP_DIGEST_KEY");
    EXPECT_TRUE(GroupDigest::matches(digest, "Family", "secret", "dev-A"));
}

}  // namespace
}  // namespace wire
