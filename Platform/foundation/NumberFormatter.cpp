#include "Platform/foundation/NumberFormatter.h"

#include <unicode/dcfmtsym.h>
#include <unicode/decimfmt.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include <map>
#include <mutex>
#include <string_view>

#include "Platform/foundation/QuickCurrencyFormat.h"

namespace fnd {

struct NumberFormatter::Impl {
    std::string locale;
    std::unique_ptr<icu::NumberFormat> format;
    std::shared_ptr<const QuickCurrencyFormat> quick;  // null: every text comes from ICU
};

namespace {

constexpr std::size_t kMostLocalesKept = 1024;

// Learning a locale's layout formats a few dozen probes, so each locale's is learnt once a run: a
// screen that shows amounts in several currencies builds formatters over and over. Locale names come
// from ledgers, so only so many are kept.
std::shared_ptr<const QuickCurrencyFormat> quickFormatFor(const icu::Locale& locale, const icu::NumberFormat& format) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const QuickCurrencyFormat>, std::less<>> learnt;
    std::lock_guard lock(mutex);
    const auto known = learnt.find(locale.getName());
    if (known != learnt.end()) return known->second;
    auto quick = QuickCurrencyFormat::learnFrom(format);
    auto shared = quick ? std::make_shared<const QuickCurrencyFormat>(std::move(*quick)) : nullptr;
    if (learnt.size() < kMostLocalesKept) learnt.emplace(locale.getName(), shared);
    return shared;
}

}  // namespace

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
    // Amounts round as the ledger rounds them: a half away from zero, not to the even neighbour.
    if (impl->format) impl->format->setRoundingMode(icu::NumberFormat::kRoundHalfUp);
    if (impl->format) impl->quick = quickFormatFor(icuLocale, *impl->format);
    return NumberFormatter(std::move(impl));
}

std::string NumberFormatter::count(long long value, const std::string& locale) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale icuLocale = locale.empty() ? icu::Locale::getDefault() : icu::Locale(locale.c_str());
    // The POSIX locale (a device where no locale is set) writes numbers for programs, ungrouped; a
    // person there reads a count as the locale's language writes it ("10,000").
    if (std::string_view(icuLocale.getVariant()) == "POSIX")
        icuLocale = icu::Locale(icuLocale.getLanguage(), icuLocale.getCountry());
    const std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createInstance(icuLocale, status));
    if (U_FAILURE(status) || !format) return std::to_string(value);
    icu::UnicodeString text;
    format->format(static_cast<int64_t>(value), text);
    std::string out;
    return text.toUTF8String(out);
}

std::string NumberFormatter::string(double value) const {
    if (!impl_->format) return {};
    std::string out;
    if (impl_->quick && impl_->quick->write(value, out)) return out;
    icu::UnicodeString text;
    impl_->format->format(value, text);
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
