/*
 * Turns a selected row into a record by column position alone, so the numbers here and the column
 * lists in the header form one contract. Adding, removing or moving a column in a list means
 * renumbering its reader, and nothing checks that the two agree. The currency helpers fill in what
 * a row stores as NULL, so the transfer and recurring readers hand on a currency and an amount in
 * it without marking which were stored. The recurring readers feed the generation of due entries,
 * which reads further schedule columns straight after a kind's own.
 */
#include "Classes/ledger/core/RecordRows.h"

#include <string>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/BillValue.h"
#include "Classes/ledger/core/Utilities.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"

namespace {

// Goes by the first character and is case-sensitive: "Y" and "Yes" count as marked, "y" and an
// empty text do not.
bool generateNowOf(const fnd::SqlStatement& row, int column) { return row.columnText(column).starts_with("Y"); }

}  // namespace

// Takes columns 0 to 12 of kBillColumns.
Bill RecordRows::bill(const fnd::SqlStatement& row) {
    Bill bill;
    bill.key = row.columnInt(0);
    bill.payeeKey = row.columnInt(1);
    bill.amount = row.columnDouble(2);
    bill.dueDate = row.columnText(3);
    // Compares the whole text, unlike the generateNow flag: here "Yes" would read as unpaid.
    bill.paid = row.columnText(4) == "Y";
    bill.expenseKey = row.columnInt(5);
    bill.billType = row.columnInt(6);
    // Columns 2, 7 and 8 are the amount, the currency and the amount in that currency.
    BillValue::set(bill, BillValue::ofRow(row, 2, 7, 8));
    bill.catKey = row.columnInt(9);
    bill.subCatKey = row.columnInt(10);
    bill.fromAccountKey = row.columnInt(11);
    bill.notes = row.isNull(12) ? "" : row.columnText(12);
    return bill;
}

Transfer RecordRows::transfer(const fnd::SqlStatement& row) {
    Transfer transfer;
    transfer.key = row.columnInt(0);
    transfer.transferDate = row.columnText(1);
    transfer.fromAccount = row.columnInt(2);
    transfer.toAccount = row.columnInt(3);
    transfer.amount = row.columnDouble(4);
    transfer.notes = row.columnText(5);
    transfer.billKey = row.columnInt(6);
    transfer.currency = currency(row, 7);
    // The last argument is the position of this kind's amount column, which differs between kinds:
    // 4 here, 2 for an income, 3 for an expense or bill definition.
    transfer.currencyAmount = currencyAmount(row, 8, 4);
    return transfer;
}

// The list has 12 columns, 0 to 11, so the modulus that generation selects after them is column
// 12.
RecurringIncome RecordRows::recurringIncome(const fnd::SqlStatement& row) {
    RecurringIncome income;
    income.key = row.columnInt(0);
    income.name = row.columnText(1);
    income.amount = row.columnDouble(2);
    income.startDate = row.columnText(3);
    income.nextGenDate = row.columnText(4);
    income.timesAYear = row.columnInt(5);
    income.notes = row.columnText(6);
    income.addIncomeTo = row.columnInt(7);
    income.currency = currency(row, 8);
    income.currencyAmount = currencyAmount(row, 9, 2);
    income.endDate = row.columnText(10);
    income.generateNow = generateNowOf(row, 11);
    return income;
}

// Neither the modulus nor the start date is in this list; generation reads them from columns 11
// and 12, right after it.
RecurringTransfer RecordRows::recurringTransfer(const fnd::SqlStatement& row) {
    RecurringTransfer transfer;
    transfer.key = row.columnInt(0);
    transfer.name = row.columnText(1);
    transfer.fromAccount = row.columnInt(2);
    transfer.toAccount = row.columnInt(3);
    transfer.amount = row.columnDouble(4);
    transfer.timesAYear = row.columnInt(5);
    transfer.nextGenDate = row.columnText(6);
    transfer.currency = currency(row, 7);
    transfer.currencyAmount = currencyAmount(row, 8, 4);
    transfer.endDate = row.columnText(9);
    transfer.generateNow = generateNowOf(row, 10);
    return transfer;
}

RecurringExpense RecordRows::recurringExpense(const fnd::SqlStatement& row) {
    RecurringExpense expense;
    expense.key = row.columnInt(0);
    expense.catKey = row.columnInt(1);
    expense.subCatKey = row.columnInt(2);
    // Stays text, so the update that follows a generated expense passes on the same characters;
    // only the entry's own amount is computed from a number.
    expense.amount = row.columnText(3);
    expense.timesAYear = row.columnInt(4);
    expense.nextGenDate = row.columnText(5);
    expense.payFrom = row.columnInt(6);
    expense.payee = row.columnInt(7);
    expense.modulus = row.columnInt(8);
    expense.currency = currency(row, 9);
    expense.currencyAmount = currencyAmount(row, 10, 3);
    expense.endDate = row.columnText(11);
    expense.generateNow = generateNowOf(row, 12);
    return expense;
}

RecurringBill RecordRows::recurringBill(const fnd::SqlStatement& row) {
    RecurringBill bill;
    bill.key = row.columnInt(0);
    bill.billType = row.columnInt(1);
    bill.payeeOrAccountKey = row.columnInt(2);
    // Also kept as text; it becomes a number only when a bill is added from the definition.
    bill.amount = row.columnText(3);
    bill.nextGenDate = row.columnText(4);
    bill.recurringIndex = row.columnInt(5);
    bill.modulus = row.columnInt(6);
    bill.currency = currency(row, 7);
    bill.currencyAmount = currencyAmount(row, 8, 3);
    bill.endDate = row.columnText(9);
    bill.generateNow = generateNowOf(row, 10);
    bill.catKey = row.columnInt(11);
    bill.subCatKey = row.columnInt(12);
    bill.fromAccountKey = row.columnInt(13);
    bill.notes = row.columnText(14);
    return bill;
}

// Only NULL falls back to the home currency; an empty text that is stored comes back empty.
std::string RecordRows::currency(const fnd::SqlStatement& row, int column) {
    return row.isNull(column) ? BVAppSettings::getNativeCurrency() : row.columnText(column);
}

std::string RecordRows::currency(const fnd::SqlStatement& row, int column, const std::string& home) {
    return row.isNull(column) ? home : row.columnText(column);
}

// Tests its own column, not the currency's, so each falls back independently. With an amount text
// of "12.50" and NULL in the currency amount column, the answer is "12.50", taken as text and not
// formatted from the record's double.
std::string RecordRows::currencyAmount(const fnd::SqlStatement& row, int column, int amountColumn) {
    return row.isNull(column) ? row.columnText(amountColumn) : row.columnText(column);
}

std::string RecordRows::accountCurrency(int accountKey) {
    return accountCurrencyOf(Utilities::getSingleValueFromSql(
        fnd::sql("SELECT currency FROM Account WHERE key = %d;", accountKey), "Couldn't get account currency"));
}

// Here the empty text stands for the home currency too, because a single value fetched as a string
// has no separate NULL to test.
std::string RecordRows::accountCurrencyOf(const std::string& stored) {
    return stored.empty() ? BVAppSettings::getNativeCurrency() : stored;
}
