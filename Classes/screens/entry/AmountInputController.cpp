#include "Classes/screens/entry/AmountInputController.h"

#include <cmath>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/HomeCurrency.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/OperationCheck.h"
#include "Classes/screens/entry/AmountText.h"
#include "Classes/screens/entry/ExchangeRateViewController.h"
#include "Classes/screens/entry/RateQuestion.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Platform/foundation/DecimalText.h"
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
    action("dotPressed", [this](ui::View& key) {
        const auto* button = dynamic_cast<ui::Button*>(&key);
        dotPressed(button ? button->pressedKey() : std::string());
    });
    action("plusOrMinusPressed", [this](ui::View& key) {
        const auto* button = dynamic_cast<ui::Button*>(&key);
        if (button && !button->pressedKey().empty())
            minusTyped();
        else
            plusOrMinusPressed();
    });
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
    pointSign_ = fnd::DecimalText::latinDecimalSign(BVAppSettings::getLocale());
    dot_->setTitle(pointSign_);
    bindKeyboard();

    keyboardClicks_ =
        Utilities::getSingleValueFromSql("select keyBoardClicks from Settings;", "Couldn't get keyboardClicks") == "Y";
    displayString_.clear();
    decimalKeyAt_.reset();
    negative_ = false;
    rememberedOperation_ = kNone;
    result_ = Money::zero(currency);

    rate_ = openingRate();
    exchangeRate = rate_ ? rate_->plain() : "";

    currencySelect_->setEnabled(currencyButtonEnabled);
    clearDisplayStringOnNumber_ = false;
    displayField_->setText("");
    if (const auto opening = Money::fromStoredText(currencyAmount, currency)) {
        showAmount(*opening, true);
        clearDisplayStringOnNumber_ = true;
    }
    currencyField_->setText(currency);
    if (currency != nativeCurrency) showRate();
    savedNativeCurrency = nativeCurrency;
    updateNativeAmount();
    showCurrency();
    view()->setBackgroundColor(ui::Color::white(0.97));
}

// The rate the opener's two amounts were made at, as well as the ledger knows it. Two rounded amounts
// tell the rate only within their rounding (0.01 € for ￥2: anything from 150 to 250): the stored rate is
// taken whenever it may have made them, being the more exact; the rate they imply only when the stored
// one cannot have made them (the entry was made at another rate) or none is stored. A currency amount of
// zero implies no rate; a currency without a stored rate has none until the person gives it.
std::optional<Rate> AmountInputController::openingRate() const {
    const auto stored = Utilities::knownExchangeRateFrom(currency, nativeCurrency);
    const auto typedOpening = Money::fromStoredText(currencyAmount, currency);
    const auto nativeOpening = Money::fromStoredText(amount, nativeCurrency);
    if (!typedOpening || !nativeOpening) return stored;
    const auto implied = typedOpening->rateTo(*nativeOpening);
    if (!implied || (stored && typedOpening->mayBeWorthAt(*nativeOpening, *stored))) return stored;
    return implied;
}

bool AmountInputController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    return ScreenLook::allowsOrientation(o);
}

std::string AmountInputController::displayText() const { return displayField_ ? displayField_->text() : ""; }

void AmountInputController::showAmount(const Money& m, bool typing) {
    std::string written = m.plain();
    const std::size_t point = written.find('.');
    if (point != std::string::npos) written.replace(point, 1, pointSign_);
    displayField_->setText(written);
    if (!typing) {
        shown_ = m;
        return;
    }
    shown_.reset();
    negative_ = m.isNegative();
    displayString_ = negative_ ? written.substr(1) : written;
    decimalKeyAt_ = point == std::string::npos ? std::nullopt : std::optional<std::size_t>(point - (negative_ ? 1 : 0));
}

std::pair<std::string, std::optional<std::size_t>> AmountInputController::typedNumber() const {
    const std::string sign = negative_ ? "-" : "";
    std::optional<std::size_t> at;
    if (decimalKeyAt_) at = *decimalKeyAt_ + sign.size();
    return {sign + displayString_, at};
}

bool AmountInputController::typedADigit() const {
    return displayString_.find_first_of("0123456789") != std::string::npos;
}

Money::Reading AmountInputController::typedAmount() const {
    const auto [text, at] = typedNumber();
    return Money::read(text, currency, L("The amount is not a number. Clear it and enter it again."), at);
}

Money::Reading AmountInputController::displayedAmount() const {
    if (shown_) return {shown_, {}};
    if (!typedADigit()) return {Money::zero(currency), {}};
    return typedAmount();
}

void AmountInputController::refuse(const std::string& refusal) const {
    ui::AlertView::make(L("Not a number"), refusal, nullptr, L("OK"), {})->show();
}

void AmountInputController::click() const {
    if (keyboardClicks_) svc::SystemSound::play(kKeyboardClick);
}

void AmountInputController::refresh() {
    error_ = false;
    shown_.reset();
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
    const Money::Reading typed = displayedAmount();
    const auto native =
        typed.money && !error_ && rate_ ? typed.money->convertedTo(nativeCurrency, *rate_) : std::nullopt;
    amount = native ? native->plain() : std::string();
    nativeAmountField_->setText(amount.empty() ? "" : fnd::format("%@ %@", nativeCurrency, amount));
}

void AmountInputController::showRate() {
    rateField_->setText(rate_ ? fnd::format("1 %@ = %@ %@", currency, AmountText::rateCaption(*rate_), nativeCurrency)
                              : L("No exchange rate"));
}

void AmountInputController::showCurrency() {
    currencySelect_->setTitle(fnd::format(" %@", currency), ui::ControlState::Normal);
    currencySelect_->setTitle(fnd::format(" %@", currency), ui::ControlState::Highlighted);
}

void AmountInputController::startNumberIfAsked() {
    if (!clearDisplayStringOnNumber_) return;
    displayString_.clear();
    decimalKeyAt_.reset();
    negative_ = false;
    clearDisplayStringOnNumber_ = false;
}

void AmountInputController::digitButtonPressed(ui::Button& key) {
    startNumberIfAsked();
    displayString_ += key.titleForState(ui::ControlState::Normal);
    refresh();
}

void AmountInputController::dotPressed(const std::string& typed) {
    if (!typed.empty()) {
        // A keyboard's separator is typed as it is; the reading decides what it is.
        startNumberIfAsked();
        displayString_ += typed;
        return refresh();
    }
    if (decimalKeyAt_) return;
    decimalKeyAt_ = displayString_.size();
    displayString_ += pointSign_;
    refresh();
}

void AmountInputController::plusOrMinusPressed() {
    clearDisplayStringOnNumber_ = false;
    if (displayString_.empty() && !displayText().empty() && !error_) {
        // The amount shown becomes the number being typed.
        if (shown_) showAmount(*shown_, true);
        rememberedOperation_ = kNone;
    }
    negative_ = !negative_;
    refresh();
}

// A minus typed before the number's first digit makes the number it starts negative, as "-12.50" is
// written; after a digit it is the subtract key, as "20-5" is written.
void AmountInputController::minusTyped() {
    if (!clearDisplayStringOnNumber_ && typedADigit()) return operationButtonPressed(kSubtract);
    startNumberIfAsked();
    negative_ = !negative_;
    refresh();
}

void AmountInputController::operationButtonPressed(int tag) {
    clearDisplayStringOnNumber_ = false;
    // The number typed: an amount to add or subtract (or to start from), a plain number to multiply
    // or divide by.
    const bool byNumber = rememberedOperation_ == kMultiply || rememberedOperation_ == kDivide;
    Money v = Money::zero(currency);
    std::string factor;
    const bool typedSomething = typedADigit();
    if (typedSomething && byNumber) {
        const auto [text, at] = typedNumber();
        const fnd::TypedNumber n = fnd::DecimalText::read(text, BVAppSettings::getLocale(), at);
        if (n.kind != fnd::TypedNumber::Kind::Number) return refuse(typedAmount().refusal);
        factor = n.plain;
    } else if (typedSomething) {
        const Money::Reading typed = typedAmount();
        if (!typed.money) return refuse(typed.refusal);
        v = *typed.money;
    }
    std::optional<Money> shown = shown_;
    if (!shown_ && typedSomething && !byNumber) shown = v;
    bool failed = false;
    switch (rememberedOperation_) {
        case kNone:
            result_ = v;
            break;
        case kAdd:
            result_ += v;
            shown = result_;
            break;
        case kSubtract:
            result_ = result_ - v;
            shown = result_;
            break;
        case kMultiply:
        case kDivide: {
            const auto r = rememberedOperation_ == kMultiply ? result_.times(factor) : result_.dividedBy(factor);
            failed = !r;
            if (r) shown = result_ = *r;
            break;
        }
        default:
            break;
    }
    displayString_.clear();
    decimalKeyAt_.reset();
    negative_ = false;
    if (failed) {
        // Nothing is carried on from a result that is not a number; the display says so until a
        // new number or all clear.
        error_ = true;
        result_ = Money::zero(currency);
        tag = kNone;
        shown_.reset();
        displayField_->setText(L("Error"));
        clearDisplayStringOnNumber_ = true;
    } else if (shown && rememberedOperation_ != kNone) {
        showAmount(*shown, false);
    } else {
        shown_ = shown;
    }
    rememberedOperation_ = tag;
    updateNativeAmount();
    click();
}

// On a computer the keyboard presses the pad's keys: the digits of any script ("١", "۱", "１" are the
// pad's 1), every decimal and grouping sign the locale writes and those a keyboard has keys for (typed
// as they are, see dotPressed: a sign dropped here would make "١٬٢٣٤٫٥" 1234500), "-" and "−" for the
// sign or to subtract (see minusTyped), Backspace, Enter for "=" and Escape for "AC".
void AmountInputController::bindKeyboard() {
    for (int i = 0; i < 10; ++i) digits_[i]->setKeyEquivalents(fnd::DecimalText::digitsWriting(i));
    plusOrMinus_->setKeyEquivalents(fnd::DecimalText::minusSigns());
    dot_->setKeyEquivalents(fnd::DecimalText::separatorsTyped(BVAppSettings::getLocale()));
    clear_->setKeyEquivalents({"Backspace"});
    equal_->setKeyEquivalents({"Enter"});
    ac_->setKeyEquivalents({"Escape"});
}

void AmountInputController::allClearButtonPressed() {
    clearDisplayStringOnNumber_ = false;
    displayString_.clear();
    decimalKeyAt_.reset();
    negative_ = false;
    rememberedOperation_ = kNone;
    result_ = Money::zero(currency);
    refresh();
}

void AmountInputController::clearButtonPressed() {
    clearDisplayStringOnNumber_ = false;
    if (displayString_.empty()) return;
    displayString_.resize(displayString_.size() - fnd::lastCharacterLength(displayString_));
    if (decimalKeyAt_ && *decimalKeyAt_ >= displayString_.size()) decimalKeyAt_.reset();
    refresh();
}

void AmountInputController::currencyButtonPressed() {
    if (currencySelect_->isEnabled()) openRateScreen();
}

void AmountInputController::openRateScreen() {
    if (displayString_.find_first_of("123456789") != std::string::npos) clearDisplayStringOnNumber_ = false;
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
        // What the display shows stays: typed on in the new currency, whose decimals it must keep.
        if (shown_ && displayString_.empty()) showAmount(*shown_, true);
        result_ = Money::fromStoredTextOrZero(result_.plain(), currency);
        // The rate screen answers plain decimal text; the rate the pad gave it, unchanged, stays exact.
        if (!rate_ || rateText.asString() != rate_->plain()) rate_ = Rate::fromText(rateText.asString());
        keepGivenRate();
        exchangeRate = rate_ ? rate_->plain() : "";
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
    if (error_ || shown_ || displayText().find_first_of("0123456789") != std::string::npos) return;
    displayString_.clear();
    decimalKeyAt_.reset();
    negative_ = false;
    showAmount(Money::zero(currency), false);
    updateNativeAmount();
}

void AmountInputController::saveAmount() {
    settleDisplay();
    if (error_) return refuse(L("The amount is not a number. Clear it and enter it again."));
    const Money::Reading typed = displayedAmount();
    if (!typed.money) return refuse(typed.refusal);
    if (!rate_) return askForRate();
    const auto converted = typed.money->convertedTo(nativeCurrency, *rate_);
    // The ledger takes no larger amount, here or from any other device of a family; a conversion beyond
    // what an amount holds is larger still.
    if (!converted || !OperationCheck::amountAllowed(typed.money->value()) ||
        (currency != nativeCurrency && !OperationCheck::amountAllowed(converted->value()))) {
        ui::AlertView::make(L("Amount too large"), OperationCheck::refusalText(OperationCheck::kAmountProblem), nullptr,
                            L("OK"), {})
            ->show();
        return;
    }
    if (!delegate) return;
    const Money& native = *converted;
    if (currency == nativeCurrency)
        delegate->aiControllerDone(*this, currencyField_->text(), typed.money->plain(), typed.money->plain());
    else if (nativeCurrency == savedNativeCurrency)
        delegate->aiControllerDone(*this, currencyField_->text(), typed.money->plain(), native.plain());
    else
        delegate->aiControllerDone(*this, nativeCurrency, native.plain(), typed.money->plain());
}

// A rate the person gave for two currencies of which none was known is kept: the figures counted
// with rates (account and bill totals) count the currency from now on. One that would make a rate in
// the home currency beyond any rate is refused, as no amount is counted at it.
void AmountInputController::keepGivenRate() {
    if (!rate_ || currency == nativeCurrency || Utilities::knownExchangeRateFrom(currency, nativeCurrency)) return;
    const HomeCurrency::GivenRate kept = HomeCurrency::storeRateBetween(currency, nativeCurrency, *rate_);
    if (kept == HomeCurrency::GivenRate::Stored) return HomeCurrency::ratesChanged();
    if (kept != HomeCurrency::GivenRate::BeyondARate) return;
    const std::string given = fnd::format("1 %@ = %@ %@", currency, AmountText::rateCaption(*rate_), nativeCurrency);
    rate_.reset();
    ui::AlertView::make(L("Exchange rate not kept"),
                        fnd::format(L("%@ puts one of the two currencies beyond any exchange rate in %@. Check the "
                                      "rate and enter it again."),
                                    given, BVAppSettings::getNativeCurrency()),
                        nullptr, L("OK"), {})
        ->show();
}

// An amount of a currency without a known rate is worth nothing the pad could tell: the person gives
// the rate on the rate screen before the pad answers.
void AmountInputController::askForRate() {
    RateQuestion::ask(currency, nativeCurrency, shared_from_this(),
                      [](ui::ViewController& pad) { static_cast<AmountInputController&>(pad).openRateScreen(); });
}
