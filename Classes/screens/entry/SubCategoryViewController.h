#pragma once
// The subcategories of one category, under the category picker. A tap answers the category list
// with (self, YES, the subcategory's name, its key, null). A category without subcategories opens
// in editing mode, showing only its add row. A subcategory that expenses, recurring expenses, bills
// or recurring bills use is not deleted; the alert says which entries use it.
#include <optional>
#include <string>

#include "Classes/ledger/core/Category.h"
#include "Classes/screens/entry/CategoryTreeList.h"
#include "Classes/screens/entry/ChildViewControllerDelegate.h"

class SubCategoryViewController : public CategoryTreeList {
public:
    Category category;
    std::optional<std::string> currentSelectedSubcategory;
    ChildViewControllerDelegate* delegate = nullptr;  // not retained

    void setupItems() override;
    // Why the subcategory may not be deleted ("" when it may): detail expenses, recurring expenses,
    // bills or recurring bills use it, or they could not be counted.
    static std::string deleteRefusalFor(int subCatKey);

protected:
    const Words& words() const override;
    bool isMarked(const Row& row) const override { return currentSelectedSubcategory == row.name; }
    void rowChosen(const Row& row) override;
    void editRow(CategoryAddViewController& form, const Row& row) override;
    bool nameTaken(const std::string& name, int exceptKey) const override;
    int addRecord(const std::string& name, const std::string& icon) override;
    bool renameRecord(const Row& row, const std::string& name, const std::string& icon) override;
    std::string deleteRefusal(const Row& row) const override;
    bool deleteRecord(const Row& row) override;
};
