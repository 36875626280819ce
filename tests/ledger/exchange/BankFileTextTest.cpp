/*
 * Checks how the bytes of a bank file become UTF-8 text and how a file that cannot be taken is
 * reported. The first test passes byte strings straight to decode(); the second goes through
 * read(), with files it writes in a temporary folder and removes at its end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Classes/ledger/exchange/BankFileText.h"
#include "Platform/foundation/Files.h"

namespace {

using Encoding = BankFileText::Encoding;

TEST(BankFileText, ValidUTF8IsReadAsUTF8AndAnythingElseAsWindows1252) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string text;
        Encoding encoding;
    };
    // Literals are split after a hex escape where the next letter is a hex digit: in "\x89DITO"
    // the D would be taken into the escape.
    const Case cases[] = {
        {"ASCII", "CHARSET:1252\nAMOUNT", "CHARSET:1252\nAMOUNT", Encoding::UTF8},
        {"UTF-8 under a 1252 header",
         "CHARSET:1252\nCR\xC3\x89"
         "DITO",
         "CHARSET:1252\nCRÉDITO", Encoding::UTF8},
        {"UTF-8 byte-order mark dropped",
         "\xEF\xBB\xBF"
         "Date,Description",
         "Date,Description", Encoding::UTF8},
        {"Windows-1252 letters", "CAF\xC9 M\xFCller", "CAFÉ Müller", Encoding::Windows1252},
        {"Windows-1252 signs of the 0x80 row", "\x80 5 \x92s \x96", "€ 5 ’s –", Encoding::Windows1252},
        {"a UTF-8 sequence cut short", "ABC\xC3", "ABCÃ", Encoding::Windows1252},
        {"empty", "", "", Encoding::UTF8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BankFileText::Decoded decoded = BankFileText::decode(c.bytes);
        EXPECT_EQ(decoded.text, c.text);
        EXPECT_EQ(decoded.encoding, c.encoding);
    }
}

TEST(BankFileText, AFileThatCannotBeReadSaysWhy) {
    const std::string dir = fnd::Files::tempDir() + "/bank-file-text";
    // Clears what an earlier run that stopped halfway may have left.
    fnd::Files::remove(dir);
    ASSERT_TRUE(fnd::Files::createDirectory(dir));

    const std::string statement = dir + "/statement.csv";
    // The \xE9 byte followed by a comma is not valid UTF-8, so the text expected below comes from
    // the Windows-1252 reading.
    ASSERT_TRUE(fnd::Files::writeAtomically(statement, "Date,Description,Amount\n20240105,Caf\xE9,-1\n"));
    const BankFileText::File file = BankFileText::read(statement);
    EXPECT_TRUE(file.ok);
    EXPECT_EQ(file.decoded.text, "Date,Description,Amount\n20240105,Café,-1\n");

    // One byte is written to create the file; resize_file then sets its length, so no content of
    // that size has to be written.
    const std::string large = dir + "/large.ofx";
    std::ofstream(large).put('x');
    std::filesystem::resize_file(large, BankFileText::kMaxFileSize + 1);
    EXPECT_EQ(BankFileText::read(large).error, "The file is too large");
    std::filesystem::resize_file(large, BankFileText::kMaxFileSize);
    EXPECT_TRUE(BankFileText::read(large).ok) << "the largest file taken";

    EXPECT_EQ(BankFileText::read(dir + "/missing.ofx").error, "The file could not be read");
    EXPECT_EQ(BankFileText::read(dir).error, "The file could not be read") << "a folder";
    EXPECT_FALSE(BankFileText::read(dir).ok);
    fnd::Files::remove(dir);
}

}  // namespace
