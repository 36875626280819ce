#pragma once
// What a bill is worth: its currency amount in its currency, the amount as the person entered it.
// Every list, total, report and forecast reads a bill as this one value and counts it in another
// currency at the rates stored today (as the home figures count bills); a bill in a currency without a
// known rate is counted nowhere, and the figure that leaves it out says so. A row without a currency
// amount (a bill of a version before currencies, a peer's change without one) is its `amount` column in
// its currency.
//
// The `amount` column holds the bill in the currency its payment counts in, as the forms always wrote
// it and as earlier versions read it: the home currency for a bill paid by an expense (so the home
// amount it was saved with, at the rate of its day), the receiving account's currency for one paid by
// a transfer. Ledgers also hold transfer bills whose `amount` is the home value (as the schema
// describes the column), so for a transfer bill nothing reads it where the currency amount is set.
#include <optional>
#include <string>

#include "Classes/ledger/core/Bill.h"
#include "Classes/ledger/core/Money.h"
#include "Classes/ledger/core/RecurringBill.h"

namespace fnd {
class SqlStatement;
}

class BillValue {
public:
    // A row's bill: `currencyColumn` and `currencyAmountColumn` of the row, a NULL or empty currency
    // being the home currency and a NULL currency amount the `amountColumn`'s.
    static Money ofRow(const fnd::SqlStatement& row, int amountColumn, int currencyColumn, int currencyAmountColumn);
    // A record's bill, from the currency and currency amount its reader filled in.
    static Money of(const Bill& bill);
    static Money of(const RecurringBill& bill);
    // Fills a record's currency and currency amount with `value` (its code, its plain text): what every
    // reader of bill rows fills in from ofRow, so that `of` gives that value back.
    static void set(Bill& bill, const Money& value);
    static void set(RecurringBill& bill, const Money& value);

    // `amount` in `currency` at the stored rates: the amount itself when it is in that currency; nothing
    // when no rate between the two is known.
    static std::optional<Money> in(const Money& amount, const std::string& currency);
    // The currency whose unknown rate into the home currency keeps `amount` from being counted in
    // `currency` (where `in` answers nothing): its own when it has none, else `currency`.
    static std::string withoutRate(const Money& amount, const std::string& currency);
    // The bill in the currency its payment counts in (`currency`: the home currency for a bill paid by an
    // expense, the receiving account's for one paid by a transfer): the bill itself in its own currency;
    // for a bill paid by an expense the home amount it was stored with, at the rate of its day, as every
    // version stores it; else the bill at the stored rates. Nothing when no rate is known, for either
    // kind: a bill in a currency without a rate was stored one for one by earlier versions.
    static std::optional<Money> inPayment(const Bill& bill, const std::string& currency);
    static std::optional<Money> inPayment(const RecurringBill& bill, const std::string& currency);
};
