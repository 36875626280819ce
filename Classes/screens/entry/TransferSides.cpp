/*
 * Keeps both sides of a transfer in step while accounts, rates and amounts change. The from side
 * lives in the form's own field and label, the to side in nativeAmount and nativeCurrency, and the
 * methods that change a side finish by redrawing the converted label. An empty text marks a side
 * as unknown, which is different from a zero amount.
 */
#include "Classes/screens/entry/TransferSides.h"

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/RecordRows.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/entry/AccountViewController.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Sql.h"

// Keeps plain pointers, so the three controls must outlive this object; bind has to run before any
// method that reads or shows a side.
void TransferSides::bind(ui::TextField& amountField, ui::Label& currencyLabel, ui::Label& convertedLabel) {
    amountField_ = &amountField;
    currencyLabel_ = &currencyLabel;
    convertedLabel_ = &convertedLabel;
}

std::string TransferSides::accountName(int accountKey) {
    return Utilities::getSingleValueFromSql(fnd::sql("SELECT Name from Account where key = %d;", accountKey), "");
}

std::string TransferSides::currency() const { return currencyLabel_->text(); }

// An empty field reads as zero here, so only known() can tell an unknown side from a zero one.
Money TransferSides::fromAmount() const { return Money::fromStoredTextOrZero(amountField_->text(), currency()); }

Money TransferSides::toAmount() const { return Money::fromStoredTextOrZero(nativeAmount, nativeCurrency); }

void TransferSides::show(const std::string& currency, const std::string& currencyAmount, const std::string& toCurrency,
                         double amount) {
    currencyLabel_->setText(currency);
    amountField_->setText(currencyAmount);
    nativeCurrency = toCurrency;
    // The stored number becomes text with the currency's decimals: 12.5 in a currency of two
    // decimals reads 12.50.
    nativeAmount = Money::fromStored(amount, toCurrency).plain();
    showConverted();
}

void TransferSides::showBill(const Money& bill, const std::string& toCurrency, const std::optional<Money>& arriving) {
    currencyLabel_->setText(bill.currency());
    amountField_->setText(bill.plain());
    nativeCurrency = toCurrency;
    nativeAmount = arriving ? arriving->plain() : std::string();
    showConverted();
}

void TransferSides::showConverted() {
    // Equal codes are tested first, so the label stays blank for them even while a side is empty.
    // With EUR leaving and 11.00 USD arriving it reads "USD 11.00".
    if (currency() == nativeCurrency)
        convertedLabel_->setText("");
    else if (!known())
        convertedLabel_->setText(L("No exchange rate"));
    else
        convertedLabel_->setText(fnd::format("%@ %@", nativeCurrency, nativeAmount));
}

void TransferSides::fromCurrencyChosen(const std::string& code) {
    currencyLabel_->setText(code);
    const auto rate = Utilities::knownExchangeRateFrom(nativeCurrency, code);
    // Starts from the to side, which still has its old currency; the field's digits belong to the
    // previous from currency and are replaced below.
    const auto from = rate ? toAmount().convertedTo(code, *rate) : std::nullopt;
    // Without a rate the field gets a zero, not an empty text, so known() then depends on the to
    // side alone.
    amountField_->setText(from.value_or(Money::zero(code)).plain());
    showConverted();
}

void TransferSides::showFrom(const std::string& code, const std::optional<Money>& leaving) {
    currencyLabel_->setText(code);
    amountField_->setText(leaving ? leaving->plain() : std::string());
    showConverted();
}

void TransferSides::toCurrencyChosen(const std::string& code) {
    // Must be set before the lookup, which asks for the rate into the new code.
    nativeCurrency = code;
    const auto rate = Utilities::knownExchangeRateFrom(currency(), nativeCurrency);
    const auto to = rate ? fromAmount().convertedTo(nativeCurrency, *rate) : std::nullopt;
    // Left empty when there is no rate, so that known() turns false and a save is held back.
    nativeAmount = to ? to->plain() : std::string();
    showConverted();
}

bool TransferSides::known() const { return !nativeAmount.empty() && !amountField_->text().empty(); }

std::string TransferSides::missingRate() const {
    if (known()) return "";
    return fnd::format(L("No exchange rate is known for %@ in %@: enter the amount with the amount pad."), currency(),
                       nativeCurrency);
}

void TransferSides::amountPadAnswered(const std::string& code, const std::string& currencyAmount,
                                      const std::string& amount) {
    amountField_->setText(currencyAmount);
    currencyLabel_->setText(code);
    nativeAmount = amount;
    showConverted();
}

bool TransferSides::matchAccounts(int fromAccountKey, int toAccountKey) const {
    // The pad lets the user change the currency, so a side's code can differ from that of its
    // account.
    return RecordRows::accountCurrency(fromAccountKey) == currency() &&
           RecordRows::accountCurrency(toAccountKey) == nativeCurrency;
}

std::shared_ptr<AmountInputController> TransferSides::amountPad(AmountInputControllerDelegate* delegate) const {
    auto pad = ScreenCatalogue::open<AmountInputController>("AmountInputController");
    if (!pad) return nullptr;
    pad->currencyButtonEnabled = true;
    pad->screentitle = L("Amount");
    pad->nativeCurrency = nativeCurrency;
    pad->amount = nativeAmount;
    pad->currency = currency();
    pad->currencyAmount = amountField_->text();
    pad->forTransfer = true;
    pad->delegate = delegate;
    return pad;
}

std::shared_ptr<ui::ViewController> TransferSides::accountPicker(ChildViewControllerDelegate* delegate,
                                                                 const std::string& context) {
    auto picker = ScreenCatalogue::open<AccountViewController>("AccountViewController");
    if (!picker) return nullptr;
    picker->selectOnly = true;
    picker->forTransfer = true;
    picker->delegate = delegate;
    picker->delegateContext = context;
    return picker;
}
