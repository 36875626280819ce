#pragma once
// How the budget forms take an amount: the amount pad in the home currency with its currency
// button off, showing the field's amount, from `field` (a popover on tablets; pushed on phones after
// the form clears its title).
#include <string>

#include "Classes/screens/entry/AmountInputController.h"
#include "Classes/screens/entry/ChildScreenHost.h"
#include "Platform/ui/PopoverController.h"

class BudgetAmountPad {
public:
    static void open(ChildScreenHost& children, ui::ViewController& form, AmountInputControllerDelegate& delegate,
                     const std::string& title, const std::string& currency, const std::string& amount, ui::View& field,
                     unsigned arrows = ui::ArrowRight);
};
