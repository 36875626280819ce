#pragma once
// The budget screen, "Current Cycle" view: every category with the budget (plus rollover), the
// spending and what is still available in the current budget cycles of its subcategories, the
// budget total in the title and the available total in the toolbar. Without any subcategory budget
// the one total budget stands in: the title shows it and "Available" what the current monthly
// cycle leaves of it (0 without one). Editing adds, renames, deletes and orders categories as the
// category picker does. A row opens its subcategories; the toolbar opens the one total budget and
// the budget options. Changes wait for the next sync poll.
#include <memory>

#include "Classes/screens/accounts/BudgetListParts.h"
#include "Classes/screens/entry/CategoryViewController.h"
#include "Classes/screens/home/UpdatableScreen.h"
#include "Platform/ui/PopoverController.h"

class SubCategoryEditController;

class CategoryEditController : public CategoryViewController, public UpdatableScreen {
public:
    double budgetTotal() const { return budgetTotal_; }
    double availableTotal() const { return availableTotal_; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ui::Label>& titleLabel2() const { return titleLabel2_; }
    const std::shared_ptr<ui::Label>& statsLabel2() const { return parts_.statsLabel2(); }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void setEditing(bool editing, bool animated) override;
    // The budget screens fade a deleted row out.
    ui::RowAnimation deleteAnimation() const override { return ui::RowAnimation::Fade; }
    void didRotateFromInterfaceOrientation(ui::InterfaceOrientation) override { adjustDisplay(); }

    void setupItems() override;
    void updateView() override;
    void adjustDisplay();
    void oneBudgetButtonPressed();
    void settingsButtonPressed();

    ui::TableViewCellPtr tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) override;
    double tableViewHeightForRow(ui::TableView&, ui::IndexPath) override { return isEditing() ? 35 : 45; }
    // A child screen's answer: the top screen is popped, whatever it says.
    void childControllerDone(ui::ViewController& controller, bool parentNeedsReload, const fnd::Value& extraParam,
                             const fnd::Value& extraParam2, const fnd::Value& extraParam3) override;

protected:
    const Words& words() const override;
    bool isMarked(const Row&) const override { return false; }
    bool showsDisclosure() const override { return true; }
    void rowChosen(const Row& row) override;
    // The title view: the monthly screen's steps through months.
    virtual std::shared_ptr<ui::View> makeTitleView();
    // Opens the category's subcategory screen.
    void pushSubCategories(const std::shared_ptr<SubCategoryEditController>& list, const Row& row);

    // Shows the totals in the title and the toolbar.
    void setTotals(double budget, double available);

    BudgetListParts parts_;
    double budgetTotal_ = 0;
    double availableTotal_ = 0;
    std::shared_ptr<ui::Label> titleLabel_, titleLabel2_;

private:
    void showTool(const std::shared_ptr<ui::ViewController>& screen, const ui::BarButtonItem& from, unsigned arrows);

    std::shared_ptr<ui::View> titleView_;
    std::shared_ptr<ui::BarButtonItem> oneBudgetBarButton_, settingsBarButton_;
    std::shared_ptr<ui::PopoverController> popoverController_;
};
