#pragma once
// The doughnut and bar pages of the chart screens (expenses by category, income by name, a
// look-back list): the templates "Doughnut" and "Bar" ("_iPad" on tablets) filled with one row per
// drawn amount and the sizes of the device.
//
//   std::vector<ChartPage::Row> rows{{"Food", 120.5}, {"Rent", 900}};
//   webView->loadHTMLString(ChartPage::page(mode, rows, 2, 1020.5, L("No Expense Data")), HtmlTemplate::baseURL());
#include <string>
#include <vector>

class ChartPage {
public:
    static constexpr int kDoughnut = 0;
    static constexpr int kBar = 1;

    struct Row {
        std::string name;
        double value = 0;
    };
    // The page in `mode` with `rows` in their order (the row's place is its index "c0", "c1" ...).
    // The doughnut draws each value's share of `total`; a total of 0 gives every row a share of 0.
    // `countedRows` rows make the chart taller (a trailing "Other" row does not count). Names are
    // escaped for the script they land in. A missing template gives "".
    static std::string page(int mode, const std::vector<Row>& rows, int countedRows, double total,
                            const std::string& noDataText);

    // The frame the device gives the chart, and the chart's height in `mode` for `countedRows` rows
    // (at most the frame's height).
    struct Frame {
        int width = 0, height = 0;
    };
    static Frame frame();
    static int chartHeight(int mode, Frame frame, int countedRows);

    // A home amount as a chart's data carries it: plain decimal text in the home currency's decimals
    // ("370.135" dinars, "8333" yen), rounded as every amount is.
    static std::string number(double homeAmount);

    // The text in the other mode's button: mode 0 shows the bar icon, mode 1 the pie icon.
    static const char* switchIconName(int mode);
};
