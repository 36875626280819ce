/*
 * Fills the open ledger database for the report tests from a SQL fixture, writes the receipt
 * photos that belong to it, and can add a run of numbered expenses for tests of long sections.
 */
#include "ledger/exchange/ReportLedger.h"

#include <gtest/gtest.h>
#include <sqlcipher/sqlite3.h>

#include "Classes/ledger/core/Utilities.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Sql.h"
#include "ledger/exchange/ExchangeTestSupport.h"

namespace testenv {

void ReportLedger::addManyExpenses(int n) {
    for (int i = 1; i <= n; ++i)
        ASSERT_TRUE(Utilities::runSql(
            fnd::sql("INSERT INTO Expense (date, catKey, subCatKey, amount, periods, notes, isDetailEntry, masterKey, "
                     "payFrom, payeeKey) VALUES ('2026-12-20', 2, 3, 1, 1, %@, 'Y', -1, 1, 0);",
                     "Bulk item " + std::to_string(i)),
            "bulk expense"));
}

void fillReportLedger() {
    const std::string sql = fileText(BRIVANE_FIXTURES "/reports/ledger.sql");
    // sqlite3_exec succeeds on an empty string, so without this check the tests would go on with a
    // ledger that was never filled.
    ASSERT_FALSE(sql.empty());
    char* error = nullptr;
    ASSERT_EQ(sqlite3_exec(Utilities::theDateBase(), sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << (error ? error : "");
    for (int key : ReportLedger::receiptKeys())
        ASSERT_TRUE(
            fnd::Files::writeAtomically(fnd::Files::join(Utilities::theReceiptsDir(), std::to_string(key) + ".jpg"),
                                        ReportLedger::receiptBytes(key)));
}

}  // namespace testenv
