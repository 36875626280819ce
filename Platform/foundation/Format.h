#pragma once
// printf-style formatting of the app's format strings ("%@", "%d", "%.2f", "%.4d", "%s", "%%"),
// numbers always in the C locale, whatever the user's locale.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace fnd {

class FormatArg {
public:
    using Storage = std::variant<std::int64_t, std::uint64_t, double, std::string>;

    template <typename T>
    requires(std::is_integral_v<T>&& std::is_signed_v<T> && !std::is_same_v<T, bool>) FormatArg(T v)
        : value_(static_cast<std::int64_t>(v)) {}
    template <typename T>
    requires(std::is_integral_v<T>&& std::is_unsigned_v<T> && !std::is_same_v<T, bool>) FormatArg(T v)
        : value_(static_cast<std::uint64_t>(v)) {}
    FormatArg(bool v) : value_(static_cast<std::int64_t>(v ? 1 : 0)) {}
    FormatArg(double v) : value_(v) {}
    FormatArg(float v) : value_(static_cast<double>(v)) {}
    FormatArg(std::string v) : value_(std::move(v)) {}
    FormatArg(std::string_view v) : value_(std::string(v)) {}
    FormatArg(const char* v) : value_(std::string(v ? v : "(null)")) {}

    const Storage& value() const noexcept { return value_; }

private:
    Storage value_;
};

// Formats with an explicit argument list. Missing arguments print as empty text.
std::string formatList(std::string_view format, const std::vector<FormatArg>& args);

template <typename... Args>
std::string format(std::string_view fmt, Args&&... args) {
    return formatList(fmt, std::vector<FormatArg>{FormatArg(std::forward<Args>(args))...});
}

// The number at the start of a text, such as a query answers it ("12.5", " 3", "7 days"), read in
// the C locale; 0 when the text does not start with a number.
double numberFromText(std::string_view text);
int intFromText(std::string_view text);

// The amount as a whole number of thousandths when it is the double nearest that number, under 10^15
// thousandths. Such a double's shortest decimal, and the 15-digit text SQLite writes of it, are
// exactly those thousandths. nullopt for every other value (0.1 + 0.2, 10^12, NaN).
std::optional<std::int64_t> wholeThousandths(double amount);

// Text to be placed between single quotes in SQL: every single quote doubled.
std::string sqlEscape(std::string_view text);
// The same, with the surrounding quotes: a complete SQL text literal.
std::string sqlQuote(std::string_view text);
// Undoes sqlEscape (doubled quotes back to single ones).
std::string sqlUnescape(std::string_view text);

}  // namespace fnd
