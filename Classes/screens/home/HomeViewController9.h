#pragma once
// The phone home screen, in front of the side menu: six tiles with the month's figures (expenses,
// bills, income, budget, accounts, payees) that open the lists behind them, the budget gauge, a
// chart of budget, expenses and income over the last six dashboard cycles, and the Family Sync bar.
// It opens the start page chosen in the settings on its first appearance, and the screens of the
// side menu's rows. It only reads the ledger.
#include <array>
#include <memory>
#include <string>

#include "Classes/screens/home/MenuViewControllerDelegate.h"
#include "Platform/foundation/RunLoop.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/TableView.h"
#include "Platform/ui/Toolbar.h"
#include "Platform/ui/ViewController.h"
#include "Platform/ui/WebView.h"

class HomeViewCellRPV9;

class HomeViewController9 : public ui::ViewController,
                            public ui::TableViewDataSource,
                            public ui::TableViewDelegate,
                            public ui::WebViewDelegate,
                            public MenuViewControllerDelegate {
public:
    // Sizes by screen height (480 stands for every height not listed).
    struct Sizes {
        double width, tileRowHeight, gaugeRowHeight, chartRowHeight, chartY, chartHeight, chartLeftPadding,
            toolbarFromBottom;
    };
    static Sizes sizesForHeight(double height);

    HomeViewController9();
    ~HomeViewController9() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) override;

    // A HomeSection code: 0 refreshes everything at once; the others mark what changed for the next
    // appearance (every code but 2, bills, also the chart).
    void updateSection(int section);
    // The side menu's choice, by the row's title.
    void userDidSwitchToControllerAtIndexPath(const std::string& title) override;
    // A tile's button, by its tag (0 expenses, 1 bills, 2 income, 3 budget, 4 accounts, 5 payees).
    void menuButtonTouched(int tag);
    void searchButtonPressed();
    // Starts a sync poll at once and refreshes the "Last sync" line 2 seconds later.
    void syncButtonPressed();
    void timerFunc(fnd::Timer* timer);
    // Fills the gauge, then the chart unless it is fresh.
    void updateTitleView();
    void updateCharts();
    void showMonthlyTrend();
    // The "Cash Flow" button: redraws the chart whether or not it is fresh.
    void chartSelectionChanged();

    // Table data source and delegate.
    int numberOfSectionsInTableView(ui::TableView&) override { return 3; }
    int tableViewNumberOfRowsInSection(ui::TableView&, int section) override;
    ui::TableViewCellPtr tableViewCellForRow(ui::TableView& table, ui::IndexPath ip) override;
    double tableViewHeightForRow(ui::TableView&, ui::IndexPath ip) override;
    double tableViewHeightForHeaderInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::View> tableViewViewForHeaderInSection(ui::TableView& table, int section) override;

    // Web view delegate: the loading indicator while the chart page loads.
    void webViewDidStartLoad(ui::WebView& webView) override;
    void webViewDidFinishLoad(ui::WebView& webView) override;

    // What the screen holds, as tests read it.
    const std::shared_ptr<ui::TableView>& myTableView() const { return myTableView_; }
    const std::shared_ptr<HomeViewCellRPV9>& homeViewCellRPV() const { return homeViewCellRPV_; }
    const std::shared_ptr<ui::WebView>& webView() const { return webView_; }
    const std::array<std::shared_ptr<ui::Button>, 6>& buttons() const { return buttons_; }
    const std::shared_ptr<ui::Toolbar>& toolbar() const { return toolbar_; }
    const std::shared_ptr<ui::Button>& syncButton() const { return syncButton_; }
    const std::shared_ptr<ui::Label>& syncTime() const { return syncTime_; }
    std::shared_ptr<ui::ViewController> curViewController() const { return curViewController_.lock(); }
    bool chartsFresh() const { return chartsFresh_; }

private:
    Sizes sizes() const;
    void refresh();
    // Clears the title (the next screen's back button shows no text) and pushes.
    void push(const std::shared_ptr<ui::ViewController>& screen, bool animated = true);
    std::shared_ptr<ui::ViewController> openStartPage(int page);
    static std::shared_ptr<ui::ViewController> openBudgetScreen();
    void buildSyncBar();
    void showSyncBar(bool shown);
    void buildTileButtons();
    ui::TableViewCellPtr tileRow(ui::TableView& table, int row);
    ui::TableViewCellPtr chartCell(ui::TableView& table);
    double trendCycleTotal(const char* table, const std::string& start, const std::string& end) const;

    std::shared_ptr<ui::TableView> myTableView_;
    std::shared_ptr<HomeViewCellRPV9> homeViewCellRPV_;
    std::shared_ptr<ui::WebView> webView_;
    std::array<std::shared_ptr<ui::Button>, 6> buttons_;
    std::shared_ptr<ui::View> vertical_;
    std::shared_ptr<ui::Button> chartButtonCF_;
    std::shared_ptr<ui::Toolbar> toolbar_;
    std::shared_ptr<ui::Label> l1_, l2_, syncTime_;
    std::shared_ptr<ui::Button> syncButton_;
    ui::BarButtonItemPtr searchBarButton_;
    fnd::TimerRef nsTimer_;
    std::weak_ptr<ui::ViewController> curViewController_;  // not retained
    bool startPageDone_ = false;
    bool chartsFresh_ = false;
};
