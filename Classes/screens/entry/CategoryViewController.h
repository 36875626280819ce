#pragma once
// The category picker: the categories with their icons and current budget figures; a tap opens the
// category's subcategories, and a tap there answers the opener with both names and both keys once
// this list is back on screen (the opener closes the picker). The key of the row chosen travels
// with the names, so an entry is filed under that very row. In editing mode the list edits the
// categories (CategoryTreeList). Changes wait for the next sync poll.
#include <optional>
#include <string>

#include "Classes/screens/entry/CategoryTreeList.h"
#include "Classes/screens/entry/ChildViewControllerDelegate.h"

class CategorySelectControllerDelegate {
public:
    virtual ~CategorySelectControllerDelegate() = default;
    virtual void categorySelectControllerSelectedCategory(const std::string& category, const std::string& subCategory,
                                                          int categoryKey, int subCategoryKey) = 0;
};

class CategoryViewController : public CategoryTreeList, public ChildViewControllerDelegate {
public:
    // The opener's current choice, marked in the lists (by name).
    std::optional<std::string> currentSelectedCategory;
    std::optional<std::string> currentSelectedSubcategory;
    CategorySelectControllerDelegate* delegate = nullptr;  // not retained

    // The choice being made.
    std::string selectedNewCategory, selectedNewSubCategory;
    int selectedNewCategoryKey = 0, selectedNewSubCategoryKey = 0;

    void setupItems() override;
    void viewDidAppear(bool animated) override;
    // The subcategory list's answer: (list, YES, the subcategory's name, its key, null).
    void childControllerDone(ui::ViewController& controller, bool parentNeedsReload, const fnd::Value& extraParam,
                             const fnd::Value& extraParam2, const fnd::Value& extraParam3) override;

protected:
    const Words& words() const override;
    bool isMarked(const Row& row) const override { return currentSelectedCategory == row.name; }
    bool showsDisclosure() const override { return browseOnly; }
    void rowChosen(const Row& row) override;
    void editRow(CategoryAddViewController& form, const Row& row) override;
    bool nameTaken(const std::string& name, int exceptKey) const override;
    int addRecord(const std::string& name, const std::string& icon) override;
    bool renameRecord(const Row& row, const std::string& name, const std::string& icon) override;
    std::string deleteRefusal(const Row& row) const override;
    bool deleteRecord(const Row& row) override;

private:
    bool canCallDelegate_ = false;
};
