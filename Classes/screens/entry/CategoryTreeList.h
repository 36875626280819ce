#pragma once
// What the category list and the subcategory list share: the rows with their icons and budget
// figures, and in editing mode the editor of their level of the tree: an add row, renaming through
// the category form, deleting, and reordering that writes seqNum 0, 1, 2, ... in list order.
// Names are unique within their level (NameFolding): an add or rename to a name already there is
// refused with an alert and the form stays open, as it does when the write fails.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/screens/entry/CategoryAddViewController.h"
#include "Platform/ui/TableViewController.h"

class CategoryTreeList : public ui::TableViewController, public CategoryAddViewControllerDelegate {
public:
    CategoryTreeList() : TableViewController(ui::TableViewStyle::Plain) {}

    bool browseOnly = false;

    // One row: a category or a subcategory.
    struct Row {
        int key = 0;
        int catKey = 0;
        std::string name;
        std::string icon;
        bool deleteOK = false;
        double budgetAmount = 0;
        double availableAmount = 0;
        // Filled by the budget screens.
        int expenseType = 0;
        int budgetCycle = -1;
        double expenseAmount = 0;
        double rolloverBalance = 0;
    };
    const std::vector<Row>& rows() const { return rows_; }
    // Reads the rows again.
    virtual void setupItems() = 0;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void setEditing(bool editing, bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override;

    int tableViewNumberOfRowsInSection(ui::TableView&, int) override;
    ui::TableViewCellPtr tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) override;
    double tableViewHeightForRow(ui::TableView&, ui::IndexPath) override { return isEditing() ? 35 : 40; }
    void tableViewDidSelectRow(ui::TableView&, ui::IndexPath ip) override;
    void tableViewAccessoryButtonTapped(ui::TableView&, ui::IndexPath ip) override { accessoryButtonTapped(ip.row); }
    bool tableViewSupportsEditing(ui::TableView&) override { return true; }
    ui::EditingStyle tableViewEditingStyleForRow(ui::TableView&, ui::IndexPath ip) override;
    void tableViewCommitEditingStyle(ui::TableView& t, ui::EditingStyle style, ui::IndexPath ip) override;
    bool tableViewCanMoveRow(ui::TableView&, ui::IndexPath ip) override { return isRecordRow(ip.row); }
    ui::IndexPath tableViewTargetIndexPathForMove(ui::TableView&, ui::IndexPath from, ui::IndexPath proposed) override;
    void tableViewMoveRow(ui::TableView&, ui::IndexPath from, ui::IndexPath to) override;

    // The editing accessory of a record row (outside editing it does nothing): the form to rename it.
    void accessoryButtonTapped(int row);

    void categoryAddViewControllerDone(CategoryAddViewController& form, const std::optional<std::string>& name,
                                       const std::optional<std::string>& icon, const Category* category,
                                       const SubCategory* subCategory) override;

protected:
    // What the two levels say and do differently.
    struct Words {
        const char* title;           // "Categories"
        const char* addRow;          // "Add new category"
        const char* addForm;         // "Add Category"
        const char* editForm;        // "Edit Category"
        const char* selectCell;      // "CategorySelectCell"
        const char* editCell;        // "CategoryEditCell"
        const char* duplicateTitle;  // "Duplicate Category"
        const char* duplicateText;
        const char* table;        // "Category"
        const char* seqNumError;  // "Couldn't update seqNum"
    };
    virtual const Words& words() const = 0;
    virtual bool isMarked(const Row& row) const = 0;
    virtual bool showsDisclosure() const { return false; }
    virtual void rowChosen(const Row& row) = 0;
    // Sets the record the form edits.
    virtual void editRow(CategoryAddViewController& form, const Row& row) = 0;
    virtual bool nameTaken(const std::string& name, int exceptKey) const = 0;
    // The writes: the new key (0 when it failed), and whether a rename or delete was written.
    virtual int addRecord(const std::string& name, const std::string& icon) = 0;
    virtual bool renameRecord(const Row& row, const std::string& name, const std::string& icon) = 0;
    // Why the row may not go ("" when it may), and its delete.
    virtual std::string deleteRefusal(const Row& row) const = 0;
    virtual bool deleteRecord(const Row& row) = 0;
    // How a deleted row leaves the list: the pickers slide it to the right.
    virtual ui::RowAnimation deleteAnimation() const { return ui::RowAnimation::Right; }

    bool isRecordRow(int row) const { return row >= 0 && static_cast<std::size_t>(row) < rows_.size(); }
    // Reads rows from (key, catKey, name, icon, deleteOK[, expenseType]) statements; `figures` adds
    // the budget figures.
    void readRows(const std::string& query, const std::function<void(Row&)>& figures);
    static void showAlert(const std::string& title, const std::string& message);

    std::vector<Row> rows_;

private:
    void openForm(const Row* row);
    void renumber();
    ui::TableViewCellPtr recordCell(ui::TableView& t, int row);
    ui::TableViewCellPtr editCell(ui::TableView& t, int row);
};
