/*
 * Reads a bill as one Money value, whether from a query row or a record, and converts that value
 * between currencies at the stored rates. A missing rate travels through as an empty result, so
 * callers must handle it and not take it for zero.
 */
#include "Classes/ledger/core/BillValue.h"

#include "Classes/ledger/core/Utilities.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/SqlStatement.h"

Money BillValue::ofRow(const fnd::SqlStatement& row, int amountColumn, int currencyColumn, int currencyAmountColumn) {
    const std::string currency = row.isNull(currencyColumn) ? std::string() : row.columnText(currencyColumn);
    // Only NULL falls back to the amount column; an empty currency amount is still the one read.
    const int amount = row.isNull(currencyAmountColumn) ? amountColumn : currencyAmountColumn;
    return Money::fromStoredTextOrZero(row.columnText(amount), currency);
}

Money BillValue::of(const Bill& bill) { return Money::fromStoredTextOrZero(bill.currencyAmount, bill.currency); }

Money BillValue::of(const RecurringBill& bill) {
    return Money::fromStoredTextOrZero(bill.currencyAmount, bill.currency);
}

// Leaves the record's amount field alone, which inPayment still needs.
void BillValue::set(Bill& bill, const Money& value) {
    bill.currency = value.currency();
    bill.currencyAmount = value.plain();
}

void BillValue::set(RecurringBill& bill, const Money& value) {
    bill.currency = value.currency();
    bill.currencyAmount = value.plain();
}

namespace {

std::optional<Money> paymentAmount(int billType, double stored, const Money& value, const std::string& currency) {
    const std::string code = Money::resolved(currency);
    // Worked out even where the stored amount is returned, because its absence is what rules that
    // amount out.
    const auto atTodaysRate = BillValue::in(value, code);
    // Without a rate the stored amount says nothing: earlier versions stored such a bill one for one.
    if (atTodaysRate && value.currency() != code && billType == 0) return Money::fromStored(stored, code);
    // Reached by transfer bills, by bills already in the payment currency, and empty when no rate
    // is known.
    return atTodaysRate;
}

}  // namespace

std::optional<Money> BillValue::inPayment(const Bill& bill, const std::string& currency) {
    return paymentAmount(bill.billType, bill.amount, of(bill), currency);
}

std::optional<Money> BillValue::inPayment(const RecurringBill& bill, const std::string& currency) {
    return paymentAmount(bill.billType, fnd::numberFromText(bill.amount), of(bill), currency);
}

std::optional<Money> BillValue::in(const Money& amount, const std::string& currency) {
    const std::string code = Money::resolved(currency);
    // No rate is looked up for the same currency, so this works even for one without a rate.
    if (amount.currency() == code) return amount;
    const auto rate = Utilities::knownExchangeRateFrom(amount.currency(), code);
    if (!rate) return std::nullopt;
    return amount.convertedTo(code, *rate);
}

std::string BillValue::withoutRate(const Money& amount, const std::string& currency) {
    return Utilities::rateToHome(amount.currency()) ? Money::resolved(currency) : amount.currency();
}
