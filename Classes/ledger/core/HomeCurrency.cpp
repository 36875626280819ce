/*
 * Writes the home currency and the exchange rates against it with SQL. A change of currency passes
 * from Settings to the Currency row, the money formats, the caches and last the screen. A rate
 * between two currencies is first turned into a rate into the home currency and then stored
 * through storeRate. Storing a rate clears no cache: that takes a separate call to ratesChanged or
 * dropFiguresCountedWithRates.
 */
#include "Classes/ledger/core/HomeCurrency.h"

#include "Classes/ledger/core/AccountBalanceCache.h"
#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/BudgetAmountCache.h"
#include "Classes/ledger/core/HomeSection.h"
#include "Classes/ledger/core/HomeViewCache.h"
#include "Classes/ledger/core/LedgerHooks.h"
#include "Classes/ledger/core/Rate.h"
#include "Classes/ledger/core/RowKeys.h"
#include "Classes/ledger/core/Utilities.h"
#include "Platform/foundation/NumberFormatter.h"
#include "Platform/foundation/Sql.h"

bool HomeCurrency::change(const std::string& code, const std::string& locale, const std::string& name) {
    std::string newCode = code, newLocale = locale;
    const bool deviceDefault = code == kDeviceDefaultCode;
    if (deviceDefault) {
        const auto formatter = fnd::NumberFormatter::currencyStyle("");
        newCode = formatter.currencyCode();
        newLocale = formatter.locale();
    }
    if (!Utilities::runSql(fnd::sql("UPDATE Settings SET currency = %@, locale = %@;", newCode, newLocale),
                           deviceDefault ? "Couldn't set Currency and Locale" : "Couldn't update currency and locale"))
        return false;
    if (!deviceDefault) storeCurrencyRow(newCode, newLocale, name);
    // Comes after the write to Settings and before the refresh, so that the redraw already uses
    // the new formats.
    BVAppSettings::initCurrency();

    HomeViewCache::clearAll();
    AccountBalanceCache::invalidateAllAccounts();
    BudgetAmountCache::invalidateAll();
    LedgerHooks::refreshHomeSection(HomeSectionAll);
    return true;
}

bool HomeCurrency::storeRate(const std::string& code, const std::string& rate) {
    // The text goes through Rate and back, so the table receives a parsed decimal and not the raw
    // input.
    const auto decimal = Rate::fromText(rate);
    if (!decimal) return false;
    return Utilities::runSql(fnd::sql("UPDATE Currency SET exchangeRate = %@ WHERE code = %@;", decimal->plain(), code),
                             "Couldn't update exchange rate");
}

HomeCurrency::GivenRate HomeCurrency::storeRateBetween(const std::string& code, const std::string& in,
                                                       const Rate& rate) {
    if (code == in) return GivenRate::NothingToGoBy;
    std::string stored;
    std::optional<Rate> homeRate;  // of `stored`
    // One unit of code is worth rate units of in, so its home value is the product: at rate 2 with
    // in worth 3, code gets 6.
    if (const auto inRate = Utilities::rateToHome(in)) {
        stored = code;
        homeRate = rate.times(*inRate);
    } else if (const auto codeRate = Utilities::rateToHome(code)) {
        // Only code's home value is known here, so the sum is turned round: with code worth 6 and
        // rate 2, in gets 6 / 2 = 3.
        stored = in;
        homeRate = codeRate->over(rate);
    } else {
        return GivenRate::NothingToGoBy;
    }
    if (!homeRate) return GivenRate::BeyondARate;
    return storeRate(stored, homeRate->plain()) ? GivenRate::Stored : GivenRate::NotWritten;
}

void HomeCurrency::dropFiguresCountedWithRates() {
    AccountBalanceCache::invalidateAllAccounts();
    HomeViewCache::clearBillCache();
}

void HomeCurrency::ratesChanged() {
    dropFiguresCountedWithRates();
    LedgerHooks::refreshHomeSection(HomeSectionAll);
}

// A known code keeps its key and locale and takes the new name and the rate 1.0; the locale
// argument is used for a new row alone. When RowKeys gives no key, nothing is inserted and the
// answer is false.
bool HomeCurrency::storeCurrencyRow(const std::string& code, const std::string& locale, const std::string& name) {
    const bool known =
        Utilities::getSingleValueFromSql(fnd::sql("SELECT count(*) FROM Currency WHERE code = %@;", code),
                                         "Couldn't find currency") != "0";
    if (known)
        return Utilities::runSql(
            fnd::sql("UPDATE Currency SET name = %@, exchangeRate = 1.0 WHERE code = %@;", name, code),
            "Couldn't update Currency");
    const auto key = RowKeys::next("Currency");
    return key && Utilities::runSql(fnd::sql("INSERT INTO Currency (key, code, locale, name, exchangeRate) VALUES (%d, "
                                             "%@, %@, %@, 1.0);",
                                             *key, code, locale, name),
                                    "Couldn't update Currency");
}
