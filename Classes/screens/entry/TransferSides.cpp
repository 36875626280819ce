#include "Classes/screens/entry/TransferSides.h"

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/entry/AccountViewController.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Sql.h"

void TransferSides::bind(ui::TextField& amountField, ui::Label& currencyLabel, ui::Label& convertedLabel) {
    amountField_ = &amountField;
    currencyLabel_ = &currencyLabel;
    convertedLabel_ = &convertedLabel;
}

std::string TransferSides::accountCurrency(int accountKey) {
    const std::string code =
        Utilities::getSingleValueFromSql(fnd::sql("SELECT currency FROM Account WHERE key = %d;", accountKey), "");
    return code.empty() ? BVAppSettings::getNativeCurrency() : code;
}

std::string TransferSides::accountName(int accountKey) {
    return Utilities::getSingleValueFromSql(fnd::sql("SELECT Name from Account where key = %d;", accountKey), "");
}

std::string TransferSides::amountText(double amount) { return fnd::format(BVAppSettings::getcFormat(), amount); }

std::string TransferSides::currency() const { return currencyLabel_->text(); }

double TransferSides::fromAmount() const { return fnd::numberFromText(amountField_->text()); }

void TransferSides::show(const std::string& currency, const std::string& currencyAmount, const std::string& toCurrency,
                         double amount) {
    currencyLabel_->setText(currency);
    amountField_->setText(currencyAmount);
    nativeCurrency = toCurrency;
    nativeAmount = amountText(amount);
    showConverted();
}

void TransferSides::showConverted() {
    if (currency() == nativeCurrency)
        convertedLabel_->setText("");
    else
        convertedLabel_->setText(
            fnd::format(BVAppSettings::getCurrencyFormat(), nativeCurrency, fnd::numberFromText(nativeAmount)));
}

void TransferSides::fromCurrencyChosen(const std::string& code) {
    currencyLabel_->setText(code);
    const double rate = Utilities::getExchangeRateFrom(code, nativeCurrency);
    amountField_->setText(amountText(rate == 0 ? 0 : fnd::numberFromText(nativeAmount) / rate));
    showConverted();
}

void TransferSides::toCurrencyChosen(const std::string& code) {
    nativeCurrency = code;
    nativeAmount = amountText(Utilities::getExchangeRateFrom(currency(), nativeCurrency) * fromAmount());
    showConverted();
}

void TransferSides::amountPadAnswered(const std::string& code, const std::string& currencyAmount,
                                      const std::string& amount) {
    amountField_->setText(currencyAmount);
    currencyLabel_->setText(code);
    nativeAmount = amount;
    if (code == nativeCurrency)
        convertedLabel_->setText("");
    else
        convertedLabel_->setText(fnd::format("%@ %@", nativeCurrency, nativeAmount));
}

bool TransferSides::matchAccounts(int fromAccountKey, int toAccountKey) const {
    return accountCurrency(fromAccountKey) == currency() && accountCurrency(toAccountKey) == nativeCurrency;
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
