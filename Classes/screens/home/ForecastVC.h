#pragma once
// "Forecast": the household's income and expenses over the next 3, 6 or 12 monthly cycles, the
// current one first: a line chart of each cycle's totals, one row per cycle with its income,
// expenses and balance, and on a tap the cycle's entries with a running balance (ForecastPeriodVC).
// Recorded expenses, unpaid bills and income count with the projected recurring entries; with the
// rolling balance on (Settings.future4 'Y') each cycle carries the balance of the one before.
// Read-only; computed when the view loads and on a full refresh of the home screen.
#include <memory>
#include <string>
#include <vector>

#include "Classes/ledger/core/Forecast.h"
#include "Classes/screens/entry/TotalNote.h"
#include "Classes/screens/home/ForecastSummary.h"
#include "Classes/screens/home/UpdatableScreen.h"
#include "Platform/ui/TableViewController.h"
#include "Platform/ui/WebView.h"

class ForecastVC : public ui::TableViewController, public ui::WebViewDelegate, public UpdatableScreen {
public:
    ForecastVC();
    ~ForecastVC() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void updateView() override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override;

    // Builds the cycles and their entries from the ledger and today.
    void setup();
    // Loads the "Forecast_line" chart of the cycles into the web view.
    void showChartInWebView(ui::WebView& webView);
    // The chart page for the cycles, its margin chosen by the screen's size.
    static std::string chartPage(const std::vector<ForecastSummary>& cycles);
    // The forecast's length in cycles (Settings.future2) and whether the balance rolls (future4).
    static int forecastCycles();
    static bool rollingBalance();

    void webViewDidFinishLoad(ui::WebView& webView) override;

    int numberOfSectionsInTableView(ui::TableView&) override { return 2; }
    int tableViewNumberOfRowsInSection(ui::TableView&, int section) override {
        return section == 0 ? 1 : static_cast<int>(items_.size());
    }
    ui::TableViewCellPtr tableViewCellForRow(ui::TableView& table, ui::IndexPath ip) override;
    double tableViewHeightForRow(ui::TableView&, ui::IndexPath ip) override { return ip.section == 0 ? 150 : 44; }
    void tableViewWillDisplayCell(ui::TableView&, ui::TableViewCell& cell, ui::IndexPath ip) override;
    void tableViewDidSelectRow(ui::TableView& table, ui::IndexPath ip) override;

    const std::vector<ForecastSummary>& items() const { return items_; }
    const std::vector<Forecast>& forecastRecords() const { return forecastRecords_; }
    const std::shared_ptr<ui::WebView>& webView() const { return webView_; }

private:
    ui::TableViewCellPtr chartCell(ui::TableView& table);

    std::vector<ForecastSummary> items_;
    std::vector<Forecast> forecastRecords_;
    std::shared_ptr<ui::WebView> webView_;
    TotalNote leftOutNote_{*this, [this] { updateView(); }};
};
