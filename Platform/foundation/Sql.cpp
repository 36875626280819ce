/*
 * Turns values into SQL text and puts them into a statement's format. build() walks the format
 * once from left to right, taking the next argument at each placeholder and handing it to the
 * helper for its kind. It checks neither bounds nor types itself, but relies on SqlFormat having
 * matched format and arguments at compile time.
 */
#include "Platform/foundation/Sql.h"

#include <charconv>
#include <cmath>

namespace fnd {

namespace {

// The text between two `quote` characters, each one inside doubled.
std::string quotedWith(std::string_view text, char quote) {
    std::string out;
    out.reserve(text.size() + 2);
    out += quote;
    for (char c : text) {
        out += c;
        if (c == quote) out += quote;
    }
    out += quote;
    return out;
}

}  // namespace

std::string sqlLiteral(std::string_view text) { return quotedWith(text, '\''); }

std::string sqlIdentifier(std::string_view name) { return quotedWith(name, '"'); }

std::optional<SqlFragment> sqlNumber(std::string_view text) {
    // One leading minus is set aside, so "-.5" and "5." pass while "--3", "+3" and "1e5" are
    // refused.
    std::string_view digits = text.substr(!text.empty() && text.front() == '-' ? 1 : 0);
    bool point = false, digit = false;
    for (char c : digits) {
        // A second point fails this test and is no digit either, so "1.2.3" ends in nullopt.
        if (c == '.' && !point)
            point = true;
        else if (c >= '0' && c <= '9')
            digit = true;
        else
            return std::nullopt;
    }
    // Refuses texts without a digit: "", "-" and ".".
    if (!digit) return std::nullopt;
    return SqlFragment(std::string(text));
}

namespace sql_detail {
namespace {

std::string integerText(const Arg& arg) {
    // Signed and unsigned values are held apart so that those above the signed 64-bit maximum keep
    // their decimal text.
    if (const auto* v = std::get_if<std::int64_t>(&arg)) return std::to_string(*v);
    return std::to_string(std::get<std::uint64_t>(arg));
}

std::string realText(double value, int decimals) {
    if (!std::isfinite(value)) return "NULL";
    char buffer[400];
    // to_chars ignores the locale, so the decimal separator can't turn into a comma.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return std::string(buffer, result.ptr);
}

std::string textOrFragment(const Arg& arg) {
    if (const auto* fragment = std::get_if<Fragment>(&arg)) return std::string(fragment->sql);
    return sqlLiteral(std::get<Text>(arg).text);
}

}  // namespace

std::string build(std::string_view format, std::span<const Arg> args) {
    std::string out;
    // 16 characters per argument is just an estimate; the string grows when that falls short.
    out.reserve(format.size() + 16 * args.size());
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out += format[i];
            continue;
        }
        const char conversion = format[++i];
        if (conversion == '%') {
            out += '%';
        } else if (conversion == 'd') {
            out += integerText(args[next++]);
        } else if (conversion == 'f') {
            out += realText(std::get<double>(args[next++]), 6);
        } else if (conversion == '.') {
            // For "%.12f" decimals goes 0, 1, 12, with i left on the last digit read.
            int decimals = 0;
            while (format[i + 1] >= '0' && format[i + 1] <= '9') decimals = decimals * 10 + (format[++i] - '0');
            ++i;  // the 'f'
            out += realText(std::get<double>(args[next++]), decimals);
        } else {
            // Only %@ gets this far, the format check having ruled out other letters.
            out += textOrFragment(args[next++]);
        }
    }
    return out;
}

}  // namespace sql_detail
}  // namespace fnd
