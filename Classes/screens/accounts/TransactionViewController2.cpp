/*
 * Lists one account's rows a page at a time and carries the running balance from page to page.
 * setupItems() reads the page at pageIndex_ from a remembered start and notes where the next page
 * starts; showPage() then redraws the table and sets the title view's buttons. Remembered starts
 * and labels count only while AccountRegister's change count equals pageStartsChanges_. The two
 * arrow buttons keep the starts, while updateView() drops them and works the page out again.
 */
#include "Classes/screens/accounts/TransactionViewController2.h"

#include "Classes/ledger/core/AccountBalanceCache.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/WriteStatement.h"
#include "Classes/screens/accounts/AccountRegister.h"
#include "Classes/screens/accounts/TransCell.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Classes/screens/look/UIColor_myadditions.h"
#include "Platform/ui/Device.h"

namespace {

// The first page's start balance as last computed by any paged register, to see whether the
// account's balance has moved while the register was covered.
double pagedFirstPageBalance = 0;

bool settingIsYes(const char* sql) {
    WriteStatement setting(sql);
    return setting.step() && setting->columnText(0) == "Y";
}

// The ledger's today, read as LedgerDate::today() reads it, through a statement kept for every page.
std::optional<LedgerDate> ledgerTodayForThePage() {
    // SQLite's plain 'now' is in UTC; 'localtime' turns it into the local day, so rows stop being
    // grey at local midnight.
    WriteStatement now("SELECT date('now', 'localtime');");
    return now.step() ? LedgerDate::fromText(now->columnText(0)) : std::nullopt;
}

}  // namespace

int TransactionViewController2::pageSize() { return ui::Device::isTablet() ? 100 : 50; }

bool TransactionViewController2::listsFuture() const { return settingIsYes("SELECT future5 FROM Settings;"); }

double TransactionViewController2::firstPageBalance() const {
    if (!account) return 0;
    // The start balance has to cover the same rows the page lists, so it follows the setting that
    // setupItems() passes to its reads.
    return listsFuture() ? AccountBalanceCache::getFutureBalance(account->key)
                         : AccountBalanceCache::getCurrentBalanceExcludingFutureTrans(account->key);
}

void TransactionViewController2::setupItems() {
    items_.clear();
    labels_.clear();
    if (!account) return;
    // With no day here colourByDate() greys nothing. That happens when the setting is Y and also
    // when the day could not be read.
    greyAfter_ = settingIsYes("SELECT includeFutureTrans FROM Settings;") ? std::nullopt : ledgerTodayForThePage();
    const bool future = listsFuture();
    if (AccountRegister::ledgerChanges() != pageStartsChanges_) pageStarts_.clear();
    pageStartsChanges_ = AccountRegister::ledgerChanges();
    const auto page = static_cast<std::size_t>(pageIndex_);
    // One slot for this page and one for the next: page 0 needs two, page 3 needs five.
    if (pageStarts_.size() < page + 2) pageStarts_.resize(page + 2);
    // No start was carried here, as when updateView() has just emptied the list. Page 3 on a phone
    // is then worked out from the first page's balance over 3 * 50 = 150 rows, and without a last
    // row the read below goes by page index.
    if (!pageStarts_[page])
        pageStarts_[page] = PageStart{
            AccountRegister::pageStartBalance(account->key, future, pagedFirstPageBalance, pageIndex_ * pageSize()),
            std::nullopt};
    const PageStart start = *pageStarts_[page];
    double running = start.balance;
    const bool read = start.afterRow ? AccountRegister::readPageAfter(account->key, future, pageSize(), *start.afterRow,
                                                                      running, items_, labels_)
                                     : AccountRegister::readPage(account->key, future, pageSize(), pageIndex_, running,
                                                                 items_, labels_);
    // After a failed read the next page gets no start, so going there works its balance out afresh
    // instead of building on a broken walk.
    if (!read)
        pageStarts_.resize(page + 1);
    else if (items_.empty())
        pageStarts_[page + 1] = PageStart{running, std::nullopt};
    else
        pageStarts_[page + 1] = PageStart{running, items_.back().key};
}

void TransactionViewController2::updateView() {
    const double balance = firstPageBalance();
    if (balance != pagedFirstPageBalance) {
        pagedFirstPageBalance = balance;
        pageIndex_ = 0;
    }
    // Dropped even when the balance is the same, since edits that cancel out can still change the
    // rows and the balances between them.
    pageStarts_.clear();
    showPage();
}

void TransactionViewController2::showPage() {
    setupItems();
    tableView()->reloadData();
    titleView_->prevButton()->setEnabled(pageIndex_ != 0);
    // A full page is taken as a sign of more: an account with exactly 50 rows on a phone can step
    // on to an empty second page, where this button is then disabled.
    titleView_->nextButton()->setEnabled(static_cast<int>(items_.size()) >= pageSize());
}

void TransactionViewController2::leftButtonPressed() {
    if (pageIndex_ <= 0) return;
    --pageIndex_;
    showPage();
}

void TransactionViewController2::rightButtonPressed() {
    if (pageIndex_ >= kLastPageIndex) return;
    ++pageIndex_;
    showPage();
}

void TransactionViewController2::viewDidLoad() {
    ScreenLook::tintNavigationBar(*this);
    pageIndex_ = 0;
    pagedFirstPageBalance = firstPageBalance();
    titleView_ = std::make_shared<TransNavBarView>(ui::Rect{69, 0, 182, 44});
    titleView_->prevButton()->addTarget([this](ui::View&) { leftButtonPressed(); });
    titleView_->nextButton()->addTarget([this](ui::View&) { rightButtonPressed(); });
    titleView_->label()->setText(account ? account->name : "");
    titleView_->label2()->setText(account ? account->accountType : "");
    navigationItem().setTitleView(titleView_);
    addForecastButton();
}

void TransactionViewController2::viewWillAppear(bool animated) {
    TableViewController::viewWillAppear(animated);
    updateView();
}

const AccountTrans* TransactionViewController2::itemAt(int displayedRow) const {
    if (displayedRow < 0 || displayedRow >= static_cast<int>(items_.size())) return nullptr;
    return &items_[static_cast<std::size_t>(displayedRow)];
}

AccountRegister::Labels TransactionViewController2::labelsAt(int displayedRow, const AccountTrans& row) {
    const auto at = static_cast<std::size_t>(displayedRow);
    if (AccountRegister::ledgerChanges() == pageStartsChanges_ && at < labels_.size()) return labels_[at];
    return AccountRegister::labelsFor(row);
}

void TransactionViewController2::colourByDate(TransCell& cell, const AccountTrans& row) {
    const auto day = LedgerDate::fromText(row.transDate);
    // With greyAfter_ at 10 May a row of 11 May is grey and one of 10 May is not; a date that
    // cannot be read is not greyed.
    const bool grey = greyAfter_ && day && *day > *greyAfter_;
    const ui::Color secondary = grey ? ui::Color::lightGray() : UIColor_myadditions::appTextColor2();
    cell.label1()->setTextColor(grey ? ui::Color::lightGray() : ui::Color::black());
    if (grey) cell.label2()->setTextColor(ui::Color::lightGray());
    cell.label3()->setTextColor(secondary);
    cell.label4()->setTextColor(secondary);
}
