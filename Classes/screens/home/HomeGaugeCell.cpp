/*
 * Drives a gauge drawn by a web page from native code. The constructor creates the views and
 * starts loading the page; setProgress remembers the fraction, moves the needle by script and
 * writes the percentage. When the page has loaded, the delegate callback replays the remembered
 * fraction. Derived classes add the views to the cell, style and place them, and supply the
 * storage for the fraction.
 */
#include "Classes/screens/home/HomeGaugeCell.h"

#include <cmath>
#include <limits>

#include "Classes/screens/home/HtmlTemplate.h"
#include "Platform/foundation/Format.h"

namespace {

std::shared_ptr<ui::Label> makeGaugeLabel(std::string text) {
    auto label = std::make_shared<ui::Label>(ui::Rect{}, std::move(text));
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setBackgroundColor(ui::Color::clear());
    return label;
}

}  // namespace

HomeGaugeCell::HomeGaugeCell(std::string reuseIdentifier, std::string startingAmount)
    : TableViewCell(ui::CellStyle::Default, std::move(reuseIdentifier)),
      title(makeGaugeLabel("Expense as % of Budget")),
      availableCaption(makeGaugeLabel("Available")),
      availableAmount(makeGaugeLabel(std::move(startingAmount))),
      percentLabel(makeGaugeLabel("0%")),
      roundGauge(std::make_shared<ui::WebView>()) {
    setBackgroundColor(ui::Color::whiteColor());
    roundGauge->setOutletName("gauge");
    // Set before loading starts, so that the end of the load reaches webViewDidFinishLoad.
    roundGauge->setDelegate(this);
    if (auto page = HtmlTemplate::read("Gauge_iPhone9")) roundGauge->loadHTMLString(*page, HtmlTemplate::baseURL());
}

// The web view is shared and may outlive the cell, so it must not keep a pointer to it.
HomeGaugeCell::~HomeGaugeCell() { roundGauge->setDelegate(nullptr); }

// 0.567 gives 56 and -0.129 gives -12. NaN and infinity give 0, and the clamp comes before the
// cast because converting a double outside int's range is undefined.
int HomeGaugeCell::needlePercent(double fraction) {
    const double percent = std::trunc(fraction * 100.0);
    if (!std::isfinite(percent)) return 0;
    constexpr double kLimit = std::numeric_limits<int>::max();
    return static_cast<int>(std::fmax(-kLimit, std::fmin(kLimit, percent)));
}

void HomeGaugeCell::setProgress(double fraction) {
    // Stored before the script runs: a page still loading cannot act on the call yet, and
    // webViewDidFinishLoad needs the value to repeat it.
    lastFraction() = fraction;
    const int n = needlePercent(fraction);
    roundGauge->evaluateJavaScript(fnd::format("changeNeedlePosition(%d);", n));
    // The text tests the fraction, not the whole number: 1.005 puts the needle at 100 but reads
    // "100%+".
    percentLabel->setText(fraction <= 1 ? fnd::format("%d%%", n) : "100%+");
}

void HomeGaugeCell::setProgressCaption(const std::string& caption) { title->setText(caption); }

void HomeGaugeCell::setAvailCaption(const std::string& caption) { availableCaption->setText(caption); }

void HomeGaugeCell::setAvailAmount(const std::string& amount) { availableAmount->setText(amount); }

void HomeGaugeCell::webViewDidFinishLoad(ui::WebView&) { setProgress(lastFraction()); }
