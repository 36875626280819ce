#pragma once
// The child screens the entry forms open the same way, through their ChildScreenHost:
// the amount pad (currency button on, titled "Amount"), the frequency list ("Recurring", context
// "RecurringPeriod") and the recurring date picker (context "SelectDate").
#include <optional>
#include <string>

#include "Classes/screens/entry/AmountInputController.h"
#include "Classes/screens/entry/ChildScreenHost.h"
#include "Classes/screens/entry/ChildViewControllerDelegate.h"
#include "Platform/ui/TextField.h"

class EntryChildScreens {
public:
    static void openAmountPad(ChildScreenHost& host, AmountInputControllerDelegate* form,
                              const std::string& nativeCurrency, const std::string& nativeAmount,
                              const std::string& currency, ui::TextField& currencyAmount);
    static void openFrequencyList(ChildScreenHost& host, ChildViewControllerDelegate* form, ui::View& anchor);
    static void openDatePicker(ChildScreenHost& host, ChildViewControllerDelegate2* form, ui::TextField& nextDate,
                               std::optional<fnd::Date> endDate, bool generateNow);
};
