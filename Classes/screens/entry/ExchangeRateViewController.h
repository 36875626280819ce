#pragma once
// The amount pad's exchange-rate screen: the currency paid, the default (the pad's native) currency
// and the rate between them. The paid currency is picked from the currency list, or, for a
// transfer, the two currencies are flipped; either fetches the latest rate from the exchange-rate
// service on the screen's own serial queue, and a fetched rate into the home currency is stored.
// The currency fields are picked, never typed: only a code from the list reaches the service or
// the Currency table. The rate field shows a rate as the ledger's locale writes numbers ("1,0845" in
// German) and is read so (Rate::read): while its text stays as shown it is the rate shown, exactly.
// Save answers (self, NO, the context tag, the paid code, the rate as plain decimal text) once the
// field holds a rate above 0, else the status says why not (no amount is counted at a rate nobody
// knows, nor at one the text may not mean); Cancel answers the same with two nulls. Without a
// fetched or stored rate the field is left empty for the person to fill.
#include <memory>
#include <optional>
#include <string>

#include "Classes/ledger/core/Rate.h"
#include "Classes/screens/entry/ChildViewControllerDelegate.h"
#include "Platform/foundation/SerialQueue.h"
#include "Platform/ui/ActivityIndicatorView.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/TextField.h"
#include "Platform/ui/ViewController.h"

class ExchangeRateViewController : public ui::ViewController,
                                   public ui::TextFieldDelegate,
                                   public ChildViewControllerDelegate {
public:
    ExchangeRateViewController();

    // The form that asks for the rate of `currency` into the home currency when none is known: the
    // two codes fixed, the rate field empty. Its answer goes to storeAskedRate.
    static std::shared_ptr<ExchangeRateViewController> askingForRateOf(const std::string& currency,
                                                                       ChildViewControllerDelegate* delegate,
                                                                       const std::string& context);
    // Stores the rate such a form answered and has every figure counted with rates made afresh;
    // nothing for a Cancel.
    static void storeAskedRate(const fnd::Value& currency, const fnd::Value& rate);

    ChildViewControllerDelegate* delegate = nullptr;  // not retained
    fnd::Value delegateContext;
    std::string paidCurrency;
    std::string defaultCurrency;
    std::string exchangeRate;
    bool forTransfer = false;
    bool currencyFixed = false;  // neither picked nor flipped: the rate of these two is asked for
    std::string statusText;      // shown on opening, when not empty

    void viewDidLoad() override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override;

    void pickPaidCurrency();
    void flipCurrency();
    void fetchExchangeRate();
    void saveExchangeRate();
    void returnToPrevious();

    bool textFieldShouldReturn(ui::TextField& field) override;
    // The currency list's answer (context "PickPaidCurrency").
    void childControllerDone(ui::ViewController& controller, bool parentNeedsReload, const fnd::Value& extraParam,
                             const fnd::Value& extraParam2, const fnd::Value& extraParam3) override;

    // Tests wait for the fetches queued so far; their answers are then posted to the main run loop.
    void waitForFetches() { operationQueue_.waitUntilAllOperationsAreFinished(); }

private:
    void rateFetched(const std::string& paid, const std::string& target, const std::optional<std::string>& rate);
    // Shows `rate` in the field, and keeps it while the field's text stays as shown.
    void showRate(const std::optional<Rate>& rate);
    // The field's rate, or the words that say why it holds none.
    Rate::Reading fieldRate() const;

    std::shared_ptr<ui::Label> label1_, label2_, label3_, status_;
    std::shared_ptr<ui::TextField> paidCurrencyField_, defaultCurrencyField_, exchangeRateField_;
    std::shared_ptr<ui::Button> selectCurrencyButton_, flipCurrencyButton_, fetchRateButton_;
    std::shared_ptr<ui::ActivityIndicatorView> activityIndicator_;
    // A queued fetch holds the screen, so the queue is idle when the screen goes.
    fnd::SerialQueue operationQueue_;
    std::optional<Rate> shownRate_;
    std::string shownText_;
};
