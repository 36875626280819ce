/*
 * Answers whether a name is in use by reading the candidate rows and comparing folded names in
 * memory, so the database's own collation plays no part. The three public checks differ only in
 * the query they give to taken, which needs the key in column 0 and the name in column 1.
 */
#include "Classes/screens/entry/NameFolding.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "Classes/ledger/core/Utilities.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"

namespace {

// Whether a row of the query's (key, name) rows other than `exceptKey` has the name.
bool taken(const std::string& query, const std::string& name, int exceptKey) {
    const std::string folded = NameFolding::fold(name);
    fnd::SqlStatement rows(Utilities::theDateBase(), query);
    while (rows.step())
        if (rows.columnInt(0) != exceptKey && NameFolding::fold(rows.columnText(1)) == folded) return true;
    // A failed read ends the loop just as the last row does, so it is logged here and the name
    // then counts as free.
    if (rows.failed() || !rows.ok()) fnd::logf("Couldn't compare names: %@ [%@]", query, rows.errorText());
    return false;
}

}  // namespace

std::string NameFolding::fold(const std::string& name) {
    std::string out;
    icu::UnicodeString::fromUTF8(name).foldCase(U_FOLD_CASE_DEFAULT).toUTF8String(out);
    return out;
}

bool NameFolding::categoryNameTaken(const std::string& name, int exceptKey) {
    return taken("SELECT key, name FROM Category;", name, exceptKey);
}

bool NameFolding::subCategoryNameTaken(int catKey, const std::string& name, int exceptKey) {
    return taken(fnd::sql("SELECT key, name FROM SubCategory WHERE catKey = %d;", catKey), name, exceptKey);
}

bool NameFolding::payeeNameTaken(const std::string& name, int exceptKey) {
    return taken("SELECT key, name FROM Payee;", name, exceptKey);
}
