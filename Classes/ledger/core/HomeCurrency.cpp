#include "Classes/ledger/core/HomeCurrency.h"

#include <cstdlib>

#include "Classes/ledger/core/AccountBalanceCache.h"
#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/BudgetAmountCache.h"
#include "Classes/ledger/core/HomeSection.h"
#include "Classes/ledger/core/HomeViewCache.h"
#include "Classes/ledger/core/LedgerHooks.h"
#include "Classes/ledger/core/Utilities.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/NumberFormatter.h"
#include "Platform/foundation/Sql.h"

namespace {

std::string storedRate(const std::string& code) {
    return Utilities::getSingleValueFromSql(fnd::sql("SELECT exchangeRate FROM Currency WHERE code = %@;", code),
                                            "Couldn't get exchange rate");
}

}  // namespace

bool HomeCurrency::change(const std::string& code, const std::string& locale, const std::string& name) {
    std::string newCode = code, newLocale = locale;
    const bool deviceDefault = code == kDeviceDefaultCode;
    if (deviceDefault) {
        const auto formatter = fnd::NumberFormatter::currencyStyle("");
        newCode = formatter.currencyCode();
        newLocale = formatter.locale();
    }
    const std::string oldHome = BVAppSettings::getNativeCurrency();
    if (!Utilities::runSql(fnd::sql("UPDATE Settings SET currency = %@, locale = %@;", newCode, newLocale),
                           deviceDefault ? "Couldn't set Currency and Locale" : "Couldn't update currency and locale"))
        return false;
    if (newCode != oldHome) rebaseRates(oldHome, newCode);
    if (!deviceDefault) storeCurrencyRow(newCode, newLocale, name);
    BVAppSettings::initCurrency();
    if (newCode != oldHome) refreshRates(newCode);

    HomeViewCache::clearAll();
    AccountBalanceCache::invalidateAllAccounts();
    BudgetAmountCache::invalidateAll();
    LedgerHooks::refreshHomeSection(HomeSectionAll);
    return true;
}

// A stored rate is the value of one unit in the old home currency; dividing by the new home
// currency's rate in the old one gives its value in the new home currency.
void HomeCurrency::rebaseRates(const std::string& oldHome, const std::string& newHome) {
    double newInOld = std::strtod(storedRate(newHome).c_str(), nullptr);
    if (newInOld <= 0) {
        const auto fetched = Utilities::fetchExchangeRateFrom(newHome, oldHome);
        newInOld = fetched ? std::strtod(fetched->c_str(), nullptr) : 0;
    }
    if (newInOld <= 0) {
        fnd::logf("No rate of %@ in %@: the stored rates wait for the refresh", newHome, oldHome);
        return;
    }
    Utilities::runSql(fnd::sql("UPDATE Currency SET exchangeRate = %@ WHERE code = %@;",
                               fnd::format("%.6f", 1.0 / newInOld), oldHome),
                      "Couldn't update exchange rate");
    for (const auto& other :
         Utilities::getMultiValuesFromSql(fnd::sql("SELECT code FROM Currency WHERE code NOT IN (%@, %@) AND "
                                                   "CAST(exchangeRate AS REAL) > 0;",
                                                   oldHome, newHome),
                                          "Couldn't read currencies")) {
        const double rate = std::strtod(storedRate(other).c_str(), nullptr) / newInOld;
        Utilities::runSql(
            fnd::sql("UPDATE Currency SET exchangeRate = %@ WHERE code = %@;", fnd::format("%.6f", rate), other),
            "Couldn't update exchange rate");
    }
    Utilities::runSql(fnd::sql("UPDATE Currency SET exchangeRate = '1.0' WHERE code = %@;", newHome),
                      "Couldn't update exchange rate");
}

void HomeCurrency::refreshRates(const std::string& home) {
    std::string codes;
    for (const auto& code : Utilities::getMultiValuesFromSql(
             fnd::sql("SELECT DISTINCT code FROM Currency WHERE code <> %@;", home), "Couldn't read currencies"))
        codes += (codes.empty() ? "" : ",") + code;
    if (!codes.empty()) Utilities::updateAccountExchangeRates(codes);
}

bool HomeCurrency::storeCurrencyRow(const std::string& code, const std::string& locale, const std::string& name) {
    const bool known =
        Utilities::getSingleValueFromSql(fnd::sql("SELECT count(*) FROM Currency WHERE code = %@;", code),
                                         "Couldn't find currency") != "0";
    if (known)
        return Utilities::runSql(
            fnd::sql("UPDATE Currency SET name = %@, exchangeRate = 1.0 WHERE code = %@;", name, code),
            "Couldn't update Currency");
    return Utilities::runSql(
        fnd::sql("INSERT INTO Currency (code, locale, name, exchangeRate) VALUES (%@, %@, %@, 1.0);", code, locale,
                 name),
        "Couldn't update Currency");
}
