/*
 * Tests reading zip archives: how entry names turn into relative paths, what extraction writes,
 * and which archives it refuses. Each test writes its archive with ZipWriter into a temporary
 * folder and reads it back with ZipReader, extracting into the subfolder "out". The archive lies
 * beside that subfolder, so a listing of "out" shows only what extraction or the test itself put
 * there.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "Classes/ledger/exchange/ZipReader.h"
#include "Classes/ledger/exchange/ZipWriter.h"
#include "Platform/foundation/Files.h"
#include "ledger/exchange/ExchangeTestSupport.h"

namespace {

class ZipReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        base_ = fnd::Files::join(fnd::Files::tempDir(), "zip");
        // Clears what an interrupted earlier run may have left under the same fixed name.
        fnd::Files::remove(base_);
        ASSERT_TRUE(fnd::Files::createDirectory(folder()));
    }
    void TearDown() override { fnd::Files::remove(base_); }

    std::string archive() const { return fnd::Files::join(base_, "test.zip"); }
    std::string folder() const { return fnd::Files::join(base_, "out"); }

    void write(const std::vector<std::pair<std::string, std::string>>& entries) const {
        // Replaces the archive on each call, so a loop can reuse one path. It must be closed
        // before a reader opens it, because a zip's central directory comes at the end.
        ZipWriter zip(archive());
        for (const auto& [name, bytes] : entries) ASSERT_TRUE(zip.addData(name, bytes));
        ASSERT_TRUE(zip.close());
    }

    std::string base_;
};

TEST_F(ZipReaderTest, EntryNamesBecomePathsInsideTheFolderOrNothing) {
    // A null second value means the name is refused. Backslashes count as separators, and empty or
    // "." steps drop out, so "./a//b" gives "a/b". Names that start at a root, climb above the
    // folder or leave nothing over give no path.
    const std::pair<const char*, const char*> cases[] = {
        {"1.jpg", "1.jpg"},
        {"Receipts/1.jpg", "Receipts/1.jpg"},
        {"a\\b.png", "a/b.png"},
        {"./a//b", "a/b"},
        {"../1.jpg", nullptr},
        {"a/../../1.jpg", nullptr},
        {"..\\1.jpg", nullptr},
        {"/etc/passwd", nullptr},
        {"\\etc\\passwd", nullptr},
        {"", nullptr},
        {"./", nullptr},
    };
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name);
        const auto path = ZipReader::safeRelativePath(name);
        if (expected)
            EXPECT_EQ(path.value_or("<refused>"), expected);
        else
            EXPECT_FALSE(path);
    }
}

TEST_F(ZipReaderTest, EntriesAreExtractedWithTheirFoldersAndBytes) {
    // The explicit length keeps the leading zero byte, which would otherwise end the string at
    // once.
    const std::string binary("\0\x01\xff\r\n", 5);
    write({{"version.plist", "<plist/>"}, {"icons\\a.png", binary}, {"empty/", ""}});
    ZipReader reader(archive());
    ASSERT_TRUE(reader.isOpen());
    ASSERT_EQ(reader.extractAll(folder(), {}), ZipReader::Error::None);
    EXPECT_EQ(testenv::fileText(fnd::Files::join(folder(), "version.plist")), "<plist/>");
    EXPECT_EQ(testenv::fileText(fnd::Files::join(folder(), "icons/a.png")), binary);
    EXPECT_TRUE(fnd::Files::isDirectory(fnd::Files::join(folder(), "empty")));
}

TEST_F(ZipReaderTest, OneBadEntryRefusesTheArchiveBeforeAnythingIsWritten) {
    const std::string outside = fnd::Files::join(base_, "outside");
    ASSERT_TRUE(fnd::Files::createDirectory(outside));
    // The name "link/evil.jpg" looks harmless as text; only the file system shows that it leads
    // out of the folder.
    std::filesystem::create_directory_symlink(outside, fnd::Files::join(folder(), "link"));
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> entries;
        ZipReader::Error expected;
    };
    const Case cases[] = {
        {"a step out of the folder", {{"good.jpg", "x"}, {"../evil.jpg", "x"}}, ZipReader::Error::UnsafeName},
        {"through a link to elsewhere", {{"good.jpg", "x"}, {"link/evil.jpg", "x"}}, ZipReader::Error::UnsafeName},
        {"more bytes than allowed",
         {{"good.jpg", "x"}, {"big.jpg", std::string(2000, 'x')}},
         ZipReader::Error::TooLarge},
        {"more entries than allowed", {{"good.jpg", "x"}, {"1", ""}, {"2", ""}, {"3", ""}}, ZipReader::Error::TooLarge},
    };
    // Each limit is broken alone: 2001 bytes in two entries exceed 1000, and four entries holding
    // one byte in all exceed 3.
    ZipReader::Limits limits;
    limits.maxTotalBytes = 1000;
    limits.maxEntries = 3;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write(c.entries);
        ZipReader reader(archive());
        EXPECT_EQ(reader.extractAll(folder(), limits), c.expected);
        // Every archive starts with a good entry, so finding only the link shows that the check
        // covers all entries before the first write.
        EXPECT_EQ(fnd::Files::list(folder()), std::vector<std::string>{"link"});
        EXPECT_TRUE(fnd::Files::list(outside).empty());
        EXPECT_FALSE(fnd::Files::exists(fnd::Files::join(base_, "evil.jpg")));
    }
}

TEST_F(ZipReaderTest, ADamagedEntryOrAFileOfAnotherKindIsReported) {
    write({{"brivane.db", std::string(20000, 'a') + "the end"}});
    std::string bytes = testenv::fileText(archive());
    // The name first occurs in the local header, ahead of the data, so 40 bytes on is 30 past its
    // ten characters. The XOR is sure to change the byte, and the central directory stays whole,
    // so the archive still opens.
    bytes[bytes.find("brivane.db") + 40] ^= 0x55;  // inside the compressed data
    ASSERT_TRUE(fnd::Files::writeAtomically(archive(), bytes));
    ZipReader damaged(archive());
    ASSERT_TRUE(damaged.isOpen());
    EXPECT_EQ(damaged.extractAll(folder(), {}), ZipReader::Error::Damaged);
    EXPECT_FALSE(fnd::Files::exists(fnd::Files::join(folder(), "brivane.db")));

    ASSERT_TRUE(fnd::Files::writeAtomically(archive(), "not a zip archive"));
    EXPECT_FALSE(ZipReader(archive()).isOpen());
}

}  // namespace
