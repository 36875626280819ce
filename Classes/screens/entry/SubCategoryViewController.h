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
    // The entries that use a subcategory; nullopt when any of them could not be counted.
    struct Uses {
        int expenses = 0;  // detail rows
        int recurringExpenses = 0;
        int bills = 0;
        int recurringBills = 0;
    };
    static std::optional<Uses> usesOf(int subCatKey);
    // Why the subcategory may not be deleted ("" when it may): detail expenses, recurring expenses,
    // bills or recurring bills use it, or they could not be counted.
    static std::string deleteRefusalFor(int subCatKey);
    // The alert's text when the uses could not be counted.
    static std::string uncountedRefusal();
    // "This subcategory is used by ..." naming each kind of entry counted ("" for none).
    static std::string usedByRefusal(const Uses& uses);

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
