/*
 * Runs the web view and the mode button that the chart screens share. A subclass supplies its
 * stored mode and a rebuild that makes the page; load passes that page to the web view. The load
 * callbacks then drive the rest: the indicator shows at the start, and at the end the view appears
 * and the button's icon is matched to the mode.
 */
#include "Classes/screens/home/ChartScreen.h"

#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/home/HtmlTemplate.h"
#include "Classes/screens/look/ImageCache.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Platform/foundation/Localize.h"
#include "Platform/ui/BarButtonItem.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/NavigationItem.h"

ChartScreen::~ChartScreen() {
    // webView() hands out shared ownership, so the web view may outlive this screen and must not
    // keep pointing at it. It is null if the view never loaded.
    if (webView_) webView_->setDelegate(nullptr);
}

void ChartScreen::viewDidLoad() {
    ScreenLook::tintNavigationBar(*this);
    webView_ = std::make_shared<ui::WebView>(view()->bounds());
    webView_->setOutletName("chart");
    webView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    webView_->setDelegate(this);
    webView_->setHidden(true);
    view()->addSubview(webView_);

    chartModeButton_ = std::make_shared<ui::Button>(ui::ButtonType::Custom, modeButtonFrame_);
    chartModeButton_->addTarget([this](ui::Control&) { chartModeChanged(); });
    // A first icon only; webViewDidFinishLoad sets the one for the stored mode.
    showModeIcon(ChartPage::kDoughnut);
    navigationItem().setRightBarButtonItem(ui::BarButtonItem::withCustomView(chartModeButton_));
}

bool ChartScreen::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) {
    return ScreenLook::allowsOrientation(orientation);
}

void ChartScreen::didRotateFromInterfaceOrientation(ui::InterfaceOrientation) {
    if (ui::Device::isTablet() && webView_) webView_->setFrame(view()->bounds());
}

void ChartScreen::chartModeChanged() {
    // A reference into the class's storage, so the change reaches later instances as well.
    int& mode = classChartMode();
    mode = mode == ChartPage::kBar ? ChartPage::kDoughnut : ChartPage::kBar;
    rebuild();
}

void ChartScreen::load(const std::string& page) { webView_->loadHTMLString(page, HtmlTemplate::baseURL()); }

void ChartScreen::webViewDidStartLoad(ui::WebView& webView) {
    Utilities::showLoadingIndicatorLabel("Loading", webView);
}

void ChartScreen::webViewDidFinishLoad(ui::WebView& webView) {
    webView.setHidden(false);
    Utilities::hideLoadingIndicators();
    showModeIcon(classChartMode());
}

void ChartScreen::showModeIcon(int mode) {
    // The button offers the other kind: the pie icon under a bar chart, the bar icon under a doughnut.
    const char* icon = ChartPage::switchIconName(mode);
    // Without an image the button keeps its former background, but the label below still changes.
    if (auto image = ImageCache::getTemplateImage(icon)) chartModeButton_->setBackgroundImage(*image);
    chartModeButton_->setAccessibilityLabel(mode == ChartPage::kBar ? L("Pie Chart") : L("Bar Chart"));
}
