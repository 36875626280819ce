#pragma once
// The built-in table of currencies (code, display name, locale) and the insert of a currency's
// row into the Currency table. The currency picker shows the table; the money formats add the row
// of a currency they meet without a locale.
#include <array>
#include <string>

struct BuiltInCurrency {
    const char* code;
    const char* name;
    const char* locale;
};

class CurrencyTable {
public:
    static constexpr std::size_t kCurrencyCount = 159;
    // Row 0 is the device-default pseudo-currency "000"; withdrawn currencies come last.
    static const std::array<BuiltInCurrency, kCurrencyCount>& builtInCurrencies();
    // Inserts the Currency row of the first built-in row with this code; an unknown code inserts
    // nothing. Callers check first that the code has no locale yet.
    static void addLocaleForCurrency(const std::string& code);
};
