#pragma once
// The home currency and the stored rates against it. Changing the home currency relabels every
// figure alike: stored amounts are not converted, the rates of the other currencies stay as they
// are (the new home currency's rate becomes 1.0), and every cached figure made before is dropped
// before the home screen draws again. A rate stored anew changes what the figures counted with it
// show: the account total and the bill totals. Main thread only.
#include <string>

#include "Classes/ledger/core/Rate.h"

class HomeCurrency {
public:
    // The code "000" stands for the device's own currency: the currency of the device locale's
    // currency formatter, stored with that locale; the Currency table keeps no row for it.
    static constexpr const char* kDeviceDefaultCode = "000";

    // Stores the home currency and its formatter's locale in Settings, adds or updates the
    // currency's row (found by its code; rate 1.0 and the given name) unless it is the device
    // default, clears the balance, budget and home caches, rebuilds the money formats and
    // refreshes the whole home screen. False when Settings could not be written (nothing else
    // changes then).
    static bool change(const std::string& code, const std::string& locale, const std::string& name);

    // Stores `rate` (plain decimal text, Rate::fromText) as the value of one unit of `code` in the home
    // currency. False when it is no rate or could not be stored.
    static bool storeRate(const std::string& code, const std::string& rate);
    // What became of a rate given between two currencies.
    enum class GivenRate {
        Stored,
        NothingToGoBy,  // neither currency is the home currency or has a stored rate
        BeyondARate,    // what it says of the other currency in the home currency is no rate
        NotWritten,     // the ledger could not be written
    };
    // Stores a rate the person gave between two currencies, `rate` units of `in` for one unit of `code`,
    // as what it says of one of them in the home currency, exactly as a rate keeps it: of `code` when
    // `in` is the home currency or has a stored rate, else of `in` when `code` is the home currency or
    // has one. Nothing is stored unless it answers Stored.
    static GivenRate storeRateBetween(const std::string& code, const std::string& in, const Rate& rate);
    // After a stored rate changed: the account total and the bill totals are computed afresh.
    static void dropFiguresCountedWithRates();
    // The same, and the whole home screen draws again (with whatever screen it shows beside it).
    static void ratesChanged();

private:
    static bool storeCurrencyRow(const std::string& code, const std::string& locale, const std::string& name);
};
