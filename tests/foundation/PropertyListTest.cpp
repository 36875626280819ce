/*
 * Checks that property lists survive a trip through a file: values are written to the documents
 * folder, read back and compared. Unreadable input must come back as nothing, and a second write
 * must leave no trace of the first.
 */
#include <gtest/gtest.h>

#include "Platform/foundation/Files.h"
#include "Platform/foundation/PropertyList.h"
#include "support/TestEnv.h"

namespace {

class PropertyListTest : public testenv::AppTest {
protected:
    std::string path(const std::string& name) { return fnd::Files::documentsPath(name); }
};

TEST_F(PropertyListTest, WritesXmlAndReadsEveryKindBack) {
    fnd::ValueDict dict;
    // The ampersand and angle brackets are markup in XML, so this text survives only if it is
    // escaped on writing and restored on reading.
    dict["text"] = "O'Brien & <co>";
    dict["int"] = 42;
    dict["negative"] = -7;
    dict["real"] = 2.5;
    dict["flag"] = true;
    dict["date"] = fnd::Date{1765627200};
    // Bytes such as 0 and 255 cannot stand as text in XML, so they show that data is encoded.
    dict["data"] = fnd::Data{0, 1, 254, 255};
    dict["list"] = fnd::ValueList{"a", 1, fnd::ValueDict{{"k", "v"}}};
    // An empty string has to return as a member with an empty value, not vanish.
    dict["empty"] = "";
    const fnd::Value value(dict);

    ASSERT_TRUE(fnd::PropertyList::write(path("all.plist"), value));
    const auto text = fnd::Files::read(path("all.plist"));
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("<?xml"), std::string::npos);
    EXPECT_NE(text->find("<key>text</key>"), std::string::npos);

    const auto back = fnd::PropertyList::read(path("all.plist"));
    ASSERT_TRUE(back && back->dict());
    // The loop below looks up only the expected keys, so the size check is what catches extra
    // ones.
    EXPECT_EQ(back->dict()->size(), dict.size());
    for (const auto& [key, item] : dict) {
        SCOPED_TRACE(key);
        EXPECT_EQ((*back)[key], item) << (*back)[key].toJson() << " vs " << item.toJson();
    }
}

TEST_F(PropertyListTest, MissingOrBrokenFilesReadAsNothing) {
    EXPECT_FALSE(fnd::PropertyList::read(path("missing.plist")));
    // The text stops inside an open key, so a partly read dictionary must not be returned.
    ASSERT_TRUE(fnd::Files::writeAtomically(path("broken.plist"), "<plist><dict><key>a"));
    EXPECT_FALSE(fnd::PropertyList::read(path("broken.plist")));
    ASSERT_TRUE(fnd::Files::writeAtomically(path("empty.plist"), ""));
    EXPECT_FALSE(fnd::PropertyList::read(path("empty.plist")));
}

TEST_F(PropertyListTest, WritingReplacesTheWholeFile) {
    ASSERT_TRUE(fnd::PropertyList::write(path("v.plist"), fnd::Value(fnd::ValueDict{{"a", "1"}, {"b", "2"}})));
    ASSERT_TRUE(fnd::PropertyList::write(path("v.plist"), fnd::Value(fnd::ValueDict{{"a", "3"}})));
    // "b" must be gone: the second write replaces the dictionary and does not merge into it.
    EXPECT_EQ(*fnd::PropertyList::read(path("v.plist")), fnd::Value(fnd::ValueDict{{"a", "3"}}));
    // No temporary file is left beside it.
    EXPECT_EQ(fnd::Files::list(fnd::Files::documentsDir()), std::vector<std::string>{"v.plist"});
}

}  // namespace
