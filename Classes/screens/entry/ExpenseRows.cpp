/*
 * Builds an Expense from a joined row purely by column position, so the header's column lists and
 * the indexes in `read` must change together. byKey runs its own one-row query and passes the
 * result through the same `read`.
 */
#include "Classes/screens/entry/ExpenseRows.h"

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/RecordRows.h"
#include "Classes/ledger/core/Utilities.h"
#include "Platform/foundation/Sql.h"

Expense ExpenseRows::read(const fnd::SqlStatement& row, const std::string& homeCurrency) {
    Expense e;
    e.key = row.columnInt(0);
    e.date = row.columnText(1);
    e.catKey = row.columnInt(2);
    e.subCatKey = row.columnInt(3);
    e.catName = row.columnText(4);
    e.subCatName = row.columnText(5);
    e.amount = row.columnDouble(6);
    e.periods = row.columnInt(7);
    e.notes = row.columnText(8);
    e.isDetailEntry = row.columnText(9).starts_with("Y");
    e.masterKey = row.columnInt(10);
    e.icon = row.columnText(11);
    e.payFrom = row.columnInt(12);
    e.payeeKey = row.columnInt(13);
    e.billKey = row.columnInt(14);
    e.currency = RecordRows::currency(row, 15, homeCurrency);
    e.currencyAmount = RecordRows::currencyAmount(row, 16, 6);
    // The shorter list ends at index 16, so index 17 is read only when the statement has it;
    // without it the flag keeps the record's default.
    if (row.columnCount() > 17) e.includesReceipt = row.columnText(17).starts_with("Y");
    return e;
}

std::optional<Expense> ExpenseRows::byKey(int key) {
    // The left joins keep an expense whose category or subcategory row is gone; an inner join
    // would make it look as if the key did not exist.
    fnd::SqlStatement row(Utilities::theDateBase(),
                          fnd::sql("SELECT %@ FROM Expense LEFT JOIN Category C ON Expense.catKey = C.key LEFT JOIN "
                                   "SubCategory S ON subCatKey = S.key WHERE Expense.key = %d;",
                                   fnd::SqlFragment(kColumnsWithReceipt), key));
    if (!row.step()) return std::nullopt;
    return read(row, BVAppSettings::getNativeCurrency());
}
