#pragma once
// The amount pad: a calculator keypad with a display, through which every entry form takes an
// amount. It knows the currency being typed and the opener's own (native) currency, shows the native
// equivalent while the user types, switches currency and rate through the exchange-rate screen, and
// answers three texts: the currency, the amount in it and the amount in the native currency.
//
// The pad never answers a value that is not a finite number: a division by zero (or an overflow)
// shows "Error" and Save is refused until a new number is typed or the pad is cleared; a display
// with no digit yet (empty, a lone sign or point) is saved as zero. The rate is kept at full
// precision. The pad reads the key-click setting and writes nothing.
#include <memory>
#include <string>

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

    // The keys.
    void digitButtonPressed(ui::Button& key);
    void dotPressed();
    void plusOrMinusPressed();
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
    double result() const { return result_; }
    int rememberedOperation() const { return rememberedOperation_; }

private:
    void bindKeyboard();
    void refresh();
    void updateNativeAmount();
    void click() const;
    void showRate();
    void showCurrency();
    void startNumberIfAsked();
    void settleDisplay();
    std::string format(double x) const;

    std::shared_ptr<ui::View> displayView_;
    std::shared_ptr<ui::Label> displayField_, nativeAmountField_, currencyField_, rateField_;
    std::shared_ptr<ui::Button> ac_, currencySelect_, plusOrMinus_, plus_, minus_, multiply_, divide_, dot_, equal_,
        clear_;
    std::shared_ptr<ui::Button> digits_[10];

    std::string displayString_;
    int rememberedOperation_ = kNone;
    double result_ = 0;
    bool negative_ = false;
    bool keyboardClicks_ = false;
    bool clearDisplayStringOnNumber_ = false;
    bool error_ = false;
    double rate_ = 1;  // exchangeRate as a number
};
