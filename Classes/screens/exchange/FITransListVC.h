#pragma once
// The bank transactions of one account that wait for review or processing. Saving a review makes a
// row ready; "Process" turns every ready row into an expense, an income or a transfer through the
// replicated writes and marks it processed, only once its write succeeded. Processed rows stay in
// FITrans (never listed) so that the same transaction is never imported twice.
#include <memory>
#include <string>
#include <vector>

#include "Classes/ledger/exchange/FIInfo.h"
#include "Classes/ledger/exchange/FITransaction.h"
#include "Platform/ui/AlertView.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/PopoverController.h"
#include "Platform/ui/TableViewController.h"

class FITransListVC : public ui::TableViewController, public ui::AlertViewDelegate {
public:
    // What "Process" did: rows written (or, for "Delete this Transaction", dropped), and the names
    // of the ready rows whose write failed; those stay ready.
    struct ProcessOutcome {
        int processed = 0;
        std::vector<std::string> failed;
    };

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

    int tableViewNumberOfRowsInSection(ui::TableView&, int) override;
    ui::TableViewCellPtr tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) override;
    double tableViewHeightForRow(ui::TableView&, ui::IndexPath) override;
    void tableViewDidSelectRow(ui::TableView&, ui::IndexPath ip) override;

    // The five action texts, shared with the review form, in the order of their codes.
    static const std::vector<std::string>& getProcessAsOptions();
    // The day of a posting date: its first eight characters yyyyMMdd written yyyy-MM-dd, or today
    // when they are no calendar date (an empty date, "(null)", a CSV cell kept as it was).
    static std::string postingDay(const std::string& datePosted);
    // Writes every ready row of `rows` of the account and marks it processed once its write
    // succeeded.
    static ProcessOutcome processReadyRows(int accountKey, const std::vector<FITransaction>& rows);

    const std::vector<FITransaction>& items() const { return items_; }

private:
    void buildToolbar();
    std::vector<FITransaction> items_;
    std::shared_ptr<ui::Label> statsLabel1;
    std::shared_ptr<ui::Label> statsLabel2;
    std::shared_ptr<ui::BarButtonItem> settingsBarButton;
    std::shared_ptr<ui::PopoverController> popoverController;
    std::shared_ptr<ui::AlertView> alert_;
};
