#pragma once
// The entries of one forecast cycle in date order, each with its amount in the colour of its side
// (expenses themeColor2, income themeColor) and the running balance after it. Read-only.
#include <string>
#include <vector>

#include "Classes/ledger/core/Forecast.h"
#include "Platform/ui/TableViewController.h"

class AccountNavBarView;

class ForecastPeriodVC : public ui::TableViewController {
public:
    ForecastPeriodVC();

    std::string periodTitle;      // the cycle's caption, set by the opener
    std::vector<Forecast> items;  // the cycle's entries with their balances, set by the opener

    void viewDidLoad() override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override;

    // "date notes" as the row's second line shows it: the notes cut to their first 25 characters.
    static std::string detailLine(const Forecast& entry);

    int tableViewNumberOfRowsInSection(ui::TableView&, int) override { return static_cast<int>(items.size()); }
    ui::TableViewCellPtr tableViewCellForRow(ui::TableView& table, ui::IndexPath ip) override;
    double tableViewHeightForRow(ui::TableView&, ui::IndexPath) override;
    std::optional<ui::IndexPath> tableViewWillSelectRow(ui::TableView&, ui::IndexPath) override { return std::nullopt; }

    const std::shared_ptr<AccountNavBarView>& titleView() const { return titleView_; }

private:
    std::shared_ptr<AccountNavBarView> titleView_;
};
