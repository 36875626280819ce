/*
 * Fills the shared category list with the subcategories of one category and stores the edits made
 * to them. CategoryTreeList calls these overrides with its own Row type; recordOf() turns a row
 * into the SubCategory that the form and the sync layer take. Loading, adding and the check for
 * duplicate names all work on category.key, so category must be set before the rows are read.
 * Writes go through SubCategorySync rather than straight to the table.
 */
#include "Classes/entry/SubCategoryViewController.h"

#include <vector>

#include "Classes/core/BudgetAmountCache.h"
#include "Classes/core/Utilities.h"
#include "Classes/entry/NameFolding.h"
#include "Classes/sync/SubCategorySync.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Sql.h"

namespace {

// Copies every field the list loads, so a field newly added to the rows has to be added here as
// well to reach the form and the sync calls.
SubCategory recordOf(const CategoryTreeList::Row& row) {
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

int countOf(const std::string& query) {
    // The answer arrives as text, so the query must select a single number.
    return std::atoi(Utilities::getSingleValueFromSql(query, "Couldn't get count of entries for subcat").c_str());
}

}  // namespace

const CategoryTreeList::Words& SubCategoryViewController::words() const {
    // The order of the strings matters, since Words is filled by position. They are plain here,
    // without a call to L().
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
                 // The amounts are not part of the query; the cache supplies them per subcategory
                 // while each row is read.
                 row.budgetAmount = BudgetAmountCache::getSubCatBudgetAmount(row.key);
                 row.availableAmount = BudgetAmountCache::getSubCatAvailableAmount(row.key);
             });
    // An empty category opens straight in editing mode, where the first subcategory can be added.
    // The isEditing() test keeps it from being switched on again while it is already on.
    if (rows_.empty() && !isEditing()) setEditing(true, false);
}

void SubCategoryViewController::rowChosen(const Row& row) {
    // When only browsing, or with nobody to tell, a tap on a row has no effect.
    if (browseOnly || !delegate) return;
    delegate->childControllerDone(*this, true, row.name, row.key, nullptr);
}

void SubCategoryViewController::editRow(CategoryAddViewController& form, const Row& row) {
    form.subCat = recordOf(row);
}

bool SubCategoryViewController::nameTaken(const std::string& name, int exceptKey) const {
    // exceptKey leaves out the record being edited, so that saving it under its own name is not
    // reported as a duplicate.
    return NameFolding::subCategoryNameTaken(category.key, name, exceptKey);
}

int SubCategoryViewController::addRecord(const std::string& name, const std::string& icon) {
    return SubCategorySync::addSubCategory(category.key, name, icon);
}

bool SubCategoryViewController::renameRecord(const Row& row, const std::string& name, const std::string& icon) {
    return SubCategorySync::updateSubCategory(recordOf(row), name, icon);
}

// An empty string means that nothing stands in the way; any other text is the reason to show. Only
// detail entries are counted among the expenses.
std::string SubCategoryViewController::deleteRefusal(const Row& row) const {
    const int expenses =
        countOf(fnd::sql("Select COUNT(*) from Expense WHERE isDetailEntry = 'Y' and subCatKey = %d;", row.key));
    const int recurringExpenses =
        countOf(fnd::sql("Select COUNT(*) from RecurringExpense WHERE subCatKey = %d;", row.key));
    const int bills = countOf(fnd::sql("Select COUNT(*) from Bill WHERE subCatKey = %d;", row.key));
    const int recurringBills = countOf(fnd::sql("Select COUNT(*) from RecurringBill WHERE subCatKey = %d;", row.key));
    // Expenses alone get the short message; as soon as another kind of user exists, the full list
    // is built instead.
    if (expenses > 0 && recurringExpenses + bills + recurringBills == 0) return L("Expense entries exist");
    std::vector<std::string> users;
    if (expenses > 0) users.push_back(fnd::format(L("%d expense entries"), expenses));
    if (recurringExpenses > 0) users.push_back(fnd::format(L("%d recurring expenses"), recurringExpenses));
    if (bills > 0) users.push_back(fnd::format(L("%d bills"), bills));
    if (recurringBills > 0) users.push_back(fnd::format(L("%d recurring bills"), recurringBills));
    if (users.empty()) return "";
    std::string list;
    // With 3 expenses and 2 bills the list reads "3 expense entries, 2 bills"; kinds with a count
    // of 0 are left out.
    for (const auto& user : users) list += (list.empty() ? "" : ", ") + user;
    return fnd::format(L("This subcategory is used by %@. Please delete them first."), list);
}

bool SubCategoryViewController::deleteRecord(const Row& row) {
    return SubCategorySync::deleteSubCategory(recordOf(row));
}
