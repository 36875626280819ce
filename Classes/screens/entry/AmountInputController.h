#pragma once
// The amount pad: a calculator keypad with a display, through which every entry form takes an
// amount. It knows the currency being typed and the opener's own (native) currency, shows the native
// equivalent while the user types, switches currency and rate through the exchange-rate screen, and
// answers three texts: the currency, the amount in it and the amount in the native currency.
//
// The number being typed is read as a typed field is (Money::read): the pad's own point key is the
// locale's decimal sign ("," in German) and says for certain where the decimals begin; the separator
// keys of a computer's keyboard (".", ",", the Arabic "٫" and "٬", the locale's own) are typed as they
// are and read like a field's text, so "1,500.00" in English is 1500 and "١٬٢٣٤٫٥" in Arabic 1234.5. Every amount is in
// its currency's decimals: a number with more, or one two writings read differently, is refused at Save (and at an
// operator) with the reading's words; the results of + - × ÷ and ± are amounts of the currency being typed (× and ÷
// rounded half away from zero), and the native amount is converted into the native currency's own decimals.
//
// The pad never answers a value that is not a finite number: a division by zero (or an overflow)
// shows "Error" and Save is refused until a new number is typed or the pad is cleared; a display
// with no digit yet (empty, a lone sign or point) is saved as zero. Its answers are plain decimal
// texts with their currency's decimals. The rate is kept exactly (Rate): the decimal stored or typed,
// or the quotient the opener's two amounts imply where the stored rate cannot have made them (see
// openingRate), and the native amount is the typed amount times it, rounded once; the pad shows the
// rate it converts at. A conversion beyond what an amount holds is refused at Save as too large. A
// currency without a known rate shows "No exchange rate" and no native amount, and Save asks for the
// rate (the rate screen) instead of counting the amount at any guess; a rate given for two currencies
// of which none was known is stored (HomeCurrency::storeRateBetween), and one that would make a rate
// in the home currency beyond any rate is refused with words, the pad then without a rate. Otherwise
// the pad reads the key-click setting and writes nothing.
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Classes/ledger/core/Money.h"
#include "Classes/ledger/core/Rate.h"
#include "Classes/screens/entry/ChildViewControllerDelegate.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/ViewController.h"

class AmountInputController;

class AmountInputControllerDelegate {
public:
    virtual ~AmountInputControllerDelegate() = default;
    // The opener's other currency first (when there is one), its amount, and the amount in the
    // opener's native currency. The opener closes the pad.
    virtual void aiControllerDone(AmountInputController& controller, const std::string& currency,
                                  const std::string& currencyAmount, const std::string& nativeAmount) = 0;
};

class AmountInputController : public ui::ViewController, public ChildViewControllerDelegate {
public:
    AmountInputController();

    // Set by the opener before the pad is shown.
    std::string screentitle;
    std::string currency;        // code of the currency being typed
    std::string currencyAmount;  // the amount in `currency`; afterwards kept equal to the display
    std::string nativeCurrency;  // the opener's own currency
    std::string amount;          // the amount in `nativeCurrency`; recomputed as the user types
    std::string exchangeRate;    // one unit of `currency` in `nativeCurrency`, at full precision
    bool currencyButtonEnabled = false;
    AmountInputControllerDelegate* delegate = nullptr;  // not retained
    bool forTransfer = false;                           // the rate screen only flips the two currencies
    std::string savedNativeCurrency;

    // Operator tags of the keys; the equals key carries kEquals (nothing pending afterwards).
    enum Operation { kNone = 0, kAdd = 1, kSubtract = 2, kMultiply = 3, kDivide = 4, kEquals = 0 };

    void viewDidLoad() override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override;

    // The keys; `typed` is the keyboard's key that pressed the point, "" for the pad's own.
    void digitButtonPressed(ui::Button& key);
    void dotPressed(const std::string& typed = {});
    void plusOrMinusPressed();
    // The keyboard's minus.
    void minusTyped();
    void operationButtonPressed(int tag);
    void allClearButtonPressed();
    void clearButtonPressed();
    void currencyButtonPressed();
    void saveAmount();

    // The exchange-rate screen's answer (context "PickPaymentCurrency"): a code and a rate text.
    void childControllerDone(ui::ViewController& controller, bool parentNeedsReload, const fnd::Value& extraParam,
                             const fnd::Value& extraParam2, const fnd::Value& extraParam3) override;

    // What the display shows; whether it shows an error (a result that is not a finite number).
    std::string displayText() const;
    bool showsError() const { return error_; }
    double result() const { return result_.value(); }
    int rememberedOperation() const { return rememberedOperation_; }

private:
    void bindKeyboard();
    void refresh();
    std::optional<Rate> openingRate() const;
    void updateNativeAmount();
    void click() const;
    void showRate();
    void showCurrency();
    void startNumberIfAsked();
    void settleDisplay();
    // Whether the number being typed has a digit yet.
    bool typedADigit() const;
    // The number being typed with its sign, and where in it the point key put the decimal sign.
    std::pair<std::string, std::optional<std::size_t>> typedNumber() const;
    // The number being typed as an amount of `currency`, or the words refusing it.
    Money::Reading typedAmount() const;
    // What the display stands for: the number being typed, else the amount it shows.
    Money::Reading displayedAmount() const;
    // Shows `m` as the pad writes amounts; `typing` makes it the number being typed.
    void showAmount(const Money& m, bool typing);
    void refuse(const std::string& refusal) const;
    void openRateScreen();
    void askForRate();
    void keepGivenRate();

    std::shared_ptr<ui::View> displayView_;
    std::shared_ptr<ui::Label> displayField_, nativeAmountField_, currencyField_, rateField_;
    std::shared_ptr<ui::Button> ac_, currencySelect_, plusOrMinus_, plus_, minus_, multiply_, divide_, dot_, equal_,
        clear_;
    std::shared_ptr<ui::Button> digits_[10];

    std::string displayString_;                // the number being typed, without its sign, as typed
    std::optional<std::size_t> decimalKeyAt_;  // where in it the point key put the decimal sign
    std::optional<Money> shown_;               // the amount the display shows while nothing is typed
    std::string pointSign_ = ".";              // the sign of the point key
    int rememberedOperation_ = kNone;
    Money result_;
    bool negative_ = false;
    bool keyboardClicks_ = false;
    bool clearDisplayStringOnNumber_ = false;
    bool error_ = false;
    std::optional<Rate> rate_;  // exchangeRate, exactly; none while no rate is known
};
