/*
 * Builds the display texts of a recurring entry's row from its stored fields, with scheduleText
 * taking its frequency word from frequencyName.
 */
#include "Classes/screens/entry/RecurringRows.h"

#include "Classes/ledger/core/Money.h"
#include "Classes/ledger/core/Utilities.h"
#include "Platform/foundation/Format.h"

std::string RecurringRows::frequencyName(int frequency) {
    const auto& names = Utilities::getRecurringOptions();
    // The sign is tested before the cast to an unsigned index; with 5 names, codes 0 to 4 give a
    // name and -1 or 5 gives "".
    return frequency >= 0 && frequency < static_cast<int>(names.size()) ? names[static_cast<std::size_t>(frequency)]
                                                                        : std::string();
}

std::string RecurringRows::scheduleText(bool generateNow, const std::string& nextGenDate, const std::string& endDate,
                                        int frequency, const std::string& word) {
    if (generateNow)
        return fnd::format("%@-%@. %@.", Utilities::getLocaleDateFromDate(nextGenDate),
                           Utilities::getLocaleDateFromDate(endDate), frequencyName(frequency));
    return fnd::format("%@. %@: %@", frequencyName(frequency), word, Utilities::getLocaleDateFromDate(nextGenDate));
}

std::string RecurringRows::amountText(double amount, const std::string& currency, const std::string& currencyAmount,
                                      const std::string& homeCurrency) {
    // For home currency USD, a USD entry shows amount, while a EUR entry shows currencyAmount as
    // EUR, with no conversion here.
    if (currency == homeCurrency) return Money::fromStored(amount, homeCurrency).shown();
    return Money::fromStoredTextOrZero(currencyAmount, currency).shown();
}
