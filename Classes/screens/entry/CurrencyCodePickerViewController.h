#pragma once
// The ledger's currencies (the Currency rows): picks one, answering (self, NO, the context tag, its
// code, its locale); in editing mode deletes rows and, from its last row "Add a Currency", adds one
// from the built-in table. The rows are read again each time the list appears.
#include <vector>

#include "Classes/ledger/core/Currency.h"
#include "Classes/screens/entry/ChildViewControllerDelegate.h"
#include "Platform/ui/TableViewController.h"

class CurrencyCodePickerViewController : public ui::TableViewController, public ChildViewControllerDelegate2 {
public:
    CurrencyCodePickerViewController() : TableViewController(ui::TableViewStyle::Plain) {}

    ChildViewControllerDelegate* delegate = nullptr;  // not retained
    fnd::Value delegateContext;

    const std::vector<Currency>& items() const { return items_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void setEditing(bool editing, bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override;

    int tableViewNumberOfRowsInSection(ui::TableView&, int) override;
    ui::TableViewCellPtr tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) override;
    void tableViewDidSelectRow(ui::TableView&, ui::IndexPath ip) override;
    bool tableViewSupportsEditing(ui::TableView&) override { return true; }
    ui::EditingStyle tableViewEditingStyleForRow(ui::TableView&, ui::IndexPath ip) override;
    void tableViewCommitEditingStyle(ui::TableView& t, ui::EditingStyle style, ui::IndexPath ip) override;

    // The built-in table's answer (context "PickPaidCurrency"): code, locale, name.
    void childControllerDone(ui::ViewController& controller, bool parentNeedsReload, const fnd::Value& extraParam,
                             const fnd::Value& extraParam2, const fnd::Value& extraParam3,
                             const fnd::Value& extraParam4, const fnd::Value& extraParam5) override;

private:
    void setupItems();
    void addCurrency();
    std::vector<Currency> items_;
};
