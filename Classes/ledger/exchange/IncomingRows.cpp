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

std::vector<ColumnRule> rulesFor(const std::string& name, const std::string& declared, bool primaryKey) {
    const std::string c = fnd::sqlIdentifier(name);
    const std::string limit = fnd::format("%.0f", OperationCheck::kAmountLimit);
    const std::string number = "typeof(" + c + ") IN ('integer', 'real')";
    const std::string outOfReach = "(" + number + " AND abs(" + c + ") >= " + limit + ")";
    const std::string notANumber = "(NOT " + number + " AND NOT " + nothingIn(c) + ")";
    std::vector<ColumnRule> rules;
    if (primaryKey && sqlite3_stricmp(name.c_str(), "key") == 0) {
        rules.push_back({name, "(" + c + " < 1 OR " + c + " > 2147483647)", "the key %@, outside 1 to 2147483647,"});
    } else if (contains(declared, "INT")) {
        rules.push_back({name, notANumber, "%@ where a number belongs"});
        if (endsWith(name, "key"))
            rules.push_back({name, "(" + number + " AND (" + c + " < -2147483648 OR " + c + " > 2147483647))",
                             "the key %@, beyond 32 bits,"});
    } else if (contains(declared, "REAL") || contains(declared, "FLOA") || contains(declared, "DOUB")) {
        rules.push_back({name, notANumber, "%@ where an amount belongs"});
        rules.push_back({name, outOfReach, "the amount %@, beyond what the app keeps,"});
    } else if (endsWith(name, "amount") || endsWith(name, "balance")) {
        // Amounts kept as texts: the digits of a number, nothing else.
        const std::string text = "(typeof(" + c + ") = 'text' AND " + c + " <> '')";
        rules.push_back({name, "(typeof(" + c + ") = 'blob' OR (" + text + " AND " + c + " GLOB '*[^0-9.eE+-]*'))",
                         "%@ where an amount belongs"});
        rules.push_back({name,
                         "(" + outOfReach + " OR (" + text + " AND abs(CAST(" + c + " AS REAL)) >= " + limit + "))",
                         "the amount %@, beyond what the app keeps,"});
    } else if (sqlite3_stricmp(declared.c_str(), "DATE") == 0) {
        // The shape first, cheap on every row; SQLite's calendar only for the days past the 28th (a
        // modifier makes it carry a day past its month's end over, "02-30" to "03-02").
        const std::string day = "substr(" + c + ", 1, 10)";
        rules.push_back({name,
                         "(NOT " + nothingIn(c) + " AND (typeof(" + c + ") <> 'text' OR NOT (" + c +
                             " GLOB '[0-9][0-9][0-9][0-9]-[01][0-9]-[0-3][0-9]' OR " + c +
                             " GLOB '[0-9][0-9][0-9][0-9]-[01][0-9]-[0-3][0-9][ T]*') OR substr(" + c +
                             ", 6, 2) NOT BETWEEN '01' AND '12' OR substr(" + c +
                             ", 9, 2) NOT BETWEEN '01' AND '31' OR (substr(" + c + ", 9, 2) > '28' AND date(" + day +
                             ", '+0 days') IS NOT " + day + ")))",
                         "%@ where a day belongs"});
    }
    return rules;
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
