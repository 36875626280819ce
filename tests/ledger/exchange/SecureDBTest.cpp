/*
 * Tests the password-protected store through its static interface: creating, opening, querying,
 * closing and deleting it. The tests share one open store held behind SecureDB, so each test ends
 * by closing it. Files are placed in or read from the Documents folder directly to check what
 * reaches the disk, while statements go through SecureDB and answer with an empty string when no
 * store is open.
 */
#include <gtest/gtest.h>

#include "Classes/ledger/exchange/SecureDB.h"
#include "Platform/foundation/Files.h"
#include "support/TestEnv.h"

namespace {

class SecureDBTest : public testenv::AppTest {
protected:
    void TearDown() override {
        // Closed before the base class tears down, so no handle on this test's file carries over
        // into the next test.
        SecureDB::closeDataBase();
        testenv::AppTest::TearDown();
    }
};

constexpr const char* kPassword = "Correct-Horse-42";

TEST_F(SecureDBTest, TheStoreAndItsCompanionsGoInOrderAndStopAtTheFirstMissing) {
    struct Case {
        const char* name;
        std::vector<std::string> present;
        bool answer;
        std::vector<std::string> left;
    };
    // Without options.plist the store is already gone while fiList.json remains, which pins the
    // order: store, options.plist, fiList.json. Without the store nothing after it is touched.
    const Case cases[] = {
        {"all three", {"bv_secure.db", "fiList.json", "options.plist"}, true, {}},
        {"no store", {"fiList.json", "options.plist"}, false, {"fiList.json", "options.plist"}},
        {"no options", {"bv_secure.db", "fiList.json"}, false, {"fiList.json"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearDocuments();
        for (const auto& name : c.present)
            ASSERT_TRUE(fnd::Files::writeAtomically(fnd::Files::documentsPath(name), "x"));
        EXPECT_EQ(SecureDB::deleteSecureDb(), c.answer);
        EXPECT_EQ(fnd::Files::list(fnd::Files::documentsDir()), c.left);
    }
}

TEST_F(SecureDBTest, ANewStoreHasBothTablesAtVersion1AndIsEnciphered) {
    ASSERT_FALSE(SecureDB::secureDbExists());
    ASSERT_TRUE(SecureDB::openDB(kPassword));
    EXPECT_TRUE(SecureDB::secureDbExists());
    EXPECT_EQ(SecureDB::getSingleValueFromSql("SELECT currentVersion FROM VersionInfo;", ""), "1");
    SecureDB::runSql("INSERT INTO SecureAccount (accountKey, fiUser, fiPassword) VALUES (7, 'me', 'bank-secret');", "");
    EXPECT_EQ(SecureDB::getSingleValueFromSql("SELECT fiPassword FROM SecureAccount WHERE accountKey = 7;", ""),
              "bank-secret");
    SecureDB::closeDataBase();

    // Read after closing, from the raw file: a plain SQLite database would begin with the header
    // text searched for below.
    const std::string bytes = fnd::Files::read(fnd::Files::documentsPath("bv_secure.db")).value_or("");
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.find("SQLite format 3"), std::string::npos);
    EXPECT_EQ(bytes.find("bank-secret"), std::string::npos);
}

TEST_F(SecureDBTest, OnlyTheMasterPasswordOpensTheStore) {
    ASSERT_TRUE(SecureDB::openDB(kPassword));
    SecureDB::runSql("INSERT INTO SecureAccount (accountKey, fiUser) VALUES (3, 'kept');", "");

    // Near misses of the password: other case, last character missing, empty, and a trailing
    // space. The store is still open when the first is tried, so the empty answer shows that a
    // refused open also closes the earlier one.
    for (const char* other : {"correct-horse-42", "Correct-Horse-4", "", "Correct-Horse-42 "}) {
        SCOPED_TRACE(other);
        EXPECT_FALSE(SecureDB::openDB(other));
        EXPECT_EQ(SecureDB::getSingleValueFromSql("SELECT count(*) FROM SecureAccount;", ""), "")
            << "a refused open leaves no store open";
    }
    ASSERT_TRUE(SecureDB::openDB(kPassword));
    EXPECT_EQ(SecureDB::getSingleValueFromSql("SELECT fiUser FROM SecureAccount WHERE accountKey = 3;", ""), "kept");
}

TEST_F(SecureDBTest, StatementsFailQuietlyWithoutAStoreAndDeletingClosesTheOpenOne) {
    EXPECT_EQ(SecureDB::getSingleValueFromSql("SELECT 1;", "no store"), "");
    SecureDB::runSql("CREATE TABLE t (a);", "Couldn't create");  // logged, nothing else

    ASSERT_TRUE(SecureDB::openDB(kPassword));
    // A NULL in the first row does not settle the answer; the text of the second row comes back.
    EXPECT_EQ(SecureDB::getSingleValueFromSql("SELECT NULL UNION ALL SELECT 'second';", ""), "second");
    ASSERT_TRUE(fnd::Files::writeAtomically(fnd::Files::documentsPath("options.plist"), "x"));
    ASSERT_TRUE(fnd::Files::writeAtomically(fnd::Files::documentsPath("fiList.json"), "x"));
    EXPECT_TRUE(SecureDB::deleteSecureDb());
    EXPECT_EQ(SecureDB::getSingleValueFromSql("SELECT 1;", ""), "") << "the deleted store's handle is closed";
    // A different password works here because the old file is gone and a new store is made with
    // it.
    ASSERT_TRUE(SecureDB::openDB("Another-Pass-99"));
    EXPECT_EQ(SecureDB::getSingleValueFromSql("SELECT currentVersion FROM VersionInfo;", ""), "1");
}

}  // namespace
