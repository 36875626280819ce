#include "Classes/screens/entry/AmountInputController.h"

#include <cmath>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/OperationCheck.h"
#include "Classes/screens/entry/AmountText.h"
#include "Classes/screens/entry/ExchangeRateViewController.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Utf8.h"
#include "Platform/services/SystemSound.h"
#include "Platform/ui/AlertView.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/NavigationController.h"

namespace {
constexpr int kKeyboardClick = 1104;
constexpr const char* kDigitOutlets[10] = {"zero", "one", "two",   "three", "four",
                                           "five", "six", "seven", "eight", "nine"};
}  // namespace

AmountInputController::AmountInputController() : ViewController("AmountInputController") {
    outlet("displayView", displayView_);
    outlet("displayField", displayField_);
    outlet("nativeAmountField", nativeAmountField_);
    outlet("currencyField", currencyField_);
    outlet("rateField", rateField_);
    outlet("ac", ac_);
    outlet("currencySelect", currencySelect_);
    outlet("plusOrMinus", plusOrMinus_);
    outlet("plus", plus_);
    outlet("minus", minus_);
    outlet("multiply", multiply_);
    outlet("divide", divide_);
    outlet("dot", dot_);
    outlet("equal", equal_);
    outlet("clear", clear_);
    for (int i = 0; i < 10; ++i) outlet(kDigitOutlets[i], digits_[i]);
    action("digitButtonPressed", [this](ui::View& key) {
        if (auto* button = dynamic_cast<ui::Button*>(&key)) digitButtonPressed(*button);
    });
    action("dotPressed", [this](ui::View&) { dotPressed(); });
    action("plusOrMinusPressed", [this](ui::View&) { plusOrMinusPressed(); });
    action("operationButtonPressed", [this](ui::View& key) { operationButtonPressed(key.tag()); });
    action("allClearButtonPressed", [this](ui::View&) { allClearButtonPressed(); });
    action("clearButtonPressed", [this](ui::View&) { clearButtonPressed(); });
    action("currencyButtonPressed", [this](ui::View&) { currencyButtonPressed(); });
}

void AmountInputController::viewDidLoad() {
    ScreenLook::tintNavigationBar(*this);
    setTitle(screentitle);
    navigationItem().setRightBarButtonItem(ui::BarButtonItem::withTitle(L("Save"), ui::BarButtonItemStyle::Done,
                                                                        [this](ui::BarButtonItem&) { saveAmount(); }));
    for (auto* view :
         {displayView_.get(), static_cast<ui::View*>(currencyField_.get()), static_cast<ui::View*>(rateField_.get()),
          static_cast<ui::View*>(displayField_.get()), static_cast<ui::View*>(nativeAmountField_.get())})
        view->setBackgroundColor(ui::Color::clear());
    currencyField_->setTextColor(ui::Color::gray());
    rateField_->setTextColor(ui::Color::gray());
    nativeAmountField_->setTextColor(ui::Color::darkGray());
    bindKeyboard();

    keyboardClicks_ =
        Utilities::getSingleValueFromSql("select keyBoardClicks from Settings;", "Couldn't get keyboardClicks") == "Y";
    displayString_.clear();
    negative_ = false;
    rememberedOperation_ = kNone;
    result_ = 0;

    // The rate the opener's two amounts imply, else the stored rate. A currency amount of zero
    // implies no rate.
    const double native = AmountText::value(amount), typed = AmountText::value(currencyAmount);
    if (native != 0 && typed != 0 && std::isfinite(native / typed))
        rate_ = native / typed;
    else if (currency == nativeCurrency)
        rate_ = 1;
    else
        rate_ = Utilities::getExchangeRateFrom(currency, nativeCurrency);
    exchangeRate = AmountText::fullPrecision(rate_);

    currencySelect_->setEnabled(currencyButtonEnabled);
    clearDisplayStringOnNumber_ = false;
    displayField_->setText(currencyAmount);
    if (!currencyAmount.empty()) {
        const double opening = AmountText::value(currencyAmount);
        displayString_ = format(std::fabs(opening));
        negative_ = opening < 0;
        clearDisplayStringOnNumber_ = true;
    }
    currencyField_->setText(currency);
    if (currency != nativeCurrency) showRate();
    savedNativeCurrency = nativeCurrency;
    updateNativeAmount();
    showCurrency();
    view()->setBackgroundColor(ui::Color::white(0.97));
}

bool AmountInputController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    return ScreenLook::allowsOrientation(o);
}

std::string AmountInputController::displayText() const { return displayField_ ? displayField_->text() : ""; }

std::string AmountInputController::format(double x) const { return fnd::format(BVAppSettings::getcFormat(), x); }

void AmountInputController::click() const {
    if (keyboardClicks_) svc::SystemSound::play(kKeyboardClick);
}

void AmountInputController::refresh() {
    error_ = false;
    displayField_->setText(negative_ ? "-" + displayString_ : displayString_);
    updateNativeAmount();
    click();
}

void AmountInputController::updateNativeAmount() {
    if (currency == nativeCurrency) {
        nativeAmountField_->setText("");
        return;
    }
    currencyAmount = displayText();
    amount = format(AmountText::value(currencyAmount) * rate_);
    nativeAmountField_->setText(error_ ? "" : fnd::format("%@ %@", nativeCurrency, amount));
}

void AmountInputController::showRate() {
    rateField_->setText(
        fnd::format("1 %@ = %@ %@", currency, AmountText::rateCaption(exchangeRate, rate_), nativeCurrency));
}

void AmountInputController::showCurrency() {
    currencySelect_->setTitle(fnd::format(" %@", currency), ui::ControlState::Normal);
    currencySelect_->setTitle(fnd::format(" %@", currency), ui::ControlState::Highlighted);
}

void AmountInputController::startNumberIfAsked() {
    if (!clearDisplayStringOnNumber_) return;
    displayString_.clear();
    negative_ = false;
    clearDisplayStringOnNumber_ = false;
}

void AmountInputController::digitButtonPressed(ui::Button& key) {
    startNumberIfAsked();
    displayString_ += key.titleForState(ui::ControlState::Normal);
    refresh();
}

void AmountInputController::dotPressed() {
    if (displayString_.find('.') != std::string::npos) return;
    displayString_ += ".";
    refresh();
}

void AmountInputController::plusOrMinusPressed() {
    clearDisplayStringOnNumber_ = false;
    const std::string shown = displayText();
    if (displayString_.empty() && !shown.empty() && !error_) {
        const double value = AmountText::value(shown);
        displayString_ = format(std::fabs(value));
        negative_ = value < 0;
        rememberedOperation_ = kNone;
    }
    negative_ = !negative_;
    refresh();
}

void AmountInputController::operationButtonPressed(int tag) {
    clearDisplayStringOnNumber_ = false;
    double v = AmountText::value(displayString_);
    if (negative_) v = -v;
    bool showResult = true;
    switch (rememberedOperation_) {
        case kNone:
            result_ = v;
            showResult = false;
            break;
        case kAdd:
            result_ += v;
            break;
        case kSubtract:
            result_ -= v;
            break;
        case kMultiply:
            result_ *= v;
            break;
        case kDivide:
            result_ /= v;
            break;
        default:
            showResult = false;
            break;
    }
    if (!std::isfinite(result_)) {
        // Nothing is carried on from a result that is not a number; the display says so until a
        // new number or all clear.
        error_ = true;
        result_ = 0;
        tag = kNone;
        displayField_->setText(L("Error"));
        clearDisplayStringOnNumber_ = true;
    } else if (showResult) {
        displayField_->setText(format(result_));
    }
    displayString_.clear();
    negative_ = false;
    rememberedOperation_ = tag;
    updateNativeAmount();
    click();
}

// On a computer the keyboard presses the pad's keys: the digits, the point (a decimal comma too),
// Backspace, Enter for "=" and Escape for "AC".
void AmountInputController::bindKeyboard() {
    for (int i = 0; i < 10; ++i) digits_[i]->setKeyEquivalents({std::to_string(i)});
    dot_->setKeyEquivalents({".", ","});
    clear_->setKeyEquivalents({"Backspace"});
    equal_->setKeyEquivalents({"Enter"});
    ac_->setKeyEquivalents({"Escape"});
}

void AmountInputController::allClearButtonPressed() {
    clearDisplayStringOnNumber_ = false;
    displayString_.clear();
    negative_ = false;
    rememberedOperation_ = kNone;
    result_ = 0;
    refresh();
}

void AmountInputController::clearButtonPressed() {
    clearDisplayStringOnNumber_ = false;
    if (displayString_.empty()) return;
    displayString_.resize(displayString_.size() - fnd::lastCharacterLength(displayString_));
    refresh();
}

void AmountInputController::currencyButtonPressed() {
    if (!currencySelect_->isEnabled()) return;
    if (AmountText::value(displayString_) != 0) clearDisplayStringOnNumber_ = false;
    auto rates = ScreenCatalogue::open<ExchangeRateViewController>("ExchangeRateViewController");
    if (!rates || !navigationController()) return;
    rates->delegate = this;
    rates->delegateContext = "PickPaymentCurrency";
    rates->paidCurrency = currencyField_->text();
    rates->exchangeRate = exchangeRate;
    rates->defaultCurrency = nativeCurrency;
    rates->forTransfer = forTransfer;
    if (ui::Device::isTablet()) rates->setContentSizeForViewInPopover({320, 416});
    navigationController()->pushViewController(rates, true);
}

void AmountInputController::childControllerDone(ui::ViewController&, bool, const fnd::Value&, const fnd::Value& code,
                                                const fnd::Value& rateText) {
    if (code.isString() && rateText.isString()) {
        const std::string chosen = code.asString();
        if (forTransfer) {
            if (chosen != currency) std::swap(currency, nativeCurrency);
        } else {
            currency = chosen;
        }
        currencyField_->setText(currency);
        exchangeRate = rateText.asString();
        rate_ = AmountText::value(exchangeRate);
        showCurrency();
        updateNativeAmount();
        if (currency != nativeCurrency)
            showRate();
        else
            rateField_->setText("");
    }
    if (navigationController()) navigationController()->popViewController(true);
}

// A sign or a point with no digit after it is zero: the forms store numbers only.
void AmountInputController::settleDisplay() {
    if (error_ || displayText().find_first_of("0123456789") != std::string::npos) return;
    displayString_.clear();
    negative_ = false;
    displayField_->setText(format(0));
    updateNativeAmount();
}

void AmountInputController::saveAmount() {
    settleDisplay();
    const std::string shown = displayText();
    const bool numbers = AmountText::isNumber(shown) && (currency == nativeCurrency || AmountText::isNumber(amount));
    if (error_ || !numbers) {
        ui::AlertView::make(L("Not a number"), L("The amount is not a number. Clear it and enter it again."), nullptr,
                            L("OK"), {})
            ->show();
        return;
    }
    // The ledger takes no larger amount, here or from any other device of a family.
    if (!OperationCheck::amountAllowed(AmountText::value(shown)) ||
        (currency != nativeCurrency && !OperationCheck::amountAllowed(AmountText::value(amount)))) {
        ui::AlertView::make(L("Amount too large"), OperationCheck::refusalText(OperationCheck::kAmountProblem), nullptr,
                            L("OK"), {})
            ->show();
        return;
    }
    if (!delegate) return;
    if (currency == nativeCurrency)
        delegate->aiControllerDone(*this, currencyField_->text(), shown, shown);
    else if (nativeCurrency == savedNativeCurrency)
        delegate->aiControllerDone(*this, currencyField_->text(), shown, amount);
    else
        delegate->aiControllerDone(*this, nativeCurrency, amount, shown);
}
