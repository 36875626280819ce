#pragma once
// "Trend & Lookback": under "Trend" a line chart of budget, expenses and income over the last 12
// monthly cycles with the current cycle's figures as of today, or a table of the income, expenses
// and balance of the same cycles (the right bar button switches); "Lookback" opens the look-back;
// the toolbar's "Export" opens the report export. The 12 cycles end with the one that holds today.
// It only reads the ledger.
#include <memory>
#include <string>

#include "Classes/screens/home/ReturnsToMenu.h"
#include "Classes/screens/home/UpdatableScreen.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/SegmentedControl.h"
#include "Platform/ui/Toolbar.h"
#include "Platform/ui/ViewController.h"
#include "Platform/ui/WebView.h"

class FrontViewController : public ui::ViewController,
                            public ui::WebViewDelegate,
                            public UpdatableScreen,
                            public ReturnsToMenu {
public:
    static constexpr int kTrendChart = 0;
    static constexpr int kIncomeTable = 1;

    FrontViewController() = default;
    ~FrontViewController() override;

    // The phone's side menu opened the screen: it carries the menu's button and gestures.
    void setReturnToMenu(bool on) override { returnToMenu_ = on; }
    bool returnToMenu() const { return returnToMenu_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void didRotateFromInterfaceOrientation(ui::InterfaceOrientation from) override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) override;
    void didReceiveMemoryWarning() override;

    // The page of the chart mode: the trend chart (0) or the income and expense table (1).
    void updateView() override;
    void showMonthlyTrend();
    void showIncomeSummary();
    void segmentedContolTapped();
    void lookbackButtonPressed();
    void chartModeChanged();
    void exportButtonPressed();
    // Tablets: the web view fills the view above the toolbar, which stays at the bottom.
    void adjustDisplay();

    void webViewDidStartLoad(ui::WebView& webView) override;
    void webViewDidFinishLoad(ui::WebView& webView) override;

    // The newest of the 12 cycles for cycles starting on `startDay` when today is day `today` of the
    // month: 1 (the cycle named after next month) from the day before a start day after the 15th on,
    // else 0. It is not always the cycle that holds today.
    static int lastCycle(int startDay, int today);
    // The cycle that holds today (-1, 0 or 1: the month the cycle is named after).
    static int currentCycle(int startDay, int today);

    int chartMode() const { return chartMode_; }
    const std::shared_ptr<ui::WebView>& webView() const { return webView_; }
    const std::shared_ptr<ui::SegmentedControl>& segmentedControl() const { return segmentedControl_; }
    const std::shared_ptr<ui::Button>& chartModeButton() const { return chartModeButton_; }
    const std::shared_ptr<ui::Toolbar>& toolbar() const { return toolbar_; }

private:
    void pushLookback();
    void load(const std::string& page);

    std::shared_ptr<ui::WebView> webView_;
    std::shared_ptr<ui::SegmentedControl> segmentedControl_;
    std::shared_ptr<ui::Button> chartModeButton_;
    std::shared_ptr<ui::Toolbar> toolbar_;
    int chartMode_ = kTrendChart;
    bool returnToMenu_ = false;
};
