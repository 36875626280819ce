#pragma once
// "Institutions": the home of the bank-download area, entered through the master password. One row
// per ledger account linked to an institution login (a SecureAccount row of the credentials store),
// each with its download button; a row opens the account's downloaded transactions, the add button
// the linking form, Done leaves the area. While the list is shown the area counts as secure: sent to
// the background, the app leaves it, so that the master password is asked again.
#include <memory>
#include <vector>

#include "Classes/ledger/exchange/FIInfo.h"
#include "Platform/ui/TableViewController.h"

class InstitutionListVC : public ui::TableViewController {
public:
    InstitutionListVC();

    std::vector<std::shared_ptr<FIInfo>> items;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override;

    void addInstitution();
    void doneImport();
    // Rebuilds the items from the credentials store.
    void setupItems();

    int tableViewNumberOfRowsInSection(ui::TableView&, int) override;
    ui::TableViewCellPtr tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) override;
    double tableViewHeightForRow(ui::TableView&, ui::IndexPath) override;
    void tableViewDidSelectRow(ui::TableView&, ui::IndexPath ip) override;
};
