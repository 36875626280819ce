#pragma once
// The tablet home screen, master of the split view: eight menu rows with the ledger's current
// figures, a six-month trend chart and the budget gauge of the current cycle. A row puts its screen
// into the detail pane through the frame and stays highlighted. The navigation bar opens the quick
// summary and the forecast, the toolbar help, Family Sync and the settings; those four open in one
// popover at a time.
#include <memory>
#include <string>
#include <vector>

#include "Platform/foundation/RunLoop.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/PopoverController.h"
#include "Platform/ui/TableView.h"
#include "Platform/ui/Toolbar.h"
#include "Platform/ui/ViewController.h"
#include "Platform/ui/WebView.h"

class AccountNavBarView;
class HomeViewCell;
class HomeViewCellRPV2;
class RootViewHandler_Common;

class HomeViewController3 : public ui::ViewController,
                            public ui::TableViewDataSource,
                            public ui::TableViewDelegate,
                            public ui::WebViewDelegate {
public:
    // One period of the trend chart: its caption's and its first day's month, counted from the
    // current month.
    struct TrendPeriod {
        int captionMonth;
        int startMonth;
        bool operator==(const TrendPeriod&) const = default;
    };
    // The six periods, oldest first, for monthly cycles starting on day `cycleStartDay` when today is
    // day `today`; the last one is the cycle that holds today, or on the eve of a start day after the
    // 15th the cycle that starts tomorrow.
    static std::vector<TrendPeriod> trendPeriods(int cycleStartDay, int today);
    // The month after which the current cycle is named, counted from the current month.
    static int titleMonthOffset(int cycleStartDay, int today);

    HomeViewController3();
    ~HomeViewController3() override;

    // The frame (it owns this screen); set before the view loads.
    RootViewHandler_Common* rootViewHandler() const { return rootViewHandler_; }
    void setRootViewHandler(RootViewHandler_Common* handler) { rootViewHandler_ = handler; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override;
    void didRotateFromInterfaceOrientation(ui::InterfaceOrientation from) override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation) override { return true; }

    // A HomeSection code: 0 everything, 1 to 5 that row (1, 3 and 4 also the chart and the gauge).
    void updateSection(int section);
    // Closes the popover, if any, without animation.
    void squishPopup();

    void updateTitleView();
    void updateRPV(HomeViewCellRPV2& cell);
    void showMonthlyTrend();
    void updateCharts();
    void timerFunc(fnd::Timer* timer);
    void summaryButtonPressed();
    void forecastButtonPressed();
    void helpButtonPressed();
    void settingsButtonPressed();
    void syncButtonPressed();

    // Table data source and delegate.
    int numberOfSectionsInTableView(ui::TableView&) override { return 3; }
    int tableViewNumberOfRowsInSection(ui::TableView&, int section) override { return section == 0 ? 8 : 1; }
    ui::TableViewCellPtr tableViewCellForRow(ui::TableView& table, ui::IndexPath ip) override;
    double tableViewHeightForRow(ui::TableView&, ui::IndexPath ip) override { return ip.section == 0 ? 45 : 275; }
    double tableViewHeightForHeaderInSection(ui::TableView&, int section) override { return section == 0 ? 0 : 27; }
    std::shared_ptr<ui::View> tableViewViewForHeaderInSection(ui::TableView&, int section) override;
    void tableViewWillDisplayCell(ui::TableView&, ui::TableViewCell& cell, ui::IndexPath ip) override;
    std::optional<ui::IndexPath> tableViewWillSelectRow(ui::TableView&, ui::IndexPath ip) override {
        return ip.section == 0 ? std::optional<ui::IndexPath>(ip) : std::nullopt;
    }
    void tableViewDidSelectRow(ui::TableView& table, ui::IndexPath ip) override;

    void webViewDidStartLoad(ui::WebView& webView) override;
    void webViewDidFinishLoad(ui::WebView& webView) override;

    // What the screen holds, as tests read it.
    const std::shared_ptr<ui::TableView>& myTableView() const { return myTableView_; }
    const std::shared_ptr<ui::WebView>& webView() const { return webView_; }
    const std::shared_ptr<AccountNavBarView>& titleView() const { return titleView_; }
    const std::shared_ptr<ui::Toolbar>& toolbar() const { return toolbar_; }
    const std::shared_ptr<ui::Button>& syncButton() const { return syncButton_; }
    const std::shared_ptr<ui::Label>& syncTime() const { return syncTime_; }
    const std::shared_ptr<ui::PopoverController>& popoverController() const { return popoverController_; }
    const std::shared_ptr<ui::ViewController>& curViewController() const { return curViewController_; }
    // The detail screen the frame shows from the start, refreshed with the home screen like any other.
    void setCurViewController(std::shared_ptr<ui::ViewController> screen) { curViewController_ = std::move(screen); }
    int currentSelectedIndex() const { return currentSelectedIndex_; }

private:
    ui::BarButtonItemPtr imageBarButton(const char* image, const std::string& label,
                                        void (HomeViewController3::*pressed)());
    void buildToolbar();
    std::shared_ptr<ui::View> buildSyncArea();
    void placeToolbar();
    void showSyncArea(bool shown);
    void present(const std::string& screen, const ui::BarButtonItemPtr& from);
    void fillMenuRow(HomeViewCell& cell, int row);
    void highlight(ui::TableViewCell& cell, bool on);

    RootViewHandler_Common* rootViewHandler_ = nullptr;  // owns this screen
    std::shared_ptr<ui::TableView> myTableView_;
    std::shared_ptr<ui::Toolbar> toolbar_;
    std::shared_ptr<ui::Label> l1_, l2_, syncTime_;
    std::shared_ptr<ui::Button> syncButton_;
    fnd::TimerRef nsTimer_;
    std::shared_ptr<AccountNavBarView> titleView_;
    std::shared_ptr<ui::ViewController> curViewController_;
    std::shared_ptr<ui::PopoverController> popoverController_;
    ui::BarButtonItemPtr summaryBarButton_, forecastBarButton_, helpBarButton_, settingsBarButton_;
    std::shared_ptr<ui::WebView> webView_;
    std::shared_ptr<HomeViewCellRPV2> gaugeCell_;
    std::weak_ptr<ui::TableViewCell> currentSelectedCell_;
    int currentSelectedIndex_ = 0;
};
