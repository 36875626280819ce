#pragma once
// The rows of bills, transfers and recurring definitions, read into their records. Every reader selects a
// kind's columns in the order given here (more columns may follow them) and reads the row with the
// kind's reader, so a row means the same record on every screen, report, write and generation.
#include <string>

#include "Classes/ledger/core/Bill.h"
#include "Classes/ledger/core/RecurringBill.h"
#include "Classes/ledger/core/RecurringExpense.h"
#include "Classes/ledger/core/RecurringIncome.h"
#include "Classes/ledger/core/RecurringTransfer.h"
#include "Classes/ledger/core/Transfer.h"

namespace fnd {
class SqlStatement;
}

class RecordRows {
public:
    static constexpr const char* kBillColumns =
        "key, payeeKey, amount, dueDate, paid, expenseKey, billType, currency, currencyAmount, catKey, subCatKey, "
        "fromAccountKey, notes";
    // A bill's value as BillValue::ofRow reads it; its payee's name is left to the reader that shows it.
    static Bill bill(const fnd::SqlStatement& row);

    // A definition generates now only when so marked ('Y').
    static constexpr const char* kRecurringIncomeColumns =
        "key, name, amount, startDate, nextGenDate, timesAYear, notes, addIncomeTo, currency, currencyAmount, "
        "endDate, generateNow";
    static RecurringIncome recurringIncome(const fnd::SqlStatement& row);

    static constexpr const char* kRecurringTransferColumns =
        "key, name, fromAccount, toAccount, amount, timesAYear, nextGenDate, currency, currencyAmount, endDate, "
        "generateNow";
    static RecurringTransfer recurringTransfer(const fnd::SqlStatement& row);

    static constexpr const char* kRecurringExpenseColumns =
        "key, catKey, subCatKey, amount, timesAYear, nextGenDate, payFrom, payee, modulus, currency, "
        "currencyAmount, endDate, generateNow";
    // Its category and subcategory names are left to the reader that joins them.
    static RecurringExpense recurringExpense(const fnd::SqlStatement& row);

    static constexpr const char* kRecurringBillColumns =
        "key, billType, payeeOrAccountKey, amount, nextGenDate, recurringIndex, modulus, currency, currencyAmount, "
        "endDate, generateNow, catKey, subCatKey, fromAccountKey, notes";
    static RecurringBill recurringBill(const fnd::SqlStatement& row);

    static constexpr const char* kTransferColumns =
        "key, transferDate, fromAccount, toAccount, amount, notes, billKey, currency, currencyAmount";
    static Transfer transfer(const fnd::SqlStatement& row);

    // An entry's, a bill's or a definition's currency: the home currency where the row stores none
    // (NULL); its currency amount: the amount column's text where the row stores none.
    static std::string currency(const fnd::SqlStatement& row, int column);
    // The same where a list reads many rows with the home currency read once.
    static std::string currency(const fnd::SqlStatement& row, int column, const std::string& home);
    static std::string currencyAmount(const fnd::SqlStatement& row, int column, int amountColumn);
    // An account's currency: the home currency where the account stores none (NULL or empty).
    static std::string accountCurrency(int accountKey);
    static std::string accountCurrencyOf(const std::string& stored);

    // How many columns a kind's list names: where the columns a reader selects after them begin.
    static constexpr int count(const char* columns) {
        int commas = 0;
        for (const char* c = columns; *c != '\0'; ++c) commas += *c == ',' ? 1 : 0;
        return commas + 1;
    }
};
