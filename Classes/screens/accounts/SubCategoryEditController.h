#pragma once
// The subcategories of one category on the budget screen, "Current Cycle" view: each with its
// budget of the current period (an override of exactly that period replacing the set amount), its
// rollover, spending, what is available and the cycle's name; the budget total (with rollovers) in
// the title and the available total in the toolbar, with no fallback to the one total budget.
// Editing adds, renames, deletes and orders subcategories as the category picker does, but names
// the entries that stop a delete in words of its own; a category without subcategories opens in
// editing mode. A row opens the budget entry form.
#include "Classes/screens/accounts/BudgetListParts.h"
#include "Classes/screens/entry/ChildViewControllerDelegate.h"
#include "Classes/screens/entry/SubCategoryViewController.h"
#include "Classes/screens/home/UpdatableScreen.h"

class SubCategoryEditController : public SubCategoryViewController,
                                  public ChildViewControllerDelegate,
                                  public UpdatableScreen {
public:
    double budgetTotal() const { return budgetTotal_; }
    double availableTotal() const { return availableTotal_; }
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

    ui::TableViewCellPtr tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) override;
    double tableViewHeightForRow(ui::TableView&, ui::IndexPath) override { return isEditing() ? 35 : 45; }
    // The budget entry form's answer: it is popped; the list is read again as it reappears.
    void childControllerDone(ui::ViewController& controller, bool parentNeedsReload, const fnd::Value& extraParam,
                             const fnd::Value& extraParam2, const fnd::Value& extraParam3) override;

protected:
    const Words& words() const override;
    bool isMarked(const Row&) const override { return false; }
    // Recurring expenses first, then expenses; bills and recurring bills have a refusal of their own.
    std::string deleteRefusal(const Row& row) const override;
    void rowChosen(const Row& row) override;
    virtual std::shared_ptr<ui::View> makeTitleView();
    // Reads the subcategories with `figures` and adds up the totals.
    void readSubCategories(const std::function<void(Row&)>& figures);
    // Reads the list and the totals, then shows them.
    void showItems();

    BudgetListParts parts_;
    double budgetTotal_ = 0;
    double availableTotal_ = 0;
    std::shared_ptr<ui::Label> titleLabel_, titleLabel2_;

private:
    std::shared_ptr<ui::View> titleView_;
};
