#pragma once
// The two sides of a transfer as the transfer forms keep them: what leaves the from account (the
// amount field, in the currency label's code) and what arrives in the to account (`nativeAmount`,
// in `nativeCurrency`, the to account's currency). Each side is an amount of its own currency, with
// that currency's decimals, as plain decimal text. Choosing an account converts the other side at
// the stored rates into the chosen currency's decimals; the converted-amount label shows the to side
// whenever the currencies differ. Between currencies without a known rate nothing is converted: the
// to side stays unknown (and the from side zero, or unknown where a bill fixes the to side) until the
// amount pad answers both sides or the rate is given.
//
// An account whose currency is NULL or empty counts in the home currency, in the conversion and in
// the check that both sides match their accounts.
#include <memory>
#include <optional>
#include <string>

#include "Classes/ledger/core/Money.h"
#include "Classes/screens/entry/AmountInputController.h"
#include "Classes/screens/entry/ChildViewControllerDelegate.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/TextField.h"

class TransferSides {
public:
    std::string nativeCurrency;  // the to side's code; the home currency until a to account is chosen
    std::string nativeAmount;    // the to side's amount, plain text in its currency's decimals

    // The form's amount field, currency label and converted-amount label.
    void bind(ui::TextField& amountField, ui::Label& currencyLabel, ui::Label& convertedLabel);

    // The stored sides of a transfer: the from side as stored text, the to side as the stored number.
    void show(const std::string& currency, const std::string& currencyAmount, const std::string& toCurrency,
              double amount);
    // A bill to pay into an account in `toCurrency`: the from side is the bill, the to side what arrives
    // (BillValue::inPayment; unknown when no rate is known).
    void showBill(const Money& bill, const std::string& toCurrency, const std::optional<Money>& arriving);
    // A from account in `currency` was chosen: the from side is converted from the to side.
    void fromCurrencyChosen(const std::string& currency);
    // The from side is `leaving` in `currency`; unknown while no rate tells it.
    void showFrom(const std::string& currency, const std::optional<Money>& leaving);
    // A to account in `currency` was chosen: the to side is converted from the from side.
    void toCurrencyChosen(const std::string& currency);
    // The amount pad's answer.
    void amountPadAnswered(const std::string& currency, const std::string& currencyAmount, const std::string& amount);

    // The code in the currency label, and the amount each side holds.
    std::string currency() const;
    Money fromAmount() const;
    Money toAmount() const;
    // Whether the from account counts in the from side's currency and the to account in the to side's.
    bool matchAccounts(int fromAccountKey, int toAccountKey) const;
    // Whether both sides are known: neither waits for a rate between the sides.
    bool known() const;
    // The words refusing a save while a side is unknown (no rate between the sides); else "".
    std::string missingRate() const;

    // The amount pad on both sides: the from side being typed, the to side as the native amount.
    std::shared_ptr<AmountInputController> amountPad(AmountInputControllerDelegate* delegate) const;
    // The account picker for one side of a transfer, answering with `context`.
    static std::shared_ptr<ui::ViewController> accountPicker(ChildViewControllerDelegate* delegate,
                                                             const std::string& context);

    // An account's name.
    static std::string accountName(int accountKey);

private:
    void showConverted();

    ui::TextField* amountField_ = nullptr;
    ui::Label* currencyLabel_ = nullptr;
    ui::Label* convertedLabel_ = nullptr;
};
