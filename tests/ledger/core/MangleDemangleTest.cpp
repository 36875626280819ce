/*
 * Checks the MD5 helpers and the scrambling of backup data with MangleDemangle, which is AES-128
 * in CBC mode with PKCS#7 padding. Data is scrambled and opened again with the same 16-byte key,
 * made as the MD5 of a pass phrase; input that cannot be opened must give an empty result. The
 * last test hands a scrambled file to the openssl command, so the format is held to the standard
 * and not only to its own inverse.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "Classes/ledger/core/MangleDemangle.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Format.h"

namespace {

fnd::Data bytes(const std::string& s) { return fnd::Data(s.begin(), s.end()); }

// Repeatable bytes 3, 10, 17 and so on, wrapping at 256: index 37 gives 262, stored as 6. The
// tests call it again with the same size to get the expected plain data.
fnd::Data pattern(size_t size) {
    fnd::Data d(size);
    for (size_t i = 0; i < size; ++i) d[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return d;
}

// Writes two lower-case digits per byte, while md5AsHexString answers in upper case.
std::string hex(const fnd::Data& d) {
    std::string out;
    for (auto b : d) out += fnd::format("%02x", static_cast<unsigned>(b));
    return out;
}

TEST(MangleDemangle, Md5Helpers) {
    EXPECT_EQ(MangleDemangle::md5AsHexString("abc"), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(MangleDemangle::md5AsHexString(""), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(hex(MangleDemangle::md5HashForString("abc")), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(MangleDemangle::md5HashForData(bytes("abc")), MangleDemangle::md5HashForString("abc"));
}

TEST(MangleDemangle, RoundTripsWithAFullCompletionBlock) {
    const fnd::Data key = MangleDemangle::md5HashForString("pass phrase");
    // Padding adds 1 to 16 bytes and is never left out. 15 bytes grow to 16, but 16 grow to 32,
    // and 100000, being exactly 6250 blocks, gets a whole block more.
    const std::pair<size_t, size_t> sizes[] = {{1, 16}, {15, 16}, {16, 32}, {17, 32}, {100000, 100016}};
    for (auto [in, out] : sizes) {
        SCOPED_TRACE(in);
        int padding = MangleDemangle::kPKCS7Padding;
        const auto scrambled = MangleDemangle::mangle(pattern(in), key, padding);
        ASSERT_TRUE(scrambled);
        EXPECT_EQ(scrambled->size(), out);
        EXPECT_NE(*scrambled, pattern(in));
        const auto plain = MangleDemangle::demangle(*scrambled, key, padding);
        ASSERT_TRUE(plain);
        EXPECT_EQ(*plain, pattern(in));
    }
}

TEST(MangleDemangle, BadInputAnswersNothing) {
    const fnd::Data key = MangleDemangle::md5HashForString("right");
    int padding = MangleDemangle::kPKCS7Padding;
    const fnd::Data scrambled = *MangleDemangle::mangle(bytes("a backup container, zipped"), key, padding);

    // The 26 bytes of text scramble to 32; cutting 5 leaves 27, which is no whole number of
    // blocks.
    fnd::Data truncated(scrambled.begin(), scrambled.end() - 5);
    fnd::Data lastBlockFlipped = scrambled;
    // In CBC mode a change in the last block garbles the end of the plain data, where the padding
    // is checked.
    lastBlockFlipped.back() ^= 0x5a;
    struct Case {
        const char* name;
        fnd::Data data;
        fnd::Data key;
    };
    // The random bytes are three full blocks, so their length alone is no reason to refuse them.
    // The short key has 15 bytes where 16 are needed.
    const Case cases[] = {
        {"another key", scrambled, MangleDemangle::md5HashForString("wrong")},
        {"random bytes", pattern(48), key},
        {"truncated", truncated, key},
        {"damaged", lastBlockFlipped, key},
        {"short key", scrambled, fnd::Data(15, 1)},
        {"empty", {}, key},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(MangleDemangle::demangle(c.data, c.key, padding));
    }
    EXPECT_FALSE(MangleDemangle::doMangleDemangle(nullptr, &key, MangleDemangle::kUnscramble, padding));
    EXPECT_FALSE(MangleDemangle::doMangleDemangle(&scrambled, nullptr, MangleDemangle::kUnscramble, padding));
}

TEST(MangleDemangle, TheBackupPassPhraseIsASettingWithAFixedDefault) {
    ::unsetenv("BRIVANE_BACKUP_PASSPHRASE");
    EXPECT_EQ(MangleDemangle::backupPassPhrase().size(), 77u);
    const fnd::Data defaultKey = MangleDemangle::backupKey();
    EXPECT_EQ(defaultKey, MangleDemangle::md5HashForString(MangleDemangle::backupPassPhrase()));
    ::setenv("BRIVANE_BACKUP_PASSPHRASE", "another phrase", 1);
    // The variable is read on each call, so a new phrase changes the key at once, and unsetting it
    // brings the default back.
    EXPECT_EQ(MangleDemangle::backupKey(), MangleDemangle::md5HashForString("another phrase"));
    ::unsetenv("BRIVANE_BACKUP_PASSPHRASE");
    EXPECT_EQ(MangleDemangle::backupKey(), defaultKey);
}

// A container scrambled here opens with the standard tool, given the key and a zero IV.
TEST(MangleDemangle, OpensWithTheOpensslCommand) {
    // A non-zero status means that the command is not there, and the test is skipped instead of
    // failing.
    if (std::system("openssl version >/dev/null 2>&1") != 0) GTEST_SKIP() << "openssl command not installed";
    const fnd::Data plain = pattern(1000);
    const fnd::Data key = MangleDemangle::backupKey();
    int padding = MangleDemangle::kPKCS7Padding;
    const auto scrambled = MangleDemangle::mangle(plain, key, padding);
    ASSERT_TRUE(scrambled);
    const std::string in = fnd::Files::join(fnd::Files::tempDir(), "Brivane.bv");
    const std::string out = fnd::Files::join(fnd::Files::tempDir(), "Brivane.zip");
    ASSERT_TRUE(fnd::Files::writeAtomically(in, std::string(scrambled->begin(), scrambled->end())));
    // openssl takes the key and the IV as hex digits, so 32 zeros are the 16 bytes of one block.
    // It removes PKCS#7 padding by default, which is why the output must equal the plain data to
    // the byte.
    const std::string command = "openssl enc -d -aes-128-cbc -K " + hex(key) + " -iv " + std::string(32, '0') +
                                " -in '" + in + "' -out '" + out + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(fnd::Files::read(out), std::string(plain.begin(), plain.end()));
}

}  // namespace
