/*
 * Turns a list of named amounts into a complete HTML chart page. The mode and the device choose
 * the template; page then writes the rows out as script text, takes the sizes from frame and
 * chartHeight, and puts both in place of the template's markers. Nothing is kept between calls.
 */
#include "Classes/screens/home/ChartPage.h"

#include <algorithm>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/Money.h"
#include "Classes/screens/home/HtmlTemplate.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/HtmlEscape.h"
#include "Platform/ui/Device.h"

namespace {

std::string templateName(int mode) {
    const std::string base = mode == ChartPage::kBar ? "Bar" : "Doughnut";
    return ui::Device::isTablet() ? base + "_iPad" : base;
}

std::string legend(const ChartPage::Row& row) {
    // The whole legend is escaped after formatting, because it lands inside a quoted script
    // string.
    return fnd::HtmlEscape::scriptString(
        fnd::format("%@: %@", row.name, BVAppSettings::getPrintStringForAmount(row.value)));
}

std::string px(int value) { return fnd::format("%dpx", value); }

}  // namespace

ChartPage::Frame ChartPage::frame() {
    if (ui::Device::isTablet()) return {446, 960};
    const ui::Size screen = ui::Device::portraitScreenSize(ui::Device::kind());
    const int longer = static_cast<int>(std::max(screen.width, screen.height));
    // Each phone height matched here gives a frame 64 points shorter, such as 667 to 603. A size
    // that matches none gets the smallest frame.
    if (static_cast<int>(screen.height) == 812) return {375, 748};
    if (longer == 568) return {320, 504};
    if (longer == 667) return {375, 603};
    if (longer == 736) return {414, 672};
    return {320, 416};
}

int ChartPage::chartHeight(int mode, Frame frame, int countedRows) {
    const int chartWidth = frame.width - 20;
    // In a frame 320 by 504 the chart is 300 wide. Two counted rows make a bar chart 225 + 40 =
    // 265 high and a doughnut 300 + 40 = 340; with 26 rows the doughnut would need 820 and is cut
    // to 504.
    const double height = mode == kBar ? 0.75 * chartWidth + 20.0 * countedRows : chartWidth + 20.0 * countedRows;
    return std::min(frame.height, static_cast<int>(height));
}

std::string ChartPage::page(int mode, const std::vector<Row>& rows, int countedRows, double total,
                            const std::string& noDataText) {
    auto text = HtmlTemplate::read(templateName(mode));
    if (!text) return {};
    std::string data, categories;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        if (mode == kBar) {
            // The index ties a value to its category entry, so both strings must use the same i.
            data += fnd::format("c%d: %@, ", static_cast<int>(i), number(row.value));
            categories += fnd::format("{ valueField: \"c%d\", name: \"%@\" },", static_cast<int>(i), legend(row));
        } else {
            // A row of 30 in a total of 120 gives 0.250000. The test avoids dividing by zero.
            const double share = total != 0 ? row.value / total : 0;
            data += fnd::format("{category: \"%@\", val: %.6f, legendLabel: \"%@\"},",
                                fnd::HtmlEscape::scriptString(row.name), share, legend(row));
        }
    }
    const Frame f = frame();
    const int height = chartHeight(mode, f, countedRows);
    // The fixed texts first: a name that spells a placeholder stays a name.
    HtmlTemplate::replace(*text, "NO_EXPENSE_DATA_STRING", fnd::HtmlEscape::text(noDataText));
    HtmlTemplate::replace(*text, "ANI_FRAME_WIDTH", px(f.width));
    HtmlTemplate::replace(*text, "ANI_FRAME_HEIGHT", px(f.height));
    HtmlTemplate::replace(*text, "ANI_CHART_WIDTH", px(f.width - 20));
    HtmlTemplate::replace(*text, "ANI_CHART_HEIGHT", px(height));
    HtmlTemplate::replace(*text, "ANI_HEIGHT_CHART", px(height - 40));
    HtmlTemplate::replace(*text, "PIE_CHART_DATA", data);  // names only in doughnut mode
    // Bar mode keeps its names in this string, so it goes in last and no later replacement can
    // change them.
    if (mode == kBar) HtmlTemplate::replace(*text, "BAR_CHART_CATEGORY", categories);
    return *text;
}

std::string ChartPage::number(double homeAmount) { return Money::fromStored(homeAmount, "").plain(); }

const char* ChartPage::switchIconName(int mode) { return mode == kBar ? "PieChart.png" : "BarChart.png"; }
