/*
 * Supplies the subcategory side of the shared category list: it reads the rows of one category,
 * reports a chosen row, and passes adding, renaming and deleting to SubCategorySync. Before a
 * deletion the list can ask for a refusal text, which is built from four counts of the entries
 * using the subcategory; an empty text means there is no objection. The category must be set
 * before the rows are read, since its key limits the query and the name check.
 */
#include "Classes/screens/entry/SubCategoryViewController.h"

#include <optional>
#include <vector>

#include "Classes/ledger/core/BudgetAmountCache.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/SubCategorySync.h"
#include "Classes/screens/entry/NameFolding.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Sql.h"

namespace {

// Turns a list row back into the record that the edit form and the sync calls take.
SubCategory subCategoryOf(const CategoryTreeList::Row& row) {
    SubCategory subCategory;
    subCategory.key = row.key;
    subCategory.catKey = row.catKey;
    subCategory.name = row.name;
    subCategory.icon = row.icon;
    subCategory.deleteOK = row.deleteOK;
    subCategory.budgetAmount = row.budgetAmount;
    subCategory.availableAmount = row.availableAmount;
    return subCategory;
}

// A count of the entries that use a subcategory; nothing when the count failed.
std::optional<int> countOf(const std::string& query) {
    const std::string count = Utilities::getSingleValueFromSql(query, "Couldn't get count of entries for subcat");
    // An empty text means the count failed, which must not be mistaken for zero: "0" gives 0, ""
    // gives nothing.
    if (count.empty()) return std::nullopt;
    return std::atoi(count.c_str());
}

}  // namespace

const CategoryTreeList::Words& SubCategoryViewController::words() const {
    // The texts are matched to the fields of Words by position, so their order must not change.
    static const Words w{"SubCategories",         "Add new subcategory",
                         "Add SubCategory",       "Edit SubCategory",
                         "SubCategorySelectCell", "SubCategoryEditCell",
                         "Duplicate Subcategory", "A subcategory with this name already exists. Please check.",
                         "SubCategory",           "Couldn't update subcategory seqNum"};
    return w;
}

void SubCategoryViewController::setupItems() {
    readRows(fnd::sql("SELECT key, catKey, name, icon, deleteOK FROM SubCategory WHERE catKey = %d ORDER BY seqNum;",
                      category.key),
             [](Row& row) {
                 // The two amounts are not in the query; they come from the budget cache, looked
                 // up by the row's key.
                 row.budgetAmount = BudgetAmountCache::getSubCatBudgetAmount(row.key);
                 row.availableAmount = BudgetAmountCache::getSubCatAvailableAmount(row.key);
             });
    // With no rows there is nothing to choose, so the list goes straight to editing; the test on
    // isEditing avoids switching it on again.
    if (rows_.empty() && !isEditing()) setEditing(true, false);
}

void SubCategoryViewController::rowChosen(const Row& row) {
    // In browse-only mode, or without a delegate, a tap gives no answer.
    if (browseOnly || !delegate) return;
    delegate->childControllerDone(*this, true, row.name, row.key, nullptr);
}

void SubCategoryViewController::editRow(CategoryAddViewController& form, const Row& row) {
    form.subCat = subCategoryOf(row);
}

bool SubCategoryViewController::nameTaken(const std::string& name, int exceptKey) const {
    return NameFolding::subCategoryNameTaken(category.key, name, exceptKey);
}

int SubCategoryViewController::addRecord(const std::string& name, const std::string& icon) {
    return SubCategorySync::addSubCategory(category.key, name, icon);
}

// Hands over the record with its old values next to the new name and icon.
bool SubCategoryViewController::renameRecord(const Row& row, const std::string& name, const std::string& icon) {
    return SubCategorySync::updateSubCategory(subCategoryOf(row), name, icon);
}

std::string SubCategoryViewController::deleteRefusal(const Row& row) const { return deleteRefusalFor(row.key); }

std::optional<SubCategoryViewController::Uses> SubCategoryViewController::usesOf(int subCatKey) {
    // The detailOnly text stands directly before subCatKey in the condition, so it must be empty
    // or end in "and ".
    const auto counted = [&](const char* table, const char* detailOnly) {
        return countOf(fnd::sql("Select COUNT(*) from %@ WHERE %@subCatKey = %d;", fnd::SqlFragment(table),
                                fnd::SqlFragment(detailOnly), subCatKey));
    };
    const std::optional<int> expenses = counted("Expense", "isDetailEntry = 'Y' and ");
    const std::optional<int> recurringExpenses = counted("RecurringExpense", "");
    const std::optional<int> bills = counted("Bill", "");
    const std::optional<int> recurringBills = counted("RecurringBill", "");
    // One failed count voids the whole result, so a caller cannot take a partial count for an
    // unused subcategory.
    if (!expenses || !recurringExpenses || !bills || !recurringBills) return std::nullopt;
    return Uses{*expenses, *recurringExpenses, *bills, *recurringBills};
}

std::string SubCategoryViewController::uncountedRefusal() {
    return L("The entries of this subcategory could not be counted. Please try again.");
}

std::string SubCategoryViewController::deleteRefusalFor(int subCatKey) {
    // A count that failed says nothing about the entries: the subcategory stays.
    const std::optional<Uses> uses = usesOf(subCatKey);
    if (!uses) return uncountedRefusal();
    // Expenses alone get the short text. With 3 expenses and 2 bills the longer one is used,
    // listing "3 expense entries, 2 bills".
    if (uses->expenses > 0 && uses->recurringExpenses + uses->bills + uses->recurringBills == 0)
        return L("Expense entries exist");
    return usedByRefusal(*uses);
}

std::string SubCategoryViewController::usedByRefusal(const Uses& uses) {
    std::vector<std::string> users;
    if (uses.expenses > 0) users.push_back(fnd::format(L("%d expense entries"), uses.expenses));
    if (uses.recurringExpenses > 0) users.push_back(fnd::format(L("%d recurring expenses"), uses.recurringExpenses));
    if (uses.bills > 0) users.push_back(fnd::format(L("%d bills"), uses.bills));
    if (uses.recurringBills > 0) users.push_back(fnd::format(L("%d recurring bills"), uses.recurringBills));
    // No users at all gives the empty text, which deleteRefusalFor passes on as permission to
    // delete.
    if (users.empty()) return "";
    std::string list;
    for (const auto& user : users) list += (list.empty() ? "" : ", ") + user;
    return fnd::format(L("This subcategory is used by %@. Please delete them first."), list);
}

bool SubCategoryViewController::deleteRecord(const Row& row) {
    return SubCategorySync::deleteSubCategory(subCategoryOf(row));
}
