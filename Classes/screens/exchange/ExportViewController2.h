#pragma once
// The "PDF/CSV Reports" screen: a format (CSV or PDF), whether receipt photos go along, a date
// range, a report type with its sub-choice or filter, and a way out: e-mail (the mail program, or
// the settings' relay) or Wi-Fi (the files are published in the web root of the Wi-Fi transfer
// server). Submit builds the report on the screen's report queue (ReportBuilder, then the PDF
// renderer for a PDF by mail) and delivers it on the main thread. One export runs at a time: Submit
// does nothing until the last one has been delivered.
//
// Every opening starts from the defaults: PDF, receipts "No", this calendar month, "Default" with
// "All", every account and payee, the mail program, and the settings' e-mail address.
#include <memory>
#include <string>

#include "Classes/ledger/exchange/ReportBuilder.h"
#include "Classes/screens/entry/ChildScreenHost.h"
#include "Classes/screens/entry/ChildViewControllerDelegate.h"
#include "Classes/screens/home/ReturnsToMenu.h"
#include "Platform/foundation/SerialQueue.h"
#include "Platform/services/PdfRenderer.h"
#include "Platform/services/SmtpClient.h"
#include "Platform/ui/ActivityIndicatorView.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/SegmentedControl.h"
#include "Platform/ui/TableView.h"
#include "Platform/ui/ViewController.h"

class ExportViewController2 : public ui::ViewController,
                              public ui::TableViewDataSource,
                              public ui::TableViewDelegate,
                              public ChildViewControllerDelegate,
                              public ReturnsToMenu {
public:
    ExportViewController2();
    ~ExportViewController2() override;

    std::string reportStartDate;  // medium-style dates
    std::string reportEndDate;
    int reportType = 0;
    int reportTranType = 0;
    int accountKey = 0;
    std::string accountName;
    int payeeKey = 0;
    std::string payeeName;
    int mailerType = 0;  // 0 the mail program, 1 the settings' relay
    std::string emailAddress;

    void setReturnToMenu(bool returnToMenu) override;
    bool returnToMenu() const { return returnToMenu_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override;

    int tableViewNumberOfRowsInSection(ui::TableView&, int) override;
    ui::TableViewCellPtr tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) override;
    double tableViewHeightForRow(ui::TableView&, ui::IndexPath ip) override { return ip.row == 0 ? 50 : 45; }
    double tableViewHeightForHeaderInSection(ui::TableView&, int) override { return 7; }

    void childControllerDone(ui::ViewController& controller, bool parentNeedsReload, const fnd::Value& extraParam,
                             const fnd::Value& extraParam2, const fnd::Value& extraParam3) override;

    void menuButtonTouched(int tag);
    void segmentedContolTapped();
    void submitButtonTapped();

    // The report queue, for tests that wait for a build.
    fnd::SerialQueue& operationQueue() { return operationQueue_; }
    // Where a PDF by mail is rendered: "Report.pdf" in the app's temporary folder.
    static std::string pdfPath();

private:
    struct Prepared;
    void donePreparingReports(const std::shared_ptr<Prepared>& prepared);
    void exportWifiData();
    void sendEmailReport();
    void sendThroughRelay();
    void sendThroughMailProgram();
    void showOutcome(const std::string& text);
    void cleanup();
    bool wifiMode() const;
    bool pdfFormat() const;
    ui::View& tapArea(int tag);
    void layoutForWidth(double width);

    std::shared_ptr<ui::SegmentedControl> modeSelector_, formatSelector_, includeReceipts_;
    std::shared_ptr<ui::View> columnDivider_;
    std::shared_ptr<ui::TableView> myTableView_;
    std::shared_ptr<ui::Label> wifiMessage_, statusOut_;
    std::shared_ptr<ui::Button> submitButton_;
    std::shared_ptr<ui::ActivityIndicatorView> activityIndicator_;
    std::shared_ptr<ui::View> innerView_;
    std::vector<std::shared_ptr<ui::Button>> tapAreas_;
    ChildScreenHost children_{*this};
    bool returnToMenu_ = false;
    bool exporting_ = false;
    bool servingWifi_ = false;
    std::shared_ptr<Prepared> prepared_;  // the report of the export under way
    svc::PdfResult PDFCreator;            // the renderer's answer of the last PDF export
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    fnd::SerialQueue operationQueue_;  // ending it cancels a preparation under way and waits for nothing
};
