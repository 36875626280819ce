/*
 * Shows how one account's balance will develop over the coming cycles. The opener sets the account
 * first; viewDidLoad then builds the title and calls setup, which reads the current balance, works
 * out the cycles and has ForecastProjection list the movements with their running balances. The
 * table methods only read what setup stored: row 0 is the current balance and the records follow
 * from row 1. The note above the table can run setup again and reload the rows.
 */
#include "Classes/screens/home/AccountForecastVC.h"

#include "Classes/ledger/core/AccountBalanceCache.h"
#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/LedgerDate.h"
#include "Classes/ledger/core/RecordRows.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/entry/AccountNavBarView.h"
#include "Classes/screens/home/FCCell.h"
#include "Classes/screens/home/ForecastProjection.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Classes/screens/look/UIColor_myadditions.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/ui/Device.h"

AccountForecastVC::AccountForecastVC() : TableViewController(ui::TableViewStyle::Plain) {}

void AccountForecastVC::viewDidLoad() {
    TableViewController::viewDidLoad();
    ScreenLook::tintNavigationBar(*this);
    titleView_ = std::make_shared<AccountNavBarView>(ui::Rect{69, 0, 182, 44});
    titleView_->label()->setText(account_ ? account_->name : std::string());
    titleView_->label2()->setText(L("Forecast"));
    navigationItem().setTitleView(titleView_);
    setup();
}

bool AccountForecastVC::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    return ScreenLook::allowsOrientation(o);
}

// The stored setting is not used directly as a count: cycleCount derives the length from it and
// from the account forecast periods.
int AccountForecastVC::forecastCycles() {
    return ForecastProjection::cycleCount(
        Utilities::getSingleValueFromSql("SELECT future3 FROM Settings;", "Couldn't get future3"),
        Utilities::getAccountForecastPeriods());
}

void AccountForecastVC::setup() {
    // Cleared before the early return so that no records of an earlier run remain. Without an
    // account the table is then empty; with an account but no readable date it still has its
    // current balance row.
    forecastRecords_.clear();
    const auto today = LedgerDate::today();
    if (!account_ || !today) return;
    // Future transactions are kept out of the starting balance because accountMovements adds them
    // one by one; including them here would count them twice.
    currentBalance_ = AccountBalanceCache::getCurrentBalanceExcludingFutureTrans(account_->key);
    const auto cycles = ForecastProjection::cycles(*today, BVAppSettings::getMonthlyCycleStart(), forecastCycles());
    HomeTotal leftOut;
    forecastRecords_ = ForecastProjection::accountMovements(account_->key, *today, cycles, currentBalance_, &leftOut);
    // The note is made after accountMovements because that call fills leftOut.
    tableView()->setTableHeaderView(leftOutNote_.make(tableView()->bounds().width, leftOut));
}

int AccountForecastVC::tableViewNumberOfRowsInSection(ui::TableView&, int) {
    // The extra row is the current balance, so five records give six rows.
    return account_ ? static_cast<int>(forecastRecords_.size()) + 1 : 0;
}

double AccountForecastVC::tableViewHeightForRow(ui::TableView&, ui::IndexPath) {
    return ui::Device::isTablet() ? 45 : 41;
}

ui::TableViewCellPtr AccountForecastVC::tableViewCellForRow(ui::TableView& table, ui::IndexPath ip) {
    auto cell = std::dynamic_pointer_cast<FCCell>(table.dequeueReusableCell("AccountForecastCell"));
    if (!cell) {
        cell = std::make_shared<FCCell>("AccountForecastCell");
        cell->setSelectionStyle(ui::SelectionStyle::None);
    }
    // The upper bound is inclusive because row n shows record n - 1: with five records, rows 0 to
    // 5 are valid, and row 6 gets a cell that is not filled in.
    if (!account_ || ip.row < 0 || static_cast<std::size_t>(ip.row) > forecastRecords_.size()) return cell;
    const std::string currency = RecordRows::accountCurrencyOf(account_->currency);
    const auto amount = [&](double value) { return BVAppSettings::getPrintStringForAccountAmount(value, currency); };
    const ui::Color highlighted = UIColor_myadditions::iPadHomeViewSelectedColor();
    if (ip.row == 0) {
        cell->label1()->setText(L("Current Balance"));
        cell->label2()->setText(amount(currentBalance_));
        // A reused cell may still carry the red or green of a movement, so the colour is set again
        // here.
        cell->label2()->setTextColor(UIColor_myadditions::appTextColor());
        cell->label3()->setText(Utilities::getLocaleDateFromDate(
            Utilities::getSingleValueFromSql("SELECT date('now', 'localtime');", "Couldn't get date")));
        cell->label4()->setText(amount(currentBalance_));
        cell->contentView()->setBackgroundColor(highlighted);
        return cell;
    }
    const Forecast& entry = forecastRecords_[static_cast<std::size_t>(ip.row - 1)];
    cell->label1()->setText(entry.description);
    cell->label3()->setText(fnd::format("%@ %@", Utilities::getLocaleDateFromDate(entry.date), entry.notes));
    cell->label4()->setText(amount(entry.balance));
    // Month-end rows have a balance but no amount. The text is blanked because a reused cell may
    // still show one; its colour can stay, as nothing is drawn with it.
    if (entry.type == "M") {
        cell->label2()->setText("");
        cell->contentView()->setBackgroundColor(highlighted);
        return cell;
    }
    cell->label2()->setText(amount(entry.amount));
    // The entry's type decides the colour, not the sign of its amount.
    cell->label2()->setTextColor(ForecastProjection::isOutgoing(entry.type)
                                     ? UIColor_myadditions::tangoScarletRedMedium()
                                     : UIColor_myadditions::textGreen2());
    // Clears the highlight that a reused cell may have kept from a balance or month-end row.
    cell->contentView()->setBackgroundColor(ui::Color::clear());
    return cell;
}
