#include "Classes/ledger/exchange/IncomingRows.h"

#include <sqlcipher/sqlite3.h>

#include <string>
#include <vector>

#include "Classes/ledger/core/db.h"
#include "Classes/ledger/sync/OperationCheck.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"
#include "Platform/foundation/Utf8.h"

namespace {

// One rule on one column: the SQL condition a row breaks it with, and how the refusal words it.
struct ColumnRule {
    std::string column;
    std::string broken;  // a condition on the row
    const char* what;    // "holds %@ in %@, ...": the value, then the column
};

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

std::string nothingIn(const std::string& c) { return "(" + c + " IS NULL OR " + c + " = '')"; }
std::string numberIn(const std::string& c) { return "typeof(" + c + ") IN ('integer', 'real')"; }
std::string notANumberIn(const std::string& c) { return "(NOT " + numberIn(c) + " AND NOT " + nothingIn(c) + ")"; }

const std::string& amountLimit() {
    static const std::string limit = fnd::format("%.0f", OperationCheck::kAmountLimit);
    return limit;
}

std::vector<ColumnRule> numberRules(const std::string& name, const std::string& c) {
    std::vector<ColumnRule> rules{{name, notANumberIn(c), "%@ where a number belongs"}};
    if (endsWith(name, "key"))
        rules.push_back({name, "(" + numberIn(c) + " AND (" + c + " < -2147483648 OR " + c + " > 2147483647))",
                         "the key %@, beyond 32 bits,"});
    return rules;
}

std::vector<ColumnRule> amountRules(const std::string& name, const std::string& c) {
    const std::string outOfReach = "(" + numberIn(c) + " AND abs(" + c + ") >= " + amountLimit() + ")";
    return {{name, notANumberIn(c), "%@ where an amount belongs"},
            {name, outOfReach, "the amount %@, beyond what the app keeps,"}};
}

// Amounts kept as texts: the digits of a number, nothing else.
std::vector<ColumnRule> amountTextRules(const std::string& name, const std::string& c) {
    const std::string text = "(typeof(" + c + ") = 'text' AND " + c + " <> '')";
    const std::string outOfReach = "(" + numberIn(c) + " AND abs(" + c + ") >= " + amountLimit() + ")";
    return {{name, "(typeof(" + c + ") = 'blob' OR (" + text + " AND " + c + " GLOB '*[^0-9.eE+-]*'))",
             "%@ where an amount belongs"},
            {name, "(" + outOfReach + " OR (" + text + " AND abs(CAST(" + c + " AS REAL)) >= " + amountLimit() + "))",
             "the amount %@, beyond what the app keeps,"}};
}

// A day "yyyy-MM-dd", a time may follow. The shape first, cheap on every row; SQLite's calendar
// only for the days past the 28th (a modifier makes it carry a day past its month's end over,
// "02-30" to "03-02").
ColumnRule dayRule(const std::string& name, const std::string& c) {
    const std::string day = "substr(" + c + ", 1, 10)";
    const std::string shape = "(" + c + " GLOB '[0-9][0-9][0-9][0-9]-[01][0-9]-[0-3][0-9]' OR " + c +
                              " GLOB '[0-9][0-9][0-9][0-9]-[01][0-9]-[0-3][0-9][ T]*')";
    const std::string month = "substr(" + c + ", 6, 2)", dayOfMonth = "substr(" + c + ", 9, 2)";
    return {name,
            "(NOT " + nothingIn(c) + " AND (typeof(" + c + ") <> 'text' OR NOT " + shape + " OR " + month +
                " NOT BETWEEN '01' AND '12' OR " + dayOfMonth + " NOT BETWEEN '01' AND '31' OR (" + dayOfMonth +
                " > '28' AND date(" + day + ", '+0 days') IS NOT " + day + ")))",
            "%@ where a day belongs"};
}

std::vector<ColumnRule> rulesFor(const std::string& name, const std::string& declared, bool primaryKey) {
    const std::string c = fnd::sqlIdentifier(name);
    if (primaryKey && sqlite3_stricmp(name.c_str(), "key") == 0)
        return {{name, "(" + c + " < 1 OR " + c + " > 2147483647)", "the key %@, outside 1 to 2147483647,"}};
    if (contains(declared, "INT")) return numberRules(name, c);
    if (contains(declared, "REAL") || contains(declared, "FLOA") || contains(declared, "DOUB"))
        return amountRules(name, c);
    if (endsWith(name, "amount") || endsWith(name, "balance")) return amountTextRules(name, c);
    if (sqlite3_stricmp(declared.c_str(), "DATE") == 0) return {dayRule(name, c)};
    return {};
}

std::vector<ColumnRule> rulesOf(sqlite3* handle, const std::string& table) {
    std::vector<ColumnRule> rules;
    // The ledger's SQLite has no table-valued pragma functions: the pragma itself names the table.
    fnd::SqlStatement info(handle, "PRAGMA main.table_info(" + fnd::sqlIdentifier(table) + ");");
    while (info.step())
        for (auto& rule : rulesFor(info.columnText(1), info.columnText(2), info.columnInt(5) != 0))
            rules.push_back(std::move(rule));
    return rules;
}

// The first value of `table` that breaks `rule`, as the refusal shows it; nullopt when none does.
std::optional<std::string> breaking(sqlite3* handle, const std::string& table, const ColumnRule& rule) {
    fnd::SqlStatement first(handle, "SELECT quote(" + fnd::sqlIdentifier(rule.column) + ") FROM " +
                                        fnd::sqlIdentifier(table) + " WHERE " + rule.broken + " LIMIT 1;");
    if (!first.step()) return std::nullopt;
    return fnd::firstCharacters(first.columnText(0), 40);
}

std::string problemOf(sqlite3* handle, const std::string& table) {
    const auto rules = rulesOf(handle, table);
    if (rules.empty()) return {};
    // One pass over the table finds whether any row breaks a rule; only then is each rule asked.
    std::string anyBroken;
    for (const auto& rule : rules) anyBroken += (anyBroken.empty() ? "" : " OR ") + rule.broken;
    fnd::SqlStatement any(handle, "SELECT 1 FROM " + fnd::sqlIdentifier(table) + " WHERE " + anyBroken + " LIMIT 1;");
    if (!any.ok()) return fnd::format("its table %@ cannot be read", table);
    if (!any.step()) return any.failed() ? fnd::format("its table %@ cannot be read", table) : std::string();
    for (const auto& rule : rules)
        if (const auto value = breaking(handle, table, rule))
            return fnd::format("its table %@ holds " + std::string(rule.what) + " in %@", table, *value, rule.column);
    return fnd::format("its table %@ holds a row this app cannot keep", table);
}

}  // namespace

std::string IncomingRows::problem(sqlite3* handle) {
    for (const auto& table : db::tableNames(handle))
        if (std::string found = problemOf(handle, table); !found.empty()) return found;
    return {};
}
