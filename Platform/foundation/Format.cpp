/*
 * Expands printf-style templates against a list of typed arguments, and holds helpers for SQL text
 * and for numbers read from text. formatList walks the template, parseSpec splits each conversion
 * into its parts, and convert rebuilds a specification that fits the C type it hands to snprintf.
 * The stored type of an argument therefore need not agree with the letter in the template, as
 * asInt, asDouble and asText coerce it. Nothing is kept between calls.
 */
#include "Platform/foundation/Format.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace fnd {
namespace {

struct Spec {
    std::string flags;
    std::string width;
    std::string precision;  // including the dot, or empty
    // Kept apart so that convert can drop it; it is written back only with a conversion letter
    // that convert has no case for.
    std::string length;
    char conversion = 0;
};

// Parses one conversion after '%'; returns the position after it.
size_t parseSpec(std::string_view f, size_t i, Spec& spec) {
    while (i < f.size() && std::string_view("-+ #0").find(f[i]) != std::string_view::npos) spec.flags += f[i++];
    while (i < f.size() && f[i] >= '0' && f[i] <= '9') spec.width += f[i++];
    if (i < f.size() && f[i] == '.') {
        spec.precision += f[i++];
        while (i < f.size() && f[i] >= '0' && f[i] <= '9') spec.precision += f[i++];
    }
    while (i < f.size() && std::string_view("hlqLzjt").find(f[i]) != std::string_view::npos) spec.length += f[i++];
    if (i < f.size()) spec.conversion = f[i++];
    return i;
}

// Text is read as a leading decimal number ("12abc" gives 12, "abc" gives 0) and a real loses its
// fraction. An unsigned value above the signed range wraps to a negative one, and the unsigned
// cast in convert restores it.
std::int64_t asInt(const FormatArg& a) {
    return std::visit(
        [](const auto& v) -> std::int64_t {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string>)
                return std::strtoll(v.c_str(), nullptr, 10);
            else
                return static_cast<std::int64_t>(v);
        },
        a.value());
}

double asDouble(const FormatArg& a) {
    return std::visit(
        [](const auto& v) -> double {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string>)
                return std::strtod(v.c_str(), nullptr);
            else
                return static_cast<double>(v);
        },
        a.value());
}

// The description form of "%@": text as is, integers plainly, reals in their shortest form.
std::string asText(const FormatArg& a) {
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string>)
                return v;
            else if constexpr (std::is_same_v<T, double>) {
                // Fifteen significant digits hide binary rounding: 0.1 + 0.2 prints as 0.3, and
                // 2.0 as 2.
                char buf[64];
                std::snprintf(buf, sizeof buf, "%.15g", v);
                return buf;
            } else
                return std::to_string(v);
        },
        a.value());
}

// The first call only measures and the second writes. The type of value must match the conversion
// in fmt, which convert ensures by its casts. The extra byte takes snprintf's terminating NUL and
// is cut off again.
std::string printfOne(const std::string& fmt, auto value) {
    int n = std::snprintf(nullptr, 0, fmt.c_str(), value);
    if (n < 0) return {};
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), fmt.c_str(), value);
    out.resize(static_cast<size_t>(n));
    return out;
}

std::string convert(const Spec& spec, const FormatArg* arg) {
    const std::string base = "%" + spec.flags + spec.width + spec.precision;
    switch (spec.conversion) {
        case '@':
        case 's': {
            std::string text = arg ? asText(*arg) : std::string();
            // Without width or precision there is nothing for printf to do. Otherwise "%.3@" of
            // "wallet" goes through "%.3s" and gives "wal".
            if (spec.width.empty() && spec.precision.empty()) return text;
            return printfOne(base + "s", text.c_str());
        }
        case 'd':
        case 'i':
            // The "ll" fits the cast whatever length the template gave, so "%d" and "%ld" print
            // the same 64-bit value. A missing argument counts as 0 here.
            return printfOne(base + "lld", static_cast<long long>(arg ? asInt(*arg) : 0));
        case 'u':
        case 'x':
        case 'X':
        case 'o':
            return printfOne(base + "ll" + spec.conversion, static_cast<unsigned long long>(arg ? asInt(*arg) : 0));
        case 'c':
            return std::string(1, static_cast<char>(arg ? asInt(*arg) : 0));
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
            return printfOne(base + spec.conversion, arg ? asDouble(*arg) : 0.0);
        default:
            // An unknown letter is put back as it was written, "%5y" as "%5y", though formatList
            // has already counted an argument for it.
            return base + spec.length + spec.conversion;
    }
}

}  // namespace

std::string formatList(std::string_view f, const std::vector<FormatArg>& args) {
    std::string out;
    out.reserve(f.size() + 16 * args.size());
    size_t next = 0;
    for (size_t i = 0; i < f.size();) {
        if (f[i] != '%') {
            out += f[i++];
            continue;
        }
        // Must come before parseSpec, so that "%%" uses up no argument.
        if (i + 1 < f.size() && f[i + 1] == '%') {
            out += '%';
            i += 2;
            continue;
        }
        Spec spec;
        i = parseSpec(f, i + 1, spec);
        const FormatArg* arg = next < args.size() ? &args[next] : nullptr;
        ++next;
        out += convert(spec, arg);
    }
    return out;
}

std::string sqlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out;
}

std::string sqlQuote(std::string_view text) { return "'" + sqlEscape(text) + "'"; }

// Copied a run at a time: most texts hold no quote at all.
std::string sqlUnescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t quote = text.find('\''); quote != std::string_view::npos; quote = text.find('\'')) {
        out.append(text.substr(0, quote + 1));
        // "it''s" is appended as "it'" and the second quote is skipped before "s" follows. A
        // single quote without a partner is kept.
        const bool doubled = quote + 1 < text.size() && text[quote + 1] == '\'';
        text.remove_prefix(quote + (doubled ? 2 : 1));
    }
    out.append(text);
    return out;
}

double numberFromText(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size() && (text[start] == ' ' || text[start] == '\t' || text[start] == '\n')) ++start;
    // from_chars accepts a leading minus but not a plus.
    if (start < text.size() && text[start] == '+') ++start;
    double value = 0;
    const auto result = std::from_chars(text.data() + start, text.data() + text.size(), value);
    // A number beyond the range of a double, such as "1e999", also gives 0.
    return result.ec == std::errc() ? value : 0;
}

// The fraction is cut toward zero: "12.9" gives 12 and "-12.9" gives -12.
int intFromText(std::string_view text) { return static_cast<int>(numberFromText(text)); }

std::optional<std::int64_t> wholeThousandths(double amount) {
    // Written as a negation so that NaN, for which the comparison is false, is refused too. The
    // bound also keeps the product within llround's range.
    if (!(std::fabs(amount) < 1e12)) return std::nullopt;
    const std::int64_t thousandths = std::llround(amount * 1000);
    // Dividing back tests the match: 12.345 gives 12345 and returns to the same double, while 0.1
    // + 0.2 gives 300, and 0.3 is a different double.
    if (static_cast<double>(thousandths) / 1000 != amount) return std::nullopt;
    return thousandths;
}

}  // namespace fnd
