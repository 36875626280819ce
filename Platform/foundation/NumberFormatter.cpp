#include "Platform/foundation/NumberFormatter.h"

#include <unicode/dcfmtsym.h>
#include <unicode/decimfmt.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

namespace fnd {

struct NumberFormatter::Impl {
    std::string locale;
    std::unique_ptr<icu::NumberFormat> format;
};

NumberFormatter NumberFormatter::currencyStyle(const std::string& locale) {
    auto impl = std::make_shared<Impl>();
    impl->locale = locale;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icuLocale = locale.empty() ? icu::Locale::getDefault() : icu::Locale(locale.c_str());
    impl->format.reset(icu::NumberFormat::createCurrencyInstance(icuLocale, status));
    if (U_FAILURE(status) || !impl->format) {
        status = U_ZERO_ERROR;
        impl->format.reset(icu::NumberFormat::createCurrencyInstance(icu::Locale::getRoot(), status));
    }
    return NumberFormatter(std::move(impl));
}

std::string NumberFormatter::string(double value) const {
    if (!impl_->format) return {};
    icu::UnicodeString text;
    impl_->format->format(value, text);
    std::string out;
    return text.toUTF8String(out);
}

int NumberFormatter::maximumFractionDigits() const noexcept {
    return impl_->format ? impl_->format->getMaximumFractionDigits() : 2;
}

std::string NumberFormatter::currencySymbol() const {
    const auto* decimal = dynamic_cast<const icu::DecimalFormat*>(impl_->format.get());
    if (!decimal) return {};
    std::string out;
    return decimal->getDecimalFormatSymbols()->getSymbol(icu::DecimalFormatSymbols::kCurrencySymbol).toUTF8String(out);
}

std::string NumberFormatter::currencyCode() const {
    if (!impl_->format) return {};
    std::string out;
    return icu::UnicodeString(impl_->format->getCurrency()).toUTF8String(out);
}

const std::string& NumberFormatter::locale() const noexcept { return impl_->locale; }

}  // namespace fnd
