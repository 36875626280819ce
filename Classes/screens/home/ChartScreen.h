#pragma once
// What the three chart screens (expenses by category, income by name, a look-back list) share: a
// web view that shows the chart page, hidden until its first page has loaded, and the right bar
// button that switches between the doughnut and the bar chart. The mode belongs to the screen's
// class: a switch made on one opening holds at the next opening of the same class, until the app
// ends.
#include <memory>

#include "Classes/screens/home/ChartPage.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/ViewController.h"
#include "Platform/ui/WebView.h"

// The chart mode of the screen class `Screen`, shared by all its instances: 0 doughnut (at launch), 1 bar.
template <typename Screen>
class ChartModeOfClass {
public:
    static int chartMode() { return mode(); }
    static void setChartMode(int m) { mode() = m; }

protected:
    static int& mode() {
        static int m = 0;
        return m;
    }
};

class ChartScreen : public ui::ViewController, public ui::WebViewDelegate {
public:
    ~ChartScreen() override;

    void viewDidLoad() override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) override;
    void didRotateFromInterfaceOrientation(ui::InterfaceOrientation from) override;

    // Flips the class's mode between doughnut (0) and bar (1) and builds the page again.
    void chartModeChanged();

    // The loading indicator while a page loads; when it has loaded, the web view shows and the
    // button offers the other chart kind.
    void webViewDidStartLoad(ui::WebView& webView) override;
    void webViewDidFinishLoad(ui::WebView& webView) override;

    const std::shared_ptr<ui::WebView>& webView() const { return webView_; }
    const std::shared_ptr<ui::Button>& chartModeButton() const { return chartModeButton_; }

protected:
    explicit ChartScreen(ui::Rect modeButtonFrame) : modeButtonFrame_(modeButtonFrame) {}
    // The mode kept by the screen's class.
    virtual int& classChartMode() = 0;
    // Builds the page of the current mode and loads it.
    virtual void rebuild() = 0;
    void load(const std::string& page);

private:
    void showModeIcon(int mode);

    ui::Rect modeButtonFrame_;
    std::shared_ptr<ui::WebView> webView_;
    std::shared_ptr<ui::Button> chartModeButton_;
};
