#pragma once
// The ledger of the report tests (tests/fixtures/reports/ledger.sql) and its receipt photos.
#include <string>
#include <vector>

namespace testenv {

struct ReportLedger {
    static constexpr int checking = 1;
    static constexpr int savings = 2;
    static constexpr int diner = 1;
    static constexpr int grocer = 2;

    // The expenses of December with a photo, in the order of the expense section.
    static std::vector<int> receiptKeys() { return {1, 3}; }
    static std::string receiptBytes(int expenseKey) { return "JPEG photo of expense " + std::to_string(expenseKey); }
    // n more groceries in December, "Bulk item 1" to "Bulk item n", each 1.00.
    static void addManyExpenses(int n);
};

// Loads the ledger into the open database and writes the photos into the receipts folder.
void fillReportLedger();

}  // namespace testenv
