#pragma once
// The currency picker. For now only its class operations over the ledger's currency table; the
// picking screen comes later.
#include <string>

#include "Classes/core/CurrencyTable.h"

class CurrencyCodePickerViewControllerMaster {
public:
    static constexpr std::size_t kCurrencyCount = CurrencyTable::kCurrencyCount;
    static const std::array<BuiltInCurrency, kCurrencyCount>& builtInCurrencies() {
        return CurrencyTable::builtInCurrencies();
    }
    static void addLocaleForCurrency(const std::string& code) { CurrencyTable::addLocaleForCurrency(code); }
};
