/*
 * Creates a child screen, fills in what it needs and gives it to the form's host to show.
 * Everything is set before host.open, so the screen has its values and its delegate by the time it
 * appears. The answer goes straight to the form, not back through this class.
 */
#include "Classes/screens/entry/EntryChildScreens.h"

#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/entry/RecurringDateRequest.h"
#include "Classes/screens/entry/SelectViewController.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Platform/foundation/Localize.h"

void EntryChildScreens::openAmountPad(ChildScreenHost& host, AmountInputControllerDelegate* form,
                                      const std::string& nativeCurrency, const std::string& nativeAmount,
                                      const std::string& currency, ui::TextField& currencyAmount) {
    auto pad = ScreenCatalogue::open<AmountInputController>("AmountInputController");
    // When the catalogue yields no screen the call ends quietly and the form stays as it was.
    if (!pad) return;
    pad->currencyButtonEnabled = true;
    pad->screentitle = L("Amount");
    pad->nativeCurrency = nativeCurrency;
    pad->amount = nativeAmount;
    pad->currency = currency;
    pad->currencyAmount = currencyAmount.text();
    pad->forTransfer = false;
    pad->delegate = form;
    host.open(pad, currencyAmount);
}

void EntryChildScreens::openFrequencyList(ChildScreenHost& host, ChildViewControllerDelegate* form, ui::View& anchor) {
    auto list = ScreenCatalogue::open<SelectViewController>("SelectViewController");
    if (!list) return;
    list->titleString = L("Recurring");
    list->items = Utilities::getRecurringOptions();
    list->delegate = form;
    list->delegateContext = "RecurringPeriod";
    host.open(list, anchor);
}

// The field serves twice: its text goes into the request as the date to start from, and the field
// itself is the view the host opens the picker at. A null picker opens nothing.
void EntryChildScreens::openDatePicker(ChildScreenHost& host, ChildViewControllerDelegate2* form,
                                       ui::TextField& nextDate, std::optional<fnd::Date> endDate, bool generateNow) {
    if (auto picker = RecurringDateRequest::forForm(form, nextDate.text(), endDate, generateNow).open())
        host.open(picker, nextDate);
}
