/*
 * Exercises the Keychain's add, find, update and remove against a store file in the temporary
 * folder, then the file's permissions, its default place and a damaged store. The store path is
 * global to Keychain, so the fixture points it at a fresh file before a test and resets it
 * afterwards.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "Platform/foundation/Files.h"
#include "Platform/services/Keychain.h"

namespace {

fnd::Data bytes(const std::string& s) { return fnd::Data(s.begin(), s.end()); }

class KeychainTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = fnd::Files::join(fnd::Files::tempDir(), "device.keychain");
        // A file left by an earlier test would turn the first add into a DuplicateItem.
        fnd::Files::remove(path_);
        svc::Keychain::setStoreFile(path_);
    }
    void TearDown() override { svc::Keychain::setStoreFile({}); }
    std::string path_;
};

TEST_F(KeychainTest, ItemsAreAddedFoundUpdatedAndRemoved) {
    EXPECT_FALSE(svc::Keychain::find("deviceUID", "deviceUID"));
    EXPECT_EQ(svc::Keychain::add("deviceUID", "deviceUID", bytes("ABC")), svc::Keychain::Success);
    // The refused add must leave the first value in place, which the next find confirms.
    EXPECT_EQ(svc::Keychain::add("deviceUID", "deviceUID", bytes("XYZ")), svc::Keychain::DuplicateItem);
    EXPECT_EQ(svc::Keychain::find("deviceUID", "deviceUID"), bytes("ABC"));
    EXPECT_FALSE(svc::Keychain::find("deviceUID", "other"));

    // The explicit length keeps the leading zero byte, where a plain literal would end as an empty
    // string.
    EXPECT_EQ(svc::Keychain::update("deviceUID", "deviceUID", bytes(std::string("\0\xff", 2))), svc::Keychain::Success);
    EXPECT_EQ(svc::Keychain::find("deviceUID", "deviceUID"), bytes(std::string("\0\xff", 2)));
    EXPECT_EQ(svc::Keychain::update("x", "y", bytes("1")), svc::Keychain::ItemNotFound);

    EXPECT_EQ(svc::Keychain::remove("deviceUID", "deviceUID"), svc::Keychain::Success);
    EXPECT_FALSE(svc::Keychain::find("deviceUID", "deviceUID"));
    EXPECT_EQ(svc::Keychain::remove("deviceUID", "deviceUID"), svc::Keychain::ItemNotFound);
}

TEST_F(KeychainTest, TheStoreIsReadableByItsOwnerOnly) {
    ASSERT_EQ(svc::Keychain::add("s", "a", bytes("secret")), svc::Keychain::Success);
    struct stat st {};
    ASSERT_EQ(::stat(path_.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(KeychainTest, TheDefaultStoreLiesOutsideTheDocumentsFolder) {
    svc::Keychain::setStoreFile({});
    const std::string store = svc::Keychain::storeFile();
    EXPECT_EQ(store, fnd::Files::documentsDir() + ".keychain");
    // Searching back from position 0 can match only at the start, so a result of 0 would mean the
    // store lies inside the folder.
    EXPECT_NE(store.rfind(fnd::Files::documentsDir() + "/", 0), 0u);
}

TEST_F(KeychainTest, ADamagedStoreReadsAsEmpty) {
    ASSERT_TRUE(fnd::Files::writeAtomically(path_, "{not json"));
    EXPECT_FALSE(svc::Keychain::find("s", "a"));
    EXPECT_EQ(svc::Keychain::add("s", "a", bytes("v")), svc::Keychain::Success);
    EXPECT_EQ(svc::Keychain::find("s", "a"), bytes("v"));
}

}  // namespace
