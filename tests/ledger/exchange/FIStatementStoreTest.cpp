/*
 * Takes sample bank files through decoding and parsing into the store, then checks both the counts
 * the store returns and the FITrans rows themselves. A row counts as already imported per account
 * and for as long as its FITrans row exists, whatever its state. The remaining tests cover an
 * insert the database refuses and the hints that classify a row by account, type and name.
 */
#include <gtest/gtest.h>

#include "Classes/ledger/exchange/BankFileText.h"
#include "Classes/ledger/exchange/FIStatementParser.h"
#include "Classes/ledger/exchange/FIStatementStore.h"
#include "ledger/exchange/BankImportTestSupport.h"
#include "support/TestEnv.h"

namespace {

class FIStatementStoreTest : public testenv::DbTest {};

// Only decodes and parses; the caller does the storing. A name that does not end in ".csv" goes to
// the OFX parser. The 2 is the number of decimals of the account.
FIStatement storedSample(const std::string& file, int account) {
    const std::string text = BankFileText::decode(banktest::sampleFile(file)).text;
    return file.ends_with(".csv") ? FIStatementParser::processCSVData(text, account, 2)
                                  : FIStatementParser::processOFXData(text, account, 2);
}

TEST_F(FIStatementStoreTest, AStatementStoredTwiceAddsItsTransactionsOnce) {
    const int account = banktest::addAccount("Checking");
    const int other = banktest::addAccount("Savings");
    for (const char* file : {"ofxparse/fixtures/checking.ofx", "brivane/statement-semicolon.csv"}) {
        SCOPED_TRACE(file);
        // Rows left by the previous file would add to the total of 2 * n checked below.
        exec("DELETE FROM FITrans;");
        const FIStatement statement = storedSample(file, account);
        ASSERT_TRUE(statement.ok);
        const int n = static_cast<int>(statement.rows.size());
        const FIStoreResult first = FIStatementStore::store(statement, account);
        EXPECT_EQ(first.written, n);
        const FIStoreResult second = FIStatementStore::store(statement, account);
        EXPECT_EQ(second.written, 0);
        EXPECT_EQ(second.alreadyImported, n);
        EXPECT_EQ(FIStatementStore::store(statement, other).written, n) << "another account keeps its own";
        // n rows for each of the two accounts; the repeated store in between added none.
        EXPECT_EQ(value("SELECT count(*) FROM FITrans;"), std::to_string(2 * n));
    }
}

TEST_F(FIStatementStoreTest, ProcessedRowsKeepTheirTransactionsFromComingBack) {
    const int account = banktest::addAccount("Checking");
    const FIStatement statement = storedSample("brivane/statement-comma.csv", account);
    FIStatementStore::store(statement, account);
    exec("UPDATE FITrans SET processState = 'P';");
    EXPECT_EQ(FIStatementStore::store(statement, account).written, 0);
    // No record of the import outlives the rows, so the same statement is new again.
    exec("DELETE FROM FITrans;");
    EXPECT_EQ(FIStatementStore::store(statement, account).written, static_cast<int>(statement.rows.size()))
        << "rows removed by the delete command can come back";
}

TEST_F(FIStatementStoreTest, ARowThatCannotBeWrittenIsCountedAndTheOthersStay) {
    const int account = banktest::addAccount("Checking");
    // ABORT undoes the one insert and leaves an open transaction usable, which lets the other rows
    // stay.
    exec(
        "CREATE TRIGGER refuse BEFORE INSERT ON FITrans WHEN NEW.name = 'SALARY' BEGIN SELECT RAISE(ABORT, 'no'); "
        "END;");
    const FIStatement statement = storedSample("brivane/statement-comma.csv", account);
    const FIStoreResult result = FIStatementStore::store(statement, account);
    // Holds only while the sample has exactly one row named SALARY.
    EXPECT_EQ(result.failed, 1);
    EXPECT_EQ(result.written, static_cast<int>(statement.rows.size()) - 1);
    EXPECT_EQ(value("SELECT count(*) FROM FITrans WHERE name = 'SALARY';"), "0");
}

TEST_F(FIStatementStoreTest, HintsAreTheAccountsInKeyOrderWithTheStoredMatchLength) {
    const int account = banktest::addAccount("Checking");
    exec(
        "INSERT INTO FIHints (accountKey, trnType, name, processAs, catKey, subCatKey, payeeKey, account2Key) VALUES "
        "(" +
        std::to_string(account) + ", 'DEBIT', 'GROCERY MART #9', 0, 3, 4, 0, 0);");
    exec("UPDATE Settings SET importMatchLength = '';");
    FITrans row;
    row.accountKey = account;
    row.trnType = "DEBIT";
    row.name = "Anything at all";
    FIStatementStore::hintsFor(account).classify(row, -1);
    EXPECT_EQ(row.processState, 'R') << "an empty match length matches every hint of the type";
    EXPECT_EQ(row.subCatKey, 4);
    exec("UPDATE Settings SET importMatchLength = 8;");
    row.name = "grocery mart #1";
    FIStatementStore::hintsFor(account).classify(row, -1);
    EXPECT_EQ(row.processState, 'R');
    FITrans other = row;
    // Set back from 'R' so that a hint wrongly taken from another account would show.
    other.processState = 'U';
    FIStatementStore::hintsFor(account + 1).classify(other, -1);
    EXPECT_EQ(other.processState, 'U');
}

}  // namespace
