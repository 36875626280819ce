#include "Classes/screens/entry/AmountField.h"

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/screens/entry/AmountText.h"
#include "Platform/foundation/DecimalText.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"

std::string AmountField::shown(double amount, int decimals) {
    return fnd::DecimalText::write(fnd::DecimalText::plain(amount, decimals), BVAppSettings::getLocale());
}

std::string AmountField::fromPad(const std::string& plain) {
    return fnd::DecimalText::write(plain, BVAppSettings::getLocale());
}

std::string AmountField::forPad(const std::string& text) {
    const std::optional<double> amount = read(text);
    return amount ? AmountText::fullPrecision(*amount) : std::string();
}

std::optional<double> AmountField::read(const std::string& text) {
    return fnd::DecimalText::read(text, BVAppSettings::getLocale());
}

namespace {

AmountField::Reading readWith(const std::string& text, const std::string& currency, int decimals,
                              const std::string& notANumber) {
    const std::optional<double> amount = AmountField::read(text);
    if (!amount) return {std::nullopt, notANumber};
    if (fnd::DecimalText::rounded(*amount, decimals) == *amount) return {amount, {}};
    if (decimals == 0) return {std::nullopt, fnd::format(L("%@ amounts have no decimals"), currency)};
    return {std::nullopt, fnd::format(L("%@ amounts have at most %d decimals"), currency, decimals)};
}

}  // namespace

AmountField::Reading AmountField::readIn(const std::string& text, const std::string& currency,
                                         const std::string& notANumber) {
    const std::string code = currency.empty() ? BVAppSettings::getNativeCurrency() : currency;
    return readWith(text, code, BVAppSettings::getFractionDigitsForCurrency(code), notANumber);
}

AmountField::Reading AmountField::readHome(const std::string& text, const std::string& notANumber) {
    return readWith(text, BVAppSettings::getNativeCurrency(), BVAppSettings::getcFormatDecimals(), notANumber);
}
