/*
 * Supplies the category level of the list: its texts, query, duplicate and delete rules, and
 * writes that go through CategorySync. Outside editing, a tap starts a choice in steps: rowChosen
 * stores the category and pushes its subcategories, childControllerDone stores the subcategory and
 * pops, and viewDidAppear hands both to the delegate. The flag canCallDelegate_ joins these steps,
 * so an appearance without a completed choice answers nothing.
 */
#include "Classes/screens/entry/CategoryViewController.h"

#include "Classes/ledger/core/BudgetAmountCache.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/CategorySync.h"
#include "Classes/screens/entry/NameFolding.h"
#include "Classes/screens/entry/SubCategoryViewController.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Sql.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/NavigationController.h"

namespace {

// Copies the fields the form, the writes and the subcategory list receive, so none of them holds a
// pointer into the row vector.
Category recordOf(const CategoryTreeList::Row& row) {
    Category category;
    category.key = row.key;
    category.name = row.name;
    category.icon = row.icon;
    category.deleteOK = row.deleteOK;
    category.budgetAmount = row.budgetAmount;
    category.availableAmount = row.availableAmount;
    return category;
}

}  // namespace

const CategoryTreeList::Words& CategoryViewController::words() const {
    // Built once and kept for the life of the program, so the returned reference stays valid. The
    // values are matched to the fields of Words by position.
    static const Words w{"Categories",         "Add new category",
                         "Add Category",       "Edit Category",
                         "CategorySelectCell", "CategoryEditCell",
                         "Duplicate Category", "A category with this name already exists. Please check.",
                         "Category",           "Couldn't update seqNum"};
    return w;
}

void CategoryViewController::setupItems() {
    // The constant 0 fills the catKey column, which a category lacks, and keeps the later columns
    // at the positions readRows expects.
    readRows("SELECT key, 0, name, icon, deleteOK FROM Category ORDER BY seqNum;", [](Row& row) {
        row.budgetAmount = BudgetAmountCache::getCatBudgetAmount(row.key);
        row.availableAmount = BudgetAmountCache::getCatAvailableAmount(row.key);
    });
}

void CategoryViewController::rowChosen(const Row& row) {
    // Cleared before the push, so going Back from the subcategories after an earlier choice sends
    // no answer.
    canCallDelegate_ = false;
    selectedNewCategory = row.name;
    selectedNewCategoryKey = row.key;
    auto list = ScreenCatalogue::open<SubCategoryViewController>("SubCategoryViewController");
    if (!list || !navigationController()) return;
    list->category = recordOf(row);
    list->delegate = this;
    list->currentSelectedSubcategory = currentSelectedSubcategory;
    list->browseOnly = browseOnly;
    if (ui::Device::isTablet()) list->setContentSizeForViewInPopover({320, 416});
    navigationController()->pushViewController(list, true);
}

void CategoryViewController::childControllerDone(ui::ViewController&, bool, const fnd::Value& name,
                                                 const fnd::Value& key, const fnd::Value&) {
    selectedNewSubCategory = name.asString();
    selectedNewSubCategoryKey = static_cast<int>(key.asInt());
    // The delegate is not called here but in viewDidAppear, after the pop has brought this list
    // back, so the opener can then navigate without running into that pop.
    canCallDelegate_ = true;
    if (navigationController()) navigationController()->popViewController(true);
}

void CategoryViewController::viewDidAppear(bool animated) {
    CategoryTreeList::viewDidAppear(animated);
    if (!canCallDelegate_ || !delegate) return;
    // One answer per choice: the next one needs a new tap on a category.
    canCallDelegate_ = false;
    delegate->categorySelectControllerSelectedCategory(selectedNewCategory, selectedNewSubCategory,
                                                       selectedNewCategoryKey, selectedNewSubCategoryKey);
}

void CategoryViewController::editRow(CategoryAddViewController& form, const Row& row) { form.cat = recordOf(row); }

bool CategoryViewController::nameTaken(const std::string& name, int exceptKey) const {
    return NameFolding::categoryNameTaken(name, exceptKey);
}

int CategoryViewController::addRecord(const std::string& name, const std::string& icon) {
    return CategorySync::addCategory(name, icon);
}

bool CategoryViewController::renameRecord(const Row& row, const std::string& name, const std::string& icon) {
    return CategorySync::updateCategory(recordOf(row), name, icon);
}

std::string CategoryViewController::deleteRefusal(const Row& row) const {
    const std::string count = Utilities::getSingleValueFromSql(
        fnd::sql("Select COUNT(*) from SubCategory WHERE catKey = %d;", row.key), "Couldn't get count of subcat items");
    // The count is compared as text, so anything but "0", an empty result included, refuses the
    // delete. A category with two subcategories gives "2" and stays.
    return count == "0" ? "" : L("Delete the subcategories first");
}

bool CategoryViewController::deleteRecord(const Row& row) { return CategorySync::deleteCategory(recordOf(row)); }
