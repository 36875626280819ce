/*
 * Builds Income records from rows by column position, so kColumns and the indexes in `read` must
 * stay in step. byKey fetches one row with that list and reads it the same way.
 */
#include "Classes/screens/entry/IncomeRows.h"

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/RecordRows.h"
#include "Classes/ledger/core/Utilities.h"
#include "Platform/foundation/Sql.h"

Income IncomeRows::read(const fnd::SqlStatement& row, const std::string& homeCurrency) {
    Income income;
    income.key = row.columnInt(0);
    income.date = row.columnText(1);
    income.name = row.columnText(2);
    income.amount = row.columnDouble(3);
    income.notes = row.columnText(4);
    income.masterKey = row.columnInt(5);
    income.addIncomeTo = row.columnInt(6);
    income.currency = RecordRows::currency(row, 7, homeCurrency);
    // Column 8 is the currency amount; column 3, the plain amount, is its fallback.
    income.currencyAmount = RecordRows::currencyAmount(row, 8, 3);
    return income;
}

std::optional<Income> IncomeRows::byKey(int key) {
    fnd::SqlStatement row(Utilities::theDateBase(),
                          fnd::sql("SELECT %@ FROM Income WHERE key = %d;", fnd::SqlFragment(kColumns), key));
    // No row under the key gives an empty optional, not a blank Income.
    if (!row.step()) return std::nullopt;
    return read(row, BVAppSettings::getNativeCurrency());
}
