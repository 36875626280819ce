#pragma once
// The balance forecast of one account over the next 3, 6 or 12 monthly cycles (Settings.future3):
// the balance as of today, then every future movement of the account in date order - recorded
// expenses, income and transfers, unpaid bills paid from or into it, projected recurring entries -
// each with the balance after it, and a "Month-end Balance" row closing each cycle. Opened from an
// account's register; read-only, built once when the view loads.
#include <memory>
#include <vector>

#include "Classes/ledger/core/BVAccount.h"
#include "Classes/ledger/core/Forecast.h"
#include "Classes/screens/entry/TotalNote.h"
#include "Platform/ui/TableViewController.h"

class AccountNavBarView;

class AccountForecastVC : public ui::TableViewController {
public:
    AccountForecastVC();

    // The account to forecast, set by the opener before the view loads.
    const std::shared_ptr<BVAccount>& account() const { return account_; }
    void setAccount(std::shared_ptr<BVAccount> account) { account_ = std::move(account); }

    void viewDidLoad() override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override;

    // Builds the account's movements with their balances.
    void setup();
    // The forecast's length in cycles (Settings.future3).
    static int forecastCycles();

    int tableViewNumberOfRowsInSection(ui::TableView&, int) override;
    ui::TableViewCellPtr tableViewCellForRow(ui::TableView& table, ui::IndexPath ip) override;
    double tableViewHeightForRow(ui::TableView&, ui::IndexPath) override;
    std::optional<ui::IndexPath> tableViewWillSelectRow(ui::TableView&, ui::IndexPath) override { return std::nullopt; }

    const std::vector<Forecast>& forecastRecords() const { return forecastRecords_; }
    const std::shared_ptr<AccountNavBarView>& titleView() const { return titleView_; }

private:
    std::shared_ptr<BVAccount> account_;
    std::vector<Forecast> forecastRecords_;
    double currentBalance_ = 0;
    std::shared_ptr<AccountNavBarView> titleView_;
    TotalNote leftOutNote_{*this, [this] {
                               setup();
                               tableView()->reloadData();
                           }};
};
