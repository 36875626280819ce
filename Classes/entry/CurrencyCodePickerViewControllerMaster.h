#pragma once
// The built-in table of currencies (code, display name, locale) and the operation that adds a
// currency's row to the Currency table. The picking screen comes later.
#include <array>
#include <string>

struct BuiltInCurrency {
    const char* code;
    const char* name;
    const char* locale;
};

class CurrencyCodePickerViewControllerMaster {
public:
    static constexpr std::size_t kCurrencyCount = 159;
    // Row 0 is the device-default pseudo-currency "000"; withdrawn currencies come last.
    static const std::array<BuiltInCurrency, kCurrencyCount>& builtInCurrencies();
    // Inserts the Currency row of the first built-in row with this code; an unknown code inserts
    // nothing. Callers check first that the code has no locale yet.
    static void addLocaleForCurrency(const std::string& code);
};
