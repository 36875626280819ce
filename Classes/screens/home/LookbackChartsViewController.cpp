/*
 * Turns a list handed over by its opener into chart rows, and loads a new page at each appearance
 * and each rebuild.
 */
#include "Classes/screens/home/LookbackChartsViewController.h"

#include "Classes/ledger/core/BVAppSettings.h"
#include "Platform/foundation/Localize.h"
#include "Platform/ui/NavigationItem.h"

LookbackChartsViewController::LookbackChartsViewController() : ChartScreen(ui::Rect{0, 0, 30, 30}) {}

void LookbackChartsViewController::viewWillAppear(bool) {
    navigationItem().setTitle(titleString);
    setTitle(titleString);
    showChart();
    BVAppSettings::setScreenMajor(0);
}

void LookbackChartsViewController::showChart() {
    if (!webView()) return;
    std::vector<ChartPage::Row> rows;
    double total = 0;
    if (items)
        for (const Category& item : *items) {
            total += item.curMonthExp;
            if (item.curMonthExp != 0) rows.push_back({item.name, item.curMonthExp});
        }
    // The row count tells what the total cannot: expenses of 50 and -50 give two rows and a total
    // of 0.
    load(ChartPage::page(mode(), rows, static_cast<int>(rows.size()), total, L("No Expense Data")));
}
