#pragma once
// Changing the home currency. The stored exchange rates are units of the home currency, so a new
// home currency takes the rates along (rebased on the stored or fetched rate of the new home
// currency, then refreshed from the exchange-rate service), and every cached figure made in the
// old currency is dropped before the home screen draws again. Stored amounts are not converted.
// Main thread only.
#include <string>

class HomeCurrency {
public:
    // The code "000" stands for the device's own currency: the currency of the device locale's
    // currency formatter, stored with that locale; the Currency table keeps no row for it.
    static constexpr const char* kDeviceDefaultCode = "000";

    // Stores the home currency and its formatter's locale in Settings, adds or updates the
    // currency's row (found by its code; rate 1.0 and the given name) unless it is the device
    // default, moves the other rates to the new home currency, clears the balance, budget and
    // home caches, rebuilds the money formats and refreshes the whole home screen. False when
    // Settings could not be written (nothing else changes then).
    static bool change(const std::string& code, const std::string& locale, const std::string& name);

private:
    static void rebaseRates(const std::string& oldHome, const std::string& newHome);
    static void refreshRates(const std::string& home);
    static bool storeCurrencyRow(const std::string& code, const std::string& locale, const std::string& name);
};
