#pragma once
// A statement the write operations run again and again, prepared once per connection and kept:
// the program's own text with "?" parameters, its values bound - never written into the text.
//
//   WriteStatement insert("INSERT INTO AccountTrans(accountKey, transType) VALUES(?, ?);", key, TransType::Expense);
//   if (!insert.run()) log(insert.errorText());      // or: while (insert.step()) use(insert->columnInt(0));
//
// Values: integers and enumerations; reals as "%f" writes them into a statement (rounded to six
// decimals, NULL when not finite); WriteStatement::Number, a number as its decimal text stands for
// it; text; std::nullopt for NULL; an optional text, its text or NULL. A value count that does not
// match the text's parameters is a programming error: the statement fails and says so.
//
// The kept statements belong to the connection they were prepared on: a new connection prepares
// afresh, and forgetAll() lets them go before a connection closes. Main thread only. A nested use of
// a text that is already in use (a write inside a write) gets a statement of its own.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "Platform/foundation/SqlStatement.h"

class WriteStatement {
public:
    // A number handed over as decimal text ("12.50", "-3", ".5"; see fnd::sqlNumber), bound as the
    // value that text written into a statement stands for: an integer without a decimal point (a
    // real when it does not fit 64 bits), else the real it reads as, unrounded.
    struct Number {
        std::string_view text;
    };

    template <class... Values>
    explicit WriteStatement(std::string_view sql, const Values&... values) : WriteStatement(Kept{}, sql) {
        const int count = sizeof...(Values);
        if (!checkParameterCount(count)) return;
        int index = 0;
        (bindValue(++index, values), ...);
    }
    // The same with texts known only as it runs, bound in their order.
    WriteStatement(std::string_view sql, const std::vector<std::string>& texts);
    ~WriteStatement();
    WriteStatement(const WriteStatement&) = delete;
    WriteStatement& operator=(const WriteStatement&) = delete;

    // Prepared, and every value bound.
    bool ok() const;
    // The next row: true while there is one; false at the end or on an error (errorText() then
    // tells which).
    bool step();
    // Runs a statement that answers no rows to its end: true when it got there.
    bool run();
    // The same; when it fails, logs the message with the statement and its error.
    bool runOrLog(const char* message);
    bool failed() const;
    std::string errorText() const;
    const std::string& sql() const { return *sql_; }

    fnd::SqlStatement* operator->() { return statement_; }
    fnd::SqlStatement& operator*() { return *statement_; }

    // Lets every kept statement go (before the connection closes).
    static void forgetAll();
    // How many statements are kept, for tests.
    static std::size_t keptCount();

private:
    struct Kept {};
    WriteStatement(Kept, std::string_view sql);  // the kept statement of the text, or one of its own
    bool checkParameterCount(int count);

    template <class T>
    void bindValue(int index, const T& value) {
        using U = std::remove_cvref_t<T>;
        static_assert(!std::is_same_v<U, bool>, "a flag has no SQL form: bind 'Y'/'N' or 1/0 explicitly");
        if constexpr (std::is_same_v<U, std::nullopt_t>)
            bindNull(index);
        else if constexpr (std::is_same_v<U, std::optional<std::string>>)
            value ? bindText(index, *value) : bindNull(index);
        else if constexpr (std::is_same_v<U, Number>)
            bindNumber(index, value.text);
        else if constexpr (std::is_enum_v<U>)
            bindInteger(index, static_cast<std::int64_t>(static_cast<std::underlying_type_t<U>>(value)));
        else if constexpr (std::is_integral_v<U>)
            bindInteger(index, static_cast<std::int64_t>(value));
        else if constexpr (std::is_floating_point_v<U>)
            bindReal(index, static_cast<double>(value));
        else
            bindText(index, std::string_view(value));
    }
    void bindInteger(int index, std::int64_t value);
    void bindReal(int index, double value);
    void bindText(int index, std::string_view text);
    void bindNumber(int index, std::string_view text);
    void bindNull(int index);
    void fail(const std::string& why);

    std::string ownSql_;                      // the text of a nested use's statement
    const std::string* sql_ = &ownSql_;       // the text: the kept statement's, or ownSql_
    fnd::SqlStatement* statement_ = nullptr;  // the kept one, or own_
    std::unique_ptr<fnd::SqlStatement> own_;  // a nested use's statement
    bool* inUse_ = nullptr;                   // the kept statement's mark
    std::string error_;
};
