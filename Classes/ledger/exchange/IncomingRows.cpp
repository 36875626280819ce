#include "Classes/ledger/exchange/IncomingRows.h"

#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Classes/ledger/core/db.h"
#include "Classes/ledger/sync/OperationCheck.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"
#include "Platform/foundation/Utf8.h"

namespace {

// What a value of a column is held to; each breaks with the value it is asked about.
enum class RowRule : char {
    RowKey = 'k',             // a table's own key: 1..2^31-1
    Number = 'n',             // a number, or NULL: an empty text is no number
    NumberOrNothing = 'e',    // a number, NULL or the empty text
    KeyWithin32Bits = 'b',    // a number within 32 bits (or no number)
    AmountInReach = 'a',      // a number whose size stays below the limit (or no number)
    AmountText = 't',         // the characters of a number, or a number, or nothing
    AmountTextInReach = 'r',  // as AmountInReach, texts read as numbers
    Day = 'd',                // "yyyy-MM-dd", a time may follow, or nothing
    WithoutNul = 'z',         // anything but a text holding a NUL character
};

// One rule on one column, and how the refusal words it.
struct ColumnRule {
    std::string column;
    RowRule rule;
    const char* what;  // "holds %@ in %@, ...": the value, then the column
};

constexpr const char* kBreaks = "brivane_breaks";
constexpr const char* kMisstored = "brivane_misstored";

// What a column does to a value written to it (SQLite's affinity of its declared type).
enum class ColumnType : char { Text = 't', Numeric = 'n', Real = 'r', Any = 'b' };

bool endsWith(const std::string& name, const std::string& ending) {
    if (name.size() < ending.size()) return false;
    return sqlite3_stricmp(name.substr(name.size() - ending.size()).c_str(), ending.c_str()) == 0;
}

bool contains(const std::string& declared, const char* part) {
    std::string upper = declared;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return upper.find(part) != std::string::npos;
}

bool isNumber(sqlite3_value* v) {
    const int type = sqlite3_value_type(v);
    return type == SQLITE_INTEGER || type == SQLITE_FLOAT;
}

std::string_view valueText(sqlite3_value* v) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return text ? std::string_view(text, static_cast<std::size_t>(sqlite3_value_bytes(v))) : std::string_view();
}

// NULL or the empty text.
bool isNothing(sqlite3_value* v) {
    const int type = sqlite3_value_type(v);
    return type == SQLITE_NULL || (type == SQLITE_TEXT && sqlite3_value_bytes(v) == 0);
}

bool isText(sqlite3_value* v) { return sqlite3_value_type(v) == SQLITE_TEXT && sqlite3_value_bytes(v) > 0; }

bool beyond32Bits(sqlite3_value* v) {
    if (sqlite3_value_type(v) == SQLITE_INTEGER) {
        const std::int64_t n = sqlite3_value_int64(v);
        return n < -2147483648LL || n > 2147483647LL;
    }
    const double d = sqlite3_value_double(v);
    return d < -2147483648.0 || d > 2147483647.0;
}

// A number as large as OperationCheck::kAmountLimit, or larger (NaN included).
bool outOfReach(double amount) { return !(std::fabs(amount) < OperationCheck::kAmountLimit); }

bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysIn(int month, int year) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

int numberAt(std::string_view text, std::size_t from, std::size_t length) {
    int n = 0;
    for (std::size_t i = from; i < from + length; ++i) n = n * 10 + (text[i] - '0');
    return n;
}

// "yyyy-MM-dd" of the calendar, alone or followed by a space or "T" and anything.
bool isDay(std::string_view text) {
    if (text.size() < 10 || (text.size() > 10 && text[10] != ' ' && text[10] != 'T')) return false;
    for (std::size_t i = 0; i < 10; ++i)
        if ((i == 4 || i == 7) ? text[i] != '-' : !isDecimalDigit(text[i])) return false;
    const int year = numberAt(text, 0, 4), month = numberAt(text, 5, 2), day = numberAt(text, 8, 2);
    return month >= 1 && month <= 12 && day >= 1 && day <= daysIn(month, year);
}

// The characters an amount written as text may hold.
bool isAmountText(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        return isDecimalDigit(c) || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
    });
}

ColumnType columnTypeOf(const std::string& declared) {
    if (contains(declared, "INT")) return ColumnType::Numeric;
    if (contains(declared, "CHAR") || contains(declared, "CLOB") || contains(declared, "TEXT")) return ColumnType::Text;
    if (declared.empty() || contains(declared, "BLOB")) return ColumnType::Any;
    if (contains(declared, "REAL") || contains(declared, "FLOA") || contains(declared, "DOUB")) return ColumnType::Real;
    return ColumnType::Numeric;
}

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Whether a numeric column could turn the text into a number: the texts SQLite reads as one, and a
// few more (an exponent without digits).
bool mayBeNumber(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    std::size_t i = 0, digits = 0;
    const auto at = [&](auto test) { return i < text.size() && test(text[i]); };
    const auto sign = [](char c) { return c == '+' || c == '-'; };
    if (at(sign)) ++i;
    for (; at(isDecimalDigit); ++i) ++digits;
    if (at([](char c) { return c == '.'; }))
        for (++i; at(isDecimalDigit); ++i) ++digits;
    if (digits == 0) return false;
    if (at([](char c) { return c == 'e' || c == 'E'; })) {
        ++i;
        if (at(sign)) ++i;
        while (at(isDecimalDigit)) ++i;
    }
    return i == text.size();
}

bool holdsNul(sqlite3_value* v) {
    return sqlite3_value_type(v) == SQLITE_TEXT && valueText(v).find('\0') != std::string_view::npos;
}

// How a value stands where a column of its type would have stored it otherwise: what the app never
// writes, since SQLite stores every value written to a column as its type says.
enum class Misstored : char {
    None = 0,
    Number = 1,  // a number in a text column, which keeps a number written to it as its text
    Text = 2,    // a number's text in a numeric column, which keeps it as the number
    Real = 3,    // a whole number kept as a real in a numeric column, which keeps it as an integer
    Null = 4,    // NULL in a column declared NOT NULL, which takes none
};

// Each column's type as one letter of ColumnType, in upper case where it is declared NOT NULL.
char typeLetter(const db::DeclaredColumn& column) {
    const char letter = static_cast<char>(columnTypeOf(column.type));
    return column.notNull ? static_cast<char>(letter - 'a' + 'A') : letter;
}

// Whether a numeric column turns the text into a number, as SQLite itself decides it; mayBeNumber
// first spares it the texts it never turns, a day among them, which most texts there are.
bool turnsIntoNumber(sqlite3_value* v) {
    if (!mayBeNumber(valueText(v))) return false;
    const std::unique_ptr<sqlite3_value, void (*)(sqlite3_value*)> copy(sqlite3_value_dup(v), sqlite3_value_free);
    if (!copy) return true;
    const int type = sqlite3_value_numeric_type(copy.get());
    return type == SQLITE_INTEGER || type == SQLITE_FLOAT;
}

Misstored misstoredIn(ColumnType type, sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER:
            return type == ColumnType::Text ? Misstored::Number : Misstored::None;
        case SQLITE_FLOAT: {
            if (type == ColumnType::Text) return Misstored::Number;
            const double d = sqlite3_value_double(v);
            return type == ColumnType::Numeric && d == std::trunc(d) && d >= -9223372036854775808.0 &&
                           d < 9223372036854775808.0
                       ? Misstored::Real
                       : Misstored::None;
        }
        case SQLITE_TEXT:
            return (type == ColumnType::Numeric || type == ColumnType::Real) && turnsIntoNumber(v) ? Misstored::Text
                                                                                                   : Misstored::None;
        default:
            return Misstored::None;
    }
}

// brivane_misstored(types, value...): 0 when each value stands as a column of the type its place in
// `types` names (typeLetter) keeps it; else the first that does not, as its place (from 1) times
// kMisstoredKinds plus how (Misstored).
constexpr int kMisstoredKinds = 8;

void misstoredFunction(sqlite3_context* context, int count, sqlite3_value** values) {
    const std::string_view types = valueText(values[0]);
    for (int i = 1; i < count; ++i) {
        Misstored how = Misstored::Number;
        if (static_cast<std::size_t>(i) <= types.size()) {
            const char letter = types[static_cast<std::size_t>(i) - 1];
            const bool notNull = letter >= 'A' && letter <= 'Z';
            how = notNull && sqlite3_value_type(values[i]) == SQLITE_NULL
                      ? Misstored::Null
                      : misstoredIn(static_cast<ColumnType>(notNull ? letter - 'A' + 'a' : letter), values[i]);
        }
        if (how == Misstored::None) continue;
        sqlite3_result_int(context, i * kMisstoredKinds + static_cast<int>(how));
        return;
    }
    sqlite3_result_int(context, 0);
}

bool breaks(RowRule rule, sqlite3_value* v) {
    switch (rule) {
        case RowRule::RowKey: {
            const std::int64_t key = sqlite3_value_int64(v);
            return !isNumber(v) || key < 1 || key > 2147483647LL;
        }
        case RowRule::Number:
            return !isNumber(v) && sqlite3_value_type(v) != SQLITE_NULL;
        case RowRule::NumberOrNothing:
            return !isNumber(v) && !isNothing(v);
        case RowRule::KeyWithin32Bits:
            return isNumber(v) && beyond32Bits(v);
        case RowRule::AmountInReach:
            return isNumber(v) && outOfReach(sqlite3_value_double(v));
        case RowRule::AmountText:
            return sqlite3_value_type(v) == SQLITE_BLOB || (isText(v) && !isAmountText(valueText(v)));
        case RowRule::AmountTextInReach:
            return (isNumber(v) || isText(v)) && outOfReach(sqlite3_value_double(v));
        case RowRule::Day:
            return !isNothing(v) && (sqlite3_value_type(v) != SQLITE_TEXT || !isDay(valueText(v)));
        case RowRule::WithoutNul:
            return holdsNul(v);
    }
    return true;
}

// brivane_breaks(rules, value...): whether a value breaks the rule its place in `rules` names,
// one letter of RowRule each.
void breaksFunction(sqlite3_context* context, int count, sqlite3_value** values) {
    const std::string_view rules = valueText(values[0]);
    bool broken = false;
    for (int i = 1; i < count && !broken; ++i)
        broken = static_cast<std::size_t>(i) > rules.size() || breaks(static_cast<RowRule>(rules[i - 1]), values[i]);
    sqlite3_result_int(context, broken ? 1 : 0);
}

// What the app writes to a column where it differs from what the declared type says.
enum class StoredAs : char {
    AnyText,          // texts of any kind: no rule of the declared type
    NumberOrNothing,  // a number, NULL or the empty text
    AsReceived,       // texts as another device sent them, a NUL character among them
};

// The columns whose values, as this app and its earlier versions write them, are not what the
// declared type says.
struct WrittenOtherwise {
    const char* table;
    const char* column;
    StoredAs written;
};

constexpr WrittenOtherwise kWrittenOtherwise[] = {
    // The review screen keeps the bank's type of a line ("DEBIT", "POS") as the hint's type.
    {"FIHints", "trnType", StoredAs::AnyText},
    // A bank line's amount: this version keeps the file's figure as plain decimal text, however
    // large (a line is refused only when it is processed into an entry); an earlier version kept the
    // text as the bank sent it ("1 200,00", "100.00 DR").
    {"FITrans", "trnAmount", StoredAs::AnyText},
    // A schedule's amount in its own currency, and a recurring bill's amount, which its write class
    // takes as text and quotes: a received change keeps them as its sender wrote them.
    {"RecurringExpense", "currencyAmount", StoredAs::AnyText},
    {"RecurringIncome", "currencyAmount", StoredAs::AnyText},
    {"RecurringTransfer", "currencyAmount", StoredAs::AnyText},
    {"RecurringBill", "currencyAmount", StoredAs::AnyText},
    {"RecurringBill", "amount", StoredAs::AnyText},
    // The import options store the field as typed: an emptied field is the empty text, read as 0.
    {"Settings", "importMatchLength", StoredAs::NumberOrNothing},
    // The origin of a received record that could not be applied, named by the identifier its
    // sender gave it, whatever that holds: later changes naming the same origin are known by it.
    {"SyncRefusedOrigin", "subject", StoredAs::AsReceived},
};

std::optional<StoredAs> writtenOtherwise(const std::string& table, const std::string& column) {
    for (const auto& w : kWrittenOtherwise)
        if (sqlite3_stricmp(table.c_str(), w.table) == 0 && sqlite3_stricmp(column.c_str(), w.column) == 0)
            return w.written;
    return std::nullopt;
}

// The rules of a column by what the app writes to it: by its declared type, unless it writes
// otherwise there.
std::vector<ColumnRule> rulesOfWritten(const std::string& table, const std::string& name, const std::string& declared,
                                       bool primaryKey) {
    if (const auto written = writtenOtherwise(table, name))
        return *written == StoredAs::NumberOrNothing
                   ? std::vector<ColumnRule>{{name, RowRule::NumberOrNothing, "%@ where a number belongs"}}
                   : std::vector<ColumnRule>{};
    if (primaryKey && sqlite3_stricmp(name.c_str(), "key") == 0)
        return {{name, RowRule::RowKey, "the key %@, outside 1 to 2147483647,"}};
    if (contains(declared, "INT")) {
        std::vector<ColumnRule> rules{{name, RowRule::Number, "%@ where a number belongs"}};
        if (endsWith(name, "key")) rules.push_back({name, RowRule::KeyWithin32Bits, "the key %@, beyond 32 bits,"});
        return rules;
    }
    if (contains(declared, "REAL") || contains(declared, "FLOA") || contains(declared, "DOUB"))
        return {{name, RowRule::Number, "%@ where an amount belongs"},
                {name, RowRule::AmountInReach, "the amount %@, beyond what the app keeps,"}};
    // Amounts kept as texts: the digits of a number, nothing else.
    if (endsWith(name, "amount") || endsWith(name, "balance"))
        return {{name, RowRule::AmountText, "%@ where an amount belongs"},
                {name, RowRule::AmountTextInReach, "the amount %@, beyond what the app keeps,"}};
    if (sqlite3_stricmp(declared.c_str(), "DATE") == 0) return {{name, RowRule::Day, "%@ where a day belongs"}};
    return {};
}

// Every column's rules, and of every column but those that keep what another device sent: no text
// holds a NUL character, which the app writes nowhere else and which a ledger from outside cannot
// lose without changing what the person wrote.
std::vector<ColumnRule> rulesFor(const std::string& table, const std::string& name, const std::string& declared,
                                 bool primaryKey) {
    auto rules = rulesOfWritten(table, name, declared, primaryKey);
    if (writtenOtherwise(table, name) != StoredAs::AsReceived)
        rules.push_back({name, RowRule::WithoutNul, "a text with a NUL character after %@"});
    return rules;
}

std::vector<ColumnRule> rulesOf(const std::string& table, const std::vector<db::DeclaredColumn>& columns) {
    std::vector<ColumnRule> rules;
    for (const auto& column : columns)
        for (auto& rule : rulesFor(table, column.name, column.type, column.primaryKey))
            rules.push_back(std::move(rule));
    return rules;
}

// The call of brivane_breaks that asks `rules` of a row.
std::string breaksCall(const std::vector<ColumnRule>& rules) {
    std::string letters, values;
    for (const auto& rule : rules) {
        letters += static_cast<char>(rule.rule);
        values += ", " + fnd::sqlIdentifier(rule.column);
    }
    return std::string(kBreaks) + "('" + letters + "'" + values + ")";
}

// The first value of `table` that breaks `rule`, as the refusal shows it; nullopt when none does.
std::optional<std::string> breaking(sqlite3* handle, const std::string& table, const ColumnRule& rule) {
    fnd::SqlStatement first(handle, "SELECT quote(" + fnd::sqlIdentifier(rule.column) + ") FROM " +
                                        fnd::sqlIdentifier(table) + " WHERE " + breaksCall({rule}) + " LIMIT 1;");
    if (!first.step()) return std::nullopt;
    return fnd::firstCharacters(first.columnText(0), 40);
}

std::string problemOf(sqlite3* handle, const std::string& table) {
    const auto rules = rulesOf(table, db::declaredColumns(handle, table).value_or(std::vector<db::DeclaredColumn>{}));
    if (rules.empty()) return {};
    // One pass over the table finds whether any row breaks a rule; only then is each rule asked.
    fnd::SqlStatement any(handle,
                          "SELECT 1 FROM " + fnd::sqlIdentifier(table) + " WHERE " + breaksCall(rules) + " LIMIT 1;");
    if (!any.ok()) return fnd::format("its table %@ cannot be read", table);
    if (!any.step()) return any.failed() ? fnd::format("its table %@ cannot be read", table) : std::string();
    for (const auto& rule : rules)
        if (const auto value = breaking(handle, table, rule))
            return fnd::format("its table %@ holds " + std::string(rule.what) + " in %@", table, *value, rule.column);
    return fnd::format("its table %@ holds a row this app cannot keep", table);
}

// The rules run inside SQLite's pass over each table, on this working connection only.
bool addFunction(sqlite3* handle, const char* name, void (*function)(sqlite3_context*, int, sqlite3_value**)) {
    return sqlite3_create_function_v2(handle, name, -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, function, nullptr,
                                      nullptr, nullptr) == SQLITE_OK;
}

// The letters of ColumnType of `declared`'s columns, and the columns as a call's arguments.
struct TypedColumns {
    std::string types, arguments;
};

TypedColumns typedColumns(const std::vector<db::DeclaredColumn>& declared) {
    TypedColumns typed;
    for (const auto& column : declared) {
        typed.types += typeLetter(column);
        typed.arguments += ", " + fnd::sqlIdentifier(column.name);
    }
    return typed;
}

std::string misstoredCall(const TypedColumns& typed) {
    return std::string(kMisstored) + "('" + typed.types + "'" + typed.arguments + ")";
}

// SQLite's words for a value stored where its column's type cannot hold it, as its later versions'
// whole check names a number in a text column, a number's text where a number belongs and NULL
// where none is taken.
std::string misstoredWords(int found, const std::string& table, const std::vector<db::DeclaredColumn>& declared) {
    const auto at = static_cast<std::size_t>(found / kMisstoredKinds - 1);
    const std::string column = at < declared.size() ? declared[at].name : std::string("?");
    switch (static_cast<Misstored>(found % kMisstoredKinds)) {
        case Misstored::Null:
            return fnd::format("NULL value in %@.%@", table, column);
        case Misstored::Text:
            return fnd::format("TEXT value in %@.%@", table, column);
        case Misstored::Real:
            return fnd::format("REAL value in %@.%@", table, column);
        default:
            return fnd::format("NUMERIC value in %@.%@", table, column);
    }
}

// The device's own tables of one row, which the app makes with their row and never empties.
constexpr const char* kOwnRowTables[] = {"Settings", "SyncInfo"};

}  // namespace

std::string IncomingRows::misstored(sqlite3* reader, const std::string& table, std::int64_t fromRow,
                                    std::int64_t toRow) {
    const auto cannotRead = [&](const std::string& why) {
        return fnd::format("its table %@ cannot be read: %@", table, why);
    };
    if (!addFunction(reader, kMisstored, misstoredFunction)) return cannotRead(sqlite3_errmsg(reader));
    const auto declared = db::declaredColumns(reader, table);
    if (!declared || declared->empty()) return cannotRead("its columns cannot be read");
    // Every value of every row goes through the call, which takes each apart; it runs again only for
    // the row it finds.
    const std::string call = misstoredCall(typedColumns(*declared));
    const bool all = fromRow == INT64_MIN && toRow == INT64_MAX;  // a table without row ids too
    fnd::SqlStatement first(reader, "SELECT " + call + " FROM " + fnd::sqlIdentifier(table) + " NOT INDEXED WHERE " +
                                        (all ? "" : "rowid BETWEEN ? AND ? AND ") + call + " > 0 LIMIT 1;");
    if ((all || (first.bind(1, fromRow) && first.bind(2, toRow))) && first.step())
        return misstoredWords(first.columnInt(0), table, *declared);
    if (first.ok() && !first.failed()) return {};
    return cannotRead(first.errorText());
}

bool IncomingRows::keptAsTheyStand(sqlite3* handle, const std::string& table, std::int64_t fromRow,
                                   std::int64_t toRow) {
    if (!addFunction(handle, kBreaks, breaksFunction) || !addFunction(handle, kMisstored, misstoredFunction))
        return false;
    const auto declared = db::declaredColumns(handle, table);
    if (!declared || declared->empty()) return false;
    std::string condition = misstoredCall(typedColumns(*declared)) + " > 0";
    if (const auto rules = rulesOf(table, *declared); !rules.empty()) condition += " OR " + breaksCall(rules);
    fnd::SqlStatement any(handle, "SELECT 1 FROM " + fnd::sqlIdentifier(table) + " WHERE rowid BETWEEN ? AND ? AND (" +
                                      condition + ") LIMIT 1;");
    return any.bind(1, fromRow) && any.bind(2, toRow) && !any.step() && !any.failed();
}

std::string IncomingRows::problem(sqlite3* handle) {
    if (!addFunction(handle, kBreaks, breaksFunction)) return "its rows cannot be read";
    for (const auto& table : db::tableNames(handle))
        if (std::string found = problemOf(handle, table); !found.empty()) return found;
    return {};
}

std::string IncomingRows::ownRowsProblem(sqlite3* handle) {
    const auto tables = db::tableNames(handle);
    for (const char* own : kOwnRowTables) {
        const bool made = std::any_of(tables.begin(), tables.end(), [&](const std::string& table) {
            return sqlite3_stricmp(table.c_str(), own) == 0;
        });
        if (!made) continue;  // a ledger of a version before it, which the upgrade gives its row
        const std::string rows = db::singleValue(
            handle, fnd::format("SELECT count(*) FROM (SELECT 1 FROM main.%@ LIMIT 2);", std::string(own)));
        if (rows == "0") return fnd::format("its table %@ holds no row", std::string(own));
        if (rows != "1") return fnd::format("its table %@ holds more than its one row", std::string(own));
    }
    return {};
}
