/*
 * Formats and parses dates through one ICU SimpleDateFormat, held behind Impl and meant to use the
 * Gregorian calendar. The constructor starts it with the pattern yyyy-MM-dd, strict parsing and
 * the host's time zone; setPattern and both setStyle methods only swap the pattern, so the last
 * call wins while the other settings stay. string and date convert between seconds and ICU's
 * milliseconds. The symbol lists come from the same format, but firstWeekday asks a calendar made
 * for the locale.
 */
#include "Platform/foundation/DateFormatter.h"

#include <unicode/calendar.h>
#include <unicode/dtfmtsym.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cctype>

namespace fnd {
namespace {

std::string utf8(const icu::UnicodeString& s) {
    std::string out;
    return s.toUTF8String(out);
}

icu::Locale gregorian(const std::string& locale) {
    icu::Locale base = locale.empty() ? icu::Locale::getDefault() : icu::Locale(locale.c_str());
    UErrorCode status = U_ZERO_ERROR;
    // Without the keyword a locale may bring its own calendar: th_TH counts Buddhist years,
    // showing 2024 as 2567.
    base.setKeywordValue("calendar", "gregorian", status);
    return base;
}

icu::DateFormat::EStyle icuStyle(DateFormatter::Style style) {
    switch (style) {
        case DateFormatter::Style::Short:
            return icu::DateFormat::kShort;
        case DateFormatter::Style::Medium:
            return icu::DateFormat::kMedium;
        case DateFormatter::Style::Long:
            return icu::DateFormat::kLong;
        case DateFormatter::Style::Full:
            return icu::DateFormat::kFull;
    }
    return icu::DateFormat::kMedium;
}

}  // namespace

struct DateFormatter::Impl {
    std::string localeName;
    icu::Locale locale;
    std::unique_ptr<icu::SimpleDateFormat> format;
};

DateFormatter::DateFormatter(const std::string& locale) : impl_(std::make_unique<Impl>()) {
    impl_->localeName = locale;
    impl_->locale = gregorian(locale);
    UErrorCode status = U_ZERO_ERROR;
    impl_->format = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString("yyyy-MM-dd"), impl_->locale, status);
    if (U_FAILURE(status)) {
        // ICU calls return at once when handed a failed status, so it is cleared before the retry
        // in the default locale.
        status = U_ZERO_ERROR;
        impl_->format = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString("yyyy-MM-dd"), status);
    }
    // Strict parsing refuses 2023-02-30 instead of rolling it over to 2 March.
    impl_->format->setLenient(false);
    // ICU keeps the zone it saw first; read TZ again so each formatter follows the current one.
    impl_->format->adoptTimeZone(icu::TimeZone::detectHostTimeZone());
}

DateFormatter::~DateFormatter() = default;
// A moved-from formatter has a null impl_ and can only be destroyed or assigned to.
DateFormatter::DateFormatter(DateFormatter&&) noexcept = default;
DateFormatter& DateFormatter::operator=(DateFormatter&&) noexcept = default;

void DateFormatter::setPattern(const std::string& pattern) {
    impl_->format->applyPattern(icu::UnicodeString::fromUTF8(pattern));
}

namespace {

void applyPatternOf(icu::SimpleDateFormat& format, std::unique_ptr<icu::DateFormat> styled) {
    // Only the pattern is copied, which keeps the strictness and time zone of format. A null or
    // other kind of DateFormat leaves the old pattern in place.
    if (auto* simple = dynamic_cast<icu::SimpleDateFormat*>(styled.get())) {
        icu::UnicodeString pattern;
        format.applyPattern(simple->toPattern(pattern));
    }
}

}  // namespace

void DateFormatter::setStyle(Style style) {
    applyPatternOf(*impl_->format, std::unique_ptr<icu::DateFormat>(
                                       icu::DateFormat::createDateInstance(icuStyle(style), impl_->locale)));
}

void DateFormatter::setStyle(Style dateStyle, Style timeStyle) {
    applyPatternOf(*impl_->format, std::unique_ptr<icu::DateFormat>(icu::DateFormat::createDateTimeInstance(
                                       icuStyle(dateStyle), icuStyle(timeStyle), impl_->locale)));
}

void DateFormatter::setTimeZoneGMT() { impl_->format->setTimeZone(*icu::TimeZone::getGMT()); }

std::string DateFormatter::string(Date date) const {
    icu::UnicodeString text;
    impl_->format->format(date.secondsSince1970 * 1000.0, text);
    return utf8(text);
}

std::optional<Date> DateFormatter::date(const std::string& text) const {
    std::string trimmed = text;
    while (!trimmed.empty() && std::isspace(static_cast<unsigned char>(trimmed.back()))) trimmed.pop_back();
    if (trimmed.empty()) return std::nullopt;
    const icu::UnicodeString input = icu::UnicodeString::fromUTF8(trimmed);
    icu::ParsePosition position(0);
    const UDate parsed = impl_->format->parse(input, position);
    // The whole text must be used: in "2024-03-05x" parsing stops at index 10 of 11, so the answer
    // is nullopt.
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) return std::nullopt;
    return Date{parsed / 1000.0};
}

std::vector<std::string> DateFormatter::monthSymbols() const {
    int32_t count = 0;
    // Standalone names are the forms for a month shown by itself, which differ in some languages
    // from those inside a date.
    const icu::UnicodeString* names = impl_->format->getDateFormatSymbols()->getMonths(
        count, icu::DateFormatSymbols::STANDALONE, icu::DateFormatSymbols::WIDE);
    std::vector<std::string> out;
    for (int32_t i = 0; i < count && i < 12; ++i) out.push_back(utf8(names[i]));
    return out;
}

std::vector<std::string> DateFormatter::shortWeekdaySymbols() const {
    int32_t count = 0;
    const icu::UnicodeString* names = impl_->format->getDateFormatSymbols()->getWeekdays(
        count, icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::ABBREVIATED);
    std::vector<std::string> out;
    // ICU's list starts with an empty entry, then UCAL_SUNDAY (1) to UCAL_SATURDAY (7).
    for (int32_t i = UCAL_SUNDAY; i < count && i <= UCAL_SATURDAY; ++i) out.push_back(utf8(names[i]));
    return out;
}

int DateFormatter::firstWeekday() const {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(impl_->locale, status));
    if (U_FAILURE(status) || !calendar) return UCAL_SUNDAY;
    // ICU numbers the days from Sunday as 1, so a Monday start answers 2.
    return static_cast<int>(calendar->getFirstDayOfWeek(status));
}

// Answers the name as given, so it is empty for the default locale.
const std::string& DateFormatter::locale() const noexcept { return impl_->localeName; }

}  // namespace fnd
