#pragma once
// What the lists of recurring entries show on a row: the amount, in the home currency or in the
// entry's own, and the schedule - for entries generated in advance "next-end. frequency.", else
// "frequency. Next ...: next".
#include <string>

class RecurringRows {
public:
    // `word` is the localised "Next income", "Next expense" or "Next bill".
    static std::string scheduleText(bool generateNow, const std::string& nextGenDate, const std::string& endDate,
                                    int frequency, const std::string& word);
    // The home amount when the entry is in the home currency, else the currency amount in its currency.
    static std::string amountText(double amount, const std::string& currency, const std::string& currencyAmount,
                                  const std::string& homeCurrency);
    // The frequency name of a code ("" for an unknown one).
    static std::string frequencyName(int frequency);
};
