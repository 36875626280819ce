#pragma once
// The rows of a look-back list (categories or subcategories of a date range), as a doughnut or a
// bar chart under the list's title; no stepping. Every item whose expenses are not 0 is drawn, a
// negative sum too. The opener sets `titleString` and `items` before it pushes the screen.
#include <memory>
#include <string>
#include <vector>

#include "Classes/ledger/core/Category.h"
#include "Classes/screens/home/ChartScreen.h"

class LookbackChartsViewController : public ChartScreen, public ChartModeOfClass<LookbackChartsViewController> {
public:
    LookbackChartsViewController();

    std::string titleString;
    // The list's own rows (shared with it); the screen reads each one's name and curMonthExp.
    std::shared_ptr<std::vector<Category>> items;

    void viewWillAppear(bool animated) override;
    void showChart();

protected:
    int& classChartMode() override { return mode(); }
    void rebuild() override { showChart(); }
};
