#pragma once
// What the phone and tablet gauge cells share: the budget gauge page ("Gauge_iPhone9") in a web
// view, its captions, the available amount and the percentage. Each gauge class keeps the last
// fraction given to any of its cells and applies it again when its page has finished loading.
#include <string>

#include "Platform/ui/TableViewCell.h"
#include "Platform/ui/WebView.h"

class HomeGaugeCell : public ui::TableViewCell, public ui::WebViewDelegate {
public:
    ~HomeGaugeCell() override;

    // The fraction spent (1.0 is 100 %): moves the needle to the whole percentage (truncated toward
    // zero, also below 0 and above 100) and shows it, or "100%+" above 1.
    void setProgress(double fraction);
    void setProgressCaption(const std::string& caption);
    void setAvailCaption(const std::string& caption);
    void setAvailAmount(const std::string& amount);
    void webViewDidFinishLoad(ui::WebView& webView) override;

    // The needle's position for a fraction.
    static int needlePercent(double fraction);

    std::shared_ptr<ui::Label> title, availableCaption, availableAmount, percentLabel;
    std::shared_ptr<ui::WebView> roundGauge;

protected:
    HomeGaugeCell(std::string reuseIdentifier, std::string startingAmount);
    // The last fraction given to a cell of the class.
    virtual double& lastFraction() = 0;
};
