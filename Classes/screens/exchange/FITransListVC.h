#pragma once
// The bank transactions of one account that wait for review or processing. Saving a review makes a
// row ready; "Process" turns every ready row into an expense, an income or a transfer through the
// replicated writes and marks it processed, only once its write succeeded (FITransProcessor). It
// works in slices on the run loop behind an alert that shows how far it got, so the app keeps
// answering. Processed rows stay in FITrans (never listed) so that the same transaction is never
// imported twice. A row that needs an exchange rate nobody knows stays ready, and the closing alert
// offers the rate form to enter it.
#include <memory>
#include <string>
#include <vector>

#include "Classes/ledger/exchange/FIInfo.h"
#include "Classes/ledger/exchange/FITransProcessor.h"
#include "Classes/ledger/exchange/FITransaction.h"
#include "Classes/screens/entry/ChildScreenHost.h"
#include "Classes/screens/entry/ChildViewControllerDelegate.h"
#include "Platform/ui/AlertView.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/PopoverController.h"
#include "Platform/ui/TableViewController.h"

class FITransListVC : public ui::TableViewController, public ui::AlertViewDelegate, public ChildViewControllerDelegate {
public:
    // Rows written between two turns of the run loop while processing.
    static constexpr int kRowsPerSlice = 200;

    FITransListVC();

    std::shared_ptr<FIInfo> fiInfo;
    bool showInstitution = false;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override;

    void setupItems();
    void updateStats();
    void processAll();
    void deleteButtonPressed();
    void settingsButtonPressed();
    void editInst();
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int index) override;
    // The rate form's answer, when a row waited for an exchange rate nobody knew.
    void childControllerDone(ui::ViewController& controller, bool parentNeedsReload, const fnd::Value& extraParam,
                             const fnd::Value& extraParam2, const fnd::Value& extraParam3) override;

    int tableViewNumberOfRowsInSection(ui::TableView&, int) override;
    ui::TableViewCellPtr tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) override;
    double tableViewHeightForRow(ui::TableView&, ui::IndexPath) override;
    void tableViewDidSelectRow(ui::TableView&, ui::IndexPath ip) override;

    // The five action texts, shared with the review form, in the order of their codes.
    static const std::vector<std::string>& getProcessAsOptions();
    // The day of a posting date (FITransProcessor::postingDay).
    static std::string postingDay(const std::string& datePosted);
    // A kept amount as the account's amounts are shown, in its currency; a text that is no amount as
    // it stands.
    static std::string amountText(const std::string& kept, int accountKey);
    bool isProcessing() const { return !processor_.expired(); }

    const std::vector<FITransaction>& items() const { return items_; }

private:
    void buildToolbar();
    static void processInSlices(std::weak_ptr<FITransListVC> screen, std::shared_ptr<FITransProcessor> processor);
    void showProgress(const FITransProcessor& processor);
    void processingFinished(const FITransProcessor::Outcome& outcome);
    void askForRate(const std::string& currency);
    std::vector<FITransaction> items_;
    std::shared_ptr<ui::Label> statsLabel1;
    std::shared_ptr<ui::Label> statsLabel2;
    std::shared_ptr<ui::BarButtonItem> settingsBarButton;
    std::shared_ptr<ui::PopoverController> popoverController;
    std::shared_ptr<ui::AlertView> alert_;
    std::weak_ptr<FITransProcessor> processor_;  // held by the slices while they run
    std::shared_ptr<ui::AlertView> progress_;
    std::string missingRate_;  // the currency whose rate the closing alert offers to enter
    ChildScreenHost children_{*this};
};
