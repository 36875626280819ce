/*
 * Sets up an amount pad completely, then hands it to the form's child host to show; the amount
 * entered comes back through the delegate.
 */
#include "Classes/screens/accounts/BudgetAmountPad.h"

#include "Classes/screens/home/ScreenCatalogue.h"
#include "Platform/ui/Device.h"

void BudgetAmountPad::open(ChildScreenHost& children, ui::ViewController& form, AmountInputControllerDelegate& delegate,
                           const std::string& title, const std::string& currency, const std::string& amount,
                           ui::View& field, unsigned arrows) {
    auto pad = ScreenCatalogue::open<AmountInputController>("AmountInputController");
    // Without a pad nothing opens, and the form keeps its title because this check comes first.
    if (!pad) return;
    pad->currencyButtonEnabled = false;
    pad->screentitle = title;
    // Both currencies and both amounts are the same, so the pad starts with nothing to convert.
    pad->nativeCurrency = currency;
    pad->currency = currency;
    pad->amount = amount;
    pad->currencyAmount = amount;
    pad->forTransfer = false;
    pad->delegate = &delegate;
    if (!ui::Device::isTablet()) form.setTitle("");
    children.open(pad, field, arrows);
}
