#pragma once
// SQL text built from a format and its arguments: the one way the program writes a statement.
//
//   fnd::sql("SELECT key FROM Payee WHERE name = %@ and deviceKey = %d;", name, 12)
//     gives  SELECT key FROM Payee WHERE name = 'Bob''s' and deviceKey = 12;
//
// Placeholders:
//   %d        an integer or an enumeration, in decimal
//   %f, %.Nf  a real in the C locale with 6 or N decimals; NULL when it is not finite
//   %@        a text, always written as a quoted literal; or a SqlFragment, written as it stands
//   %%        a percent sign
// Inside a quoted literal of the format ("'%d days'") only numbers may stand.
//
// The format is checked against the arguments' types when the program is compiled: a missing or
// surplus argument, an argument that does not fit its placeholder, an unknown placeholder or a
// text placeholder inside quotes does not build (the compiler names the fault, e.g.
// sql_format_has_more_arguments_than_placeholders). sqlFormatProblem() is the same check for tests.
#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace fnd {

// A piece of SQL the program wrote itself (a table or column name, a date expression, a list of
// type codes), placed into a statement as it stands. Never made from outside input.
class SqlFragment {
public:
    explicit SqlFragment(std::string sql) : sql_(std::move(sql)) {}
    const std::string& str() const noexcept { return sql_; }

private:
    std::string sql_;
};

enum class SqlArgKind : unsigned char { Integer, Real, Text, Fragment };

enum class SqlFormatProblem : unsigned char {
    None,
    MoreArgumentsThanPlaceholders,
    MorePlaceholdersThanArguments,
    ArgumentDoesNotFitItsPlaceholder,
    UnknownPlaceholder,
    TextPlaceholderInsideQuotes,
};

// What is wrong with the format for arguments of these kinds, in their order.
constexpr SqlFormatProblem sqlFormatProblem(std::string_view format, std::span<const SqlArgKind> args) {
    std::size_t next = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c == '\'') quoted = !quoted;
        if (c != '%') continue;
        if (++i == format.size()) return SqlFormatProblem::UnknownPlaceholder;
        if (format[i] == '%') continue;
        SqlArgKind wanted = SqlArgKind::Integer;
        if (format[i] == 'd') {
            wanted = SqlArgKind::Integer;
        } else if (format[i] == 'f') {
            wanted = SqlArgKind::Real;
        } else if (format[i] == '.') {
            std::size_t digits = 0;
            while (i + 1 < format.size() && format[i + 1] >= '0' && format[i + 1] <= '9') ++i, ++digits;
            if (digits == 0 || digits > 2 || ++i == format.size() || format[i] != 'f')
                return SqlFormatProblem::UnknownPlaceholder;
            wanted = SqlArgKind::Real;
        } else if (format[i] == '@') {
            if (quoted) return SqlFormatProblem::TextPlaceholderInsideQuotes;
            wanted = SqlArgKind::Text;
        } else {
            return SqlFormatProblem::UnknownPlaceholder;
        }
        if (next == args.size()) return SqlFormatProblem::MorePlaceholdersThanArguments;
        const SqlArgKind given = args[next++];
        const bool fits =
            wanted == SqlArgKind::Text ? given == SqlArgKind::Text || given == SqlArgKind::Fragment : given == wanted;
        if (!fits) return SqlFormatProblem::ArgumentDoesNotFitItsPlaceholder;
    }
    return next == args.size() ? SqlFormatProblem::None : SqlFormatProblem::MoreArgumentsThanPlaceholders;
}

template <class T>
constexpr SqlArgKind sqlArgKindOf() {
    using U = std::remove_cvref_t<T>;
    static_assert(!std::is_same_v<U, bool>, "a flag has no SQL form: write 'Y'/'N' or 1/0 explicitly");
    static_assert(!std::is_same_v<U, char>, "a single character is not an SQL argument");
    if constexpr (std::is_same_v<U, SqlFragment>)
        return SqlArgKind::Fragment;
    else if constexpr (std::is_integral_v<U> || std::is_enum_v<U>)
        return SqlArgKind::Integer;
    else if constexpr (std::is_floating_point_v<U>)
        return SqlArgKind::Real;
    else {
        static_assert(std::is_convertible_v<const U&, std::string_view>, "not an SQL argument");
        return SqlArgKind::Text;
    }
}

namespace sql_detail {
// Never defined: a call in a constant evaluation stops the build with the function's name as the
// message.
void sql_format_has_more_arguments_than_placeholders();
void sql_format_has_more_placeholders_than_arguments();
void sql_argument_does_not_fit_its_placeholder();
void sql_format_has_an_unknown_placeholder();
void sql_text_placeholder_inside_a_quoted_literal();

consteval void refuse(SqlFormatProblem problem) {
    switch (problem) {
        case SqlFormatProblem::None:
            return;
        case SqlFormatProblem::MoreArgumentsThanPlaceholders:
            sql_format_has_more_arguments_than_placeholders();
            return;
        case SqlFormatProblem::MorePlaceholdersThanArguments:
            sql_format_has_more_placeholders_than_arguments();
            return;
        case SqlFormatProblem::ArgumentDoesNotFitItsPlaceholder:
            sql_argument_does_not_fit_its_placeholder();
            return;
        case SqlFormatProblem::UnknownPlaceholder:
            sql_format_has_an_unknown_placeholder();
            return;
        case SqlFormatProblem::TextPlaceholderInsideQuotes:
            sql_text_placeholder_inside_a_quoted_literal();
            return;
    }
}

struct Text {
    std::string_view text;
};
struct Fragment {
    std::string_view sql;
};
using Arg = std::variant<std::int64_t, std::uint64_t, double, Text, Fragment>;

template <class T>
Arg toArg(const T& value) {
    using U = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<U, SqlFragment>)
        return Fragment{value.str()};
    else if constexpr (std::is_enum_v<U>)
        return static_cast<std::int64_t>(static_cast<std::underlying_type_t<U>>(value));
    else if constexpr (std::is_integral_v<U> && std::is_signed_v<U>)
        return static_cast<std::int64_t>(value);
    else if constexpr (std::is_integral_v<U>)
        return static_cast<std::uint64_t>(value);
    else if constexpr (std::is_floating_point_v<U>)
        return static_cast<double>(value);
    else
        return Text{std::string_view(value)};
}

// The format has been checked against the arguments' kinds.
std::string build(std::string_view format, std::span<const Arg> args);
}  // namespace sql_detail

// A format checked, when the program is compiled, against the argument types Args.
template <class... Args>
class SqlFormat {
public:
    template <class S>
    requires std::convertible_to<const S&, std::string_view>
    consteval SqlFormat(const S& format) : format_(format) {
        constexpr SqlArgKind kinds[] = {sqlArgKindOf<Args>()..., SqlArgKind::Integer};
        sql_detail::refuse(sqlFormatProblem(format_, std::span<const SqlArgKind>(kinds, sizeof...(Args))));
    }
    constexpr std::string_view view() const noexcept { return format_; }

private:
    std::string_view format_;
};

// A statement's text: the format with its arguments put in.
template <class... Args>
std::string sql(SqlFormat<std::type_identity_t<Args>...> format, const Args&... args) {
    const sql_detail::Arg list[] = {sql_detail::toArg(args)..., sql_detail::Arg{std::int64_t{0}}};
    return sql_detail::build(format.view(), std::span<const sql_detail::Arg>(list, sizeof...(Args)));
}

// The same, to be placed into another statement.
template <class... Args>
SqlFragment sqlFragment(SqlFormat<std::type_identity_t<Args>...> format, const Args&... args) {
    return SqlFragment(sql<Args...>(format, args...));
}

// A quoted SQL text literal of the text ('Bob''s').
std::string sqlLiteral(std::string_view text);
// A name (of a table or column) as SQL takes it, whatever it holds: "Notes", "my ""table""".
std::string sqlIdentifier(std::string_view name);

// A decimal number held as text ("12.50", "-3", ".5"), placed into a statement as the number it
// stands for: the text itself when it is a plain decimal number (an optional minus sign, digits
// with at most one decimal point, nothing else); nothing for any other text.
std::optional<SqlFragment> sqlNumber(std::string_view text);

}  // namespace fnd
