#pragma once
// "File Import": the person picks an active account and a statement file waiting in the Import
// folder, imports it into the account's pending bank transactions, sees how many wait, and opens
// their review. A file that cannot be read or parsed stays in the folder and the person is told why;
// transactions the parser passed over (unreadable, repeated or imported before) are counted and
// reported.
#include <memory>
#include <string>

#include "Classes/ledger/exchange/FIStatement.h"
#include "Classes/ledger/exchange/FIStatementStore.h"
#include "Classes/screens/entry/ChildScreenHost.h"
#include "Classes/screens/entry/ChildViewControllerDelegate.h"
#include "Platform/ui/AlertView.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/PopoverController.h"
#include "Platform/ui/SegmentedControl.h"
#include "Platform/ui/TableView.h"
#include "Platform/ui/ViewController.h"

class AccountImport : public ui::ViewController,
                      public ui::TableViewDataSource,
                      public ui::TableViewDelegate,
                      public ChildViewControllerDelegate {
public:
    AccountImport();
    ~AccountImport() override;

    std::string accountName;
    std::string fileName;      // a name in the Import folder, or empty
    std::string fullFileName;  // its path
    int accountKey() const { return accountKey_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override;

    void importData();
    void processData();
    void infoButtonPressed();
    void wifiUpload();

    void childControllerDone(ui::ViewController& controller, bool parentNeedsReload, const fnd::Value& extraParam,
                             const fnd::Value& extraParam2, const fnd::Value& extraParam3) override;

    int tableViewNumberOfRowsInSection(ui::TableView& t, int) override;
    ui::TableViewCellPtr tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) override;
    double tableViewHeightForRow(ui::TableView& t, ui::IndexPath) override;
    void tableViewDidSelectRow(ui::TableView& t, ui::IndexPath ip) override;

private:
    void chooseLastFile();
    void takeArrivedFile();
    void updateImportButton();
    void reloadTables();
    std::string linkedAccountId() const;
    void tellOutcome(const FIStatement& statement, const FIStoreResult& stored, bool csv);
    void showAlert(const std::string& title, const std::string& message);

    int accountKey_ = 0;
    std::shared_ptr<ui::TableView> bgTable, topTable, bottomTable;
    std::shared_ptr<ui::Button> importButton, reviewButton, infoButton;
    std::shared_ptr<ui::SegmentedControl> wifiButton;
    std::shared_ptr<ui::PopoverController> popoverController;
    std::shared_ptr<ui::AlertView> alert_;
    ChildScreenHost children_{*this};
    // Tasks posted for the screen are dropped once it has gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
