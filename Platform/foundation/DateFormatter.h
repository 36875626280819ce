#pragma once
// Date texts through ICU: fixed patterns ("yyyy-MM-dd", "LLL yy") or the locale's date styles, in
// the Gregorian calendar and the process's time zone (TZ as it is when the formatter is made).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/foundation/Value.h"

namespace fnd {

class DateFormatter {
public:
    enum class Style { Short, Medium, Long, Full };

    // A formatter for the locale ("en_US"; empty: ICU's default) with the pattern "yyyy-MM-dd".
    explicit DateFormatter(const std::string& locale);
    ~DateFormatter();
    DateFormatter(DateFormatter&&) noexcept;
    DateFormatter& operator=(DateFormatter&&) noexcept;

    void setPattern(const std::string& pattern);
    // The locale's date-only pattern of that style.
    void setStyle(Style style);
    // The locale's pattern of a date and a time of these styles.
    void setStyle(Style dateStyle, Style timeStyle);
    void setTimeZoneGMT();

    std::string string(Date date) const;
    // The date the whole text names; nullopt when it does not parse.
    std::optional<Date> date(const std::string& text) const;
    // Stand-alone full month names, January first.
    std::vector<std::string> monthSymbols() const;
    // Abbreviated weekday names, Sunday first ("Sun", "Mon", ...).
    std::vector<std::string> shortWeekdaySymbols() const;
    // The first day of the week in the locale's calendar: 1 Sunday, 2 Monday, ... 7 Saturday.
    int firstWeekday() const;
    const std::string& locale() const noexcept;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace fnd
