/*
 * Checks the SQL helpers of Utilities against a real database file: what queries answer for nulls
 * and errors, how a batch of statements fails, and how the database is opened again when needed.
 * It also covers the folders beside the database and the routine that runs some seconds after an
 * open. That routine is driven by advancing the main run loop by hand, so the tests control when
 * it falls due.
 */
#include <gtest/gtest.h>

#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/DbSync.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/RunLoop.h"
#include "support/TestEnv.h"

namespace {

using UtilitiesSqlTest = testenv::DbTest;

TEST_F(UtilitiesSqlTest, QueriesSkipNulls) {
    exec("CREATE TABLE T (k INTEGER PRIMARY KEY, v TEXT); INSERT INTO T (v) VALUES (NULL), ('a'), ('b');");
    // The first row in key order holds NULL, so the answer comes from the second.
    EXPECT_EQ(value("SELECT v FROM T ORDER BY k;"), "a");
    EXPECT_EQ(Utilities::getMultiValuesFromSql("SELECT v FROM T ORDER BY k;", "m"),
              (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(value("SELECT 2.5 * 2;"), "5.0");
    // With nothing but NULL to read the answer is an empty text, the same as for a failed query; a
    // caller cannot tell the two apart.
    EXPECT_EQ(value("SELECT v FROM T WHERE v IS NULL;"), "");
}

TEST_F(UtilitiesSqlTest, QueriesOnAMissingTableAnswerNothingSilently) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(Utilities::getSingleValueFromSql("SELECT x FROM Missing;", "Couldn't get x"), "");
    EXPECT_TRUE(Utilities::getMultiValuesFromSql("SELECT x FROM Missing;", "Couldn't get x").empty());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(UtilitiesSqlTest, RunSqlStopsAtTheFailingStatementAndLogsIt) {
    const std::string sql = "UPDATE Settings SET email = 'first'; DELETE FROM Missing;";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Utilities::runSql(sql, "Couldn't do both"));
    const std::string log = testing::internal::GetCapturedStderr();
    // The log line holds the caller's message, the whole batch and SQLite's own error text in
    // brackets, not just the statement that failed.
    EXPECT_NE(log.find("Couldn't do both: " + sql + " [no such table: Missing]."), std::string::npos) << log;
    // The statement before the failing one keeps its effect: the batch is not rolled back as a
    // whole.
    EXPECT_EQ(value("SELECT email FROM Settings;"), "first");
    EXPECT_TRUE(Utilities::runSql("UPDATE Settings SET email = 'second';", "m"));
}

TEST_F(UtilitiesSqlTest, CloseThenQueryReopens) {
    exec("UPDATE Settings SET email = 'kept';");
    Utilities::closeDataBase();
    EXPECT_EQ(value("SELECT email FROM Settings;"), "kept");
    EXPECT_NE(Utilities::theDateBase(), nullptr);
}

TEST_F(UtilitiesSqlTest, FoldersLieInDocuments) {
    Utilities::detachDataBase();
    EXPECT_EQ(Utilities::theReceiptsDir(), fnd::Files::documentsPath("Receipts"));
    EXPECT_EQ(Utilities::theIconsDir(), fnd::Files::documentsPath("Icons"));
    EXPECT_EQ(Utilities::theImportDir(), fnd::Files::documentsPath("Import"));

    const std::string import = Utilities::theImportDir();
    ASSERT_TRUE(fnd::Files::writeAtomically(fnd::Files::join(import, "bank.ofx"), "x"));
    // A subdirectory as well as a file, so the clean-up must remove both kinds of entry.
    ASSERT_TRUE(fnd::Files::createDirectory(fnd::Files::join(import, "sub")));
    Utilities::cleanUpImportDir();
    EXPECT_TRUE(fnd::Files::list(import).empty());
}

TEST_F(UtilitiesSqlTest, TheRoutineGivesTheOnlyDeviceRowThisDevice) {
    struct Case {
        const char* name;
        const char* setup;
        bool adopted;
    };
    // The row is taken over only when it is the only one and the device is in no group; each of
    // the other two cases breaks one of these conditions.
    const Case cases[] = {
        {"single row, no group", "UPDATE DeviceInfo SET deviceId = 'other';", true},
        {"two rows", "UPDATE DeviceInfo SET deviceId = 'other'; INSERT INTO DeviceInfo (deviceId) VALUES ('third');",
         false},
        {"in a group", "UPDATE DeviceInfo SET deviceId = 'other'; UPDATE SyncInfo SET inAGroup = 'Y';", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own open, which starts the routine's delay anew and discards the
        // rows of the case before.
        openFreshDatabase();
        exec(c.setup);
        // This brings the time since the open to 9.5 seconds, when the row must still be
        // unchanged. One more second makes 10.5, so the routine has to run between the two.
        fnd::RunLoop::main().advance(8.5);  // the open was 1 second ago
        EXPECT_EQ(value("SELECT deviceId FROM DeviceInfo WHERE key = 1;"), "other");
        fnd::RunLoop::main().advance(1.0);
        EXPECT_EQ(value("SELECT deviceId FROM DeviceInfo WHERE key = 1;"), c.adopted ? DbSync::getDeviceID() : "other");
    }
}

TEST_F(UtilitiesSqlTest, AnUnopenableFileFailsQuietlyAndIsRetried) {
    // A first start: no device file either, so the device check of the open queries the file too.
    clearDocuments();
    // A directory with the database's name makes every attempt to open it fail.
    ASSERT_TRUE(fnd::Files::createDirectory(fnd::Files::documentsPath("brivane.db")));
    testing::internal::CaptureStderr();
    EXPECT_EQ(Utilities::theDateBase(), nullptr);
    EXPECT_EQ(value("SELECT 1;"), "");
    EXPECT_FALSE(Utilities::runSql("SELECT 1;", "m"));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("brivane.db is not a file"), std::string::npos);
    // A failed open leaves no routine behind to open again (and schedule more of itself).
    testing::internal::CaptureStderr();
    // Thirty seconds is well past the delay of the routine that follows a successful open, so one
    // left behind would have run by now.
    fnd::RunLoop::main().advance(30.0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(fnd::RunLoop::main().pendingTimers(), 0u);

    fnd::Files::remove(fnd::Files::documentsPath("brivane.db"));
    // The version file goes too, so the next query starts without either file, creates a new
    // database and finds its 8 initial categories.
    fnd::Files::remove(fnd::Files::documentsPath("version.plist"));
    EXPECT_EQ(value("SELECT count(*) FROM Category;"), "8");
}

}  // namespace
