/*
 * Checks which files deleteSecureDb removes, and what it answers, for different sets of files
 * present.
 */
#include <gtest/gtest.h>

#include "Classes/exchange/SecureDB.h"
#include "Platform/foundation/Files.h"
#include "support/TestEnv.h"

namespace {

class SecureDBTest : public testenv::AppTest {};

TEST_F(SecureDBTest, TheStoreAndItsCompanionsGoInOrderAndStopAtTheFirstMissing) {
    struct Case {
        const char* name;
        std::vector<std::string> present;
        bool answer;
        std::vector<std::string> left;
    };
    // The last case shows the order: the store goes first, then the missing options.plist stops
    // the run, so fiList.json stays although it was there.
    const Case cases[] = {
        {"all three", {"bv_secure.db", "fiList.json", "options.plist"}, true, {}},
        {"no store", {"fiList.json", "options.plist"}, false, {"fiList.json", "options.plist"}},
        {"no options", {"bv_secure.db", "fiList.json"}, false, {"fiList.json"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, files left by one case would show up in the next one's list.
        clearDocuments();
        for (const auto& name : c.present)
            ASSERT_TRUE(fnd::Files::writeAtomically(fnd::Files::documentsPath(name), "x"));
        EXPECT_EQ(SecureDB::deleteSecureDb(), c.answer);
        EXPECT_EQ(fnd::Files::list(fnd::Files::documentsDir()), c.left);
    }
}

}  // namespace
