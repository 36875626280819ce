/*
 * Lists the accounts whose deleteOK is 'Y' in one table section per account type, with their
 * balances, a total per section and a grand total. setupItems reads the rows into items_ and adds
 * up the grand total; updateView calls it, writes the title and the table header, and reloads the
 * table, whose callbacks then read items_ back. The grand total and the open sections sit in one
 * process-wide state, so they outlast any single screen. viewDidLoad has to run before updateView,
 * because it creates the title view and the table. The toolbar handlers push other screens or, for
 * two of them on a tablet, show a popover.
 */
#include "Classes/screens/accounts/AccountViewController2.h"

#include <algorithm>

#include "Classes/ledger/core/AccountBalanceCache.h"
#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/HomeTotal.h"
#include "Classes/ledger/core/RecordRows.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/accounts/AccountCell.h"
#include "Classes/screens/accounts/AccountInfoViewController.h"
#include "Classes/screens/entry/SectionHeader.h"
#include "Classes/screens/entry/TotalNote.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Classes/screens/look/ImageCache.h"
#include "Classes/screens/look/PaletteColors.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Classes/screens/look/UIColor_myadditions.h"
#include "Classes/screens/look/iOS7Theme.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"
#include "Platform/ui/BarButtonItem.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/Window.h"

namespace {

// The column order is tied to the indexes 0 to 8 that setupItems reads. Sorting by accountType
// first is what lets setupItems group the rows in one pass; seqNum then gives the order within a
// type, as tableViewMoveRow writes it.
constexpr const char* kAccountListQuery =
    "SELECT key, name, accountType, balance, deleteOK, balanceDate, includeAccount, currency, icon FROM Account "
    "WHERE deleteOK = 'Y' ORDER BY accountType, seqNum;";

// Kept outside the screen object so that the static total() can answer without an instance. The
// numbers in expanded are section positions in items_, not account keys.
struct ProcessState {
    HomeTotal total;
    std::vector<int> expanded;
    bool builtOnce = false;
};

ProcessState& process() {
    static ProcessState s;
    return s;
}

// Wraps a 30 by 30 button in a bar item. Without an image the button is still made, with its label
// and action, so the toolbar keeps the same items either way.
std::shared_ptr<ui::BarButtonItem> toolbarIcon(const std::optional<ui::Image>& image, const char* label,
                                               std::function<void()> action) {
    auto button = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect{0, 0, 30, 30});
    if (image) button->setBackgroundImage(*image);
    button->setAccessibilityLabel(label);
    button->addTarget([action = std::move(action)](ui::View&) { action(); });
    return ui::BarButtonItem::withCustomView(button);
}

}  // namespace

// Gives the sum as of the last setupItems; it loads nothing itself.
double AccountViewController2::total() { return process().total.value(); }
// Clears builtOnce as well, so the next setupItems opens the first section again.
void AccountViewController2::resetForTesting() { process() = ProcessState{}; }

void AccountViewController2::setupItems() {
    items_.clear();
    // Accounts are added to the total one by one below, so without this reset each reload would
    // count them again on top of the old sum.
    process().total = HomeTotal{};
    fnd::SqlStatement rows(Utilities::theDateBase(), kAccountListQuery);
    while (rows.step()) {
        auto account = std::make_shared<BVAccount>();
        account->key = rows.columnInt(0);
        account->name = rows.columnText(1);
        account->accountType = rows.columnText(2);
        account->balance = fnd::numberFromText(rows.columnText(3));
        // Only the first character is tested, so an empty column reads as false.
        account->deleteOK = rows.columnText(4).starts_with('Y');
        account->balanceDate = rows.columnText(5);
        account->includeAccount = rows.columnText(6).starts_with('Y');
        account->currency = RecordRows::accountCurrencyOf(rows.columnText(7));
        account->icon = rows.columnText(8);
        // An account that is not included is still listed and still counts in its section's total;
        // it is left out of the grand total only. The amount comes from the balance cache, not
        // from the balance column read above.
        if (account->includeAccount)
            process().total.add(AccountBalanceCache::getCurrentBalance(account->key), account->currency);
        // Comparing with the last group is enough because the rows arrive sorted by type: Bank,
        // Bank, Cash gives a group of two and a group of one. A group is created together with its
        // first account, so front() has an element to return.
        if (!items_.empty() && items_.back().front()->accountType == account->accountType)
            items_.back().push_back(std::move(account));
        else
            items_.push_back({std::move(account)});
    }
    // A failed query is logged and goes no further; the rows read before the failure stay in
    // items_ and in the total.
    if (rows.failed() || !rows.ok())
        fnd::logf("Error in Account select statement %@ [%@].\n", kAccountListQuery, rows.errorText());
    // The first load opens section 0. Later loads skip this, otherwise a first section the user
    // had closed would open again at every refresh.
    if (!process().builtOnce) {
        process().builtOnce = true;
        process().expanded.push_back(0);
    }
}

// The load comes first because the title, the note and the cells all read the total it computes.
// Also runs when the screen appears, when the transfer popover is dismissed and when totalNote_
// calls back.
void AccountViewController2::updateView() {
    setupItems();
    titleView_->label2()->setText(BVAppSettings::getPrintStringForAmount(process().total.value()));
    myTableView_->setTableHeaderView(totalNote_.make(myTableView_->bounds().width, process().total));
    myTableView_->reloadData();
}

// Builds the views only; the first load of data happens in viewWillAppear.
void AccountViewController2::viewDidLoad() {
    ScreenLook::tintNavigationBar(*this);
    titleView_ = std::make_shared<AccountNavBarView>(ui::Rect{69, 0, 182, 44});
    titleView_->label()->setText(L("Accounts"));
    navigationItem().setTitleView(titleView_);
    navigationItem().setRightBarButtonItem(
        ui::BarButtonItem::withSystemItem(ui::SystemItem::Add, [this](ui::BarButtonItem&) { addAccount(); }));

    const ui::Rect base = view()->bounds();
    // The first frame is provisional: listFramesIn needs the toolbar's height to divide the view,
    // and its answer then replaces the frame.
    toolbar_ = std::make_shared<ui::Toolbar>(ui::Rect{base.x, 0, base.width, 44});
    const auto frames = ScreenLook::listFramesIn(base, toolbar_->frame().height);
    toolbar_->setFrame(frames.toolbar);
    myTableView_ = std::make_shared<ui::TableView>(frames.table);
    myTableView_->setDataSource(this);
    myTableView_->setDelegate(this);
    // Both follow the view's size when a frame resizes it (a turn of the tablet's detail pane).
    myTableView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    toolbar_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin);
    view()->addSubview(myTableView_);
    view()->addSubview(toolbar_);

    transferBarButton_ = toolbarIcon(iOS7Theme::getTransferIcon(), "Transfer", [this] { transferButtonPressed(); });
    // The recurring and download items stay local because no method refers to them later, while
    // the transfer and settings items anchor popovers and the edit item changes its title.
    auto recurring =
        toolbarIcon(iOS7Theme::getRecurTransferIcon(), "Recurring Transfers", [this] { recurTransferButtonPressed(); });
    importBarButton_ = toolbarIcon(iOS7Theme::getFileImportIcon(), "Import", [this] { importButtonPressed(); });
    auto download = toolbarIcon(iOS7Theme::getNetworkImportIcon(), "Download", [this] { dcButtonPressed(); });
    settingsBarButton_ = toolbarIcon(iOS7Theme::getGearIcon(), "Account Options", [this] { settingsButtonPressed(); });
    editBarButton_ = ui::BarButtonItem::withTitle(L("Edit"), ui::BarButtonItemStyle::Plain,
                                                  [this](ui::BarButtonItem&) { orderButtonPressed(); });
    toolbar_->setItems({transferBarButton_, recurring, importBarButton_, download, settingsBarButton_,
                        ui::BarButtonItem::flexibleSpace(), editBarButton_});
}

// Reloading at each appearance lets changes made on a pushed screen show when the user comes back.
void AccountViewController2::viewWillAppear(bool) {
    BVAppSettings::setScreenMajor(4);
    updateView();
    adjustDisplay();
}

bool AccountViewController2::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    return ScreenLook::allowsOrientation(o);
}

// Does nothing on a phone or before viewDidLoad has made the table. The reload follows the new
// placement because section headers are built to the table's width at the time they are asked for.
void AccountViewController2::adjustDisplay() {
    if (!ui::Device::isTablet() || !myTableView_) return;
    ScreenLook::placeTableAboveToolbar(*this, *myTableView_, *toolbar_);
    myTableView_->reloadData();
}

// Only the transfer popover sets this delegate, so dismissing the account options does not come
// through here.
void AccountViewController2::popoverControllerDidDismissPopover(ui::PopoverController&) { updateView(); }

bool AccountViewController2::isExpanded(int section) const {
    const auto& e = process().expanded;
    return std::find(e.begin(), e.end(), section) != e.end();
}

// Adds every account of the section, including those kept out of the grand total. A section out of
// range, such as the placeholder shown for an empty list, gives an empty sum.
HomeTotal AccountViewController2::sectionTotal(int section) const {
    HomeTotal sum;
    if (section < 0 || section >= static_cast<int>(items_.size())) return sum;
    for (const auto& account : items_[static_cast<std::size_t>(section)])
        sum.add(AccountBalanceCache::getCurrentBalance(account->key), account->currency);
    return sum;
}

// Reports at least one section, so that an empty list still has a header to say "No accounts".
int AccountViewController2::numberOfSectionsInTableView(ui::TableView&) {
    return std::max<int>(1, static_cast<int>(items_.size()));
}

// A closed section reports no rows, which is how it collapses while its header stays. The size
// test comes first because section 0 can be marked open while items_ is empty.
int AccountViewController2::tableViewNumberOfRowsInSection(ui::TableView&, int section) {
    if (section >= static_cast<int>(items_.size()) || !isExpanded(section)) return 0;
    return static_cast<int>(items_[static_cast<std::size_t>(section)].size());
}

double AccountViewController2::tableViewHeightForRow(ui::TableView&, ui::IndexPath) {
    return ui::Device::isTablet() ? 45 : 40;
}

double AccountViewController2::tableViewHeightForHeaderInSection(ui::TableView&, int section) {
    if (ui::Device::isTablet()) return 45;
    return isExpanded(section) ? 32 : 40;
}

// Builds a new header at each call. The test for an empty items_ keeps front() from being reached
// for the placeholder section.
std::shared_ptr<ui::View> AccountViewController2::tableViewViewForHeaderInSection(ui::TableView& t, int section) {
    // A section's total names beside it the balances it leaves out for want of a rate.
    const HomeTotal sum = sectionTotal(section);
    auto header = SectionHeader::make(
        t.bounds().width, tableViewHeightForHeaderInSection(t, section), section, isExpanded(section),
        items_.empty() ? L("No accounts") : items_[static_cast<std::size_t>(section)].front()->accountType, sum.shown(),
        [this, section] { expandButtonPressed(section); });
    // Zero counts as not negative and stays gray; only a total below zero turns red.
    header.amount->setTextColor(sum.value() >= 0 ? ui::Color::darkGray()
                                                 : UIColor_myadditions::tangoScarletRedMedium());
    return header.view;
}

// Adds the section only when it is missing and removes it otherwise. The reload is needed because
// row counts and, on a phone, header heights depend on isExpanded.
void AccountViewController2::expandButtonPressed(int section) {
    auto& e = process().expanded;
    if (auto it = std::find(e.begin(), e.end(), section); it != e.end())
        e.erase(it);
    else
        e.push_back(section);
    myTableView_->reloadData();
}

// Cells are reused, so a filled cell has its icon, mark and labels set each time, blanks included;
// a skipped one would still show the previous account's content.
ui::TableViewCellPtr AccountViewController2::tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) {
    auto cell = std::dynamic_pointer_cast<AccountCell>(t.dequeueReusableCell("AccountCellSelect"));
    if (!cell) cell = std::make_shared<AccountCell>("AccountCellSelect");
    cell->setAccessoryType(ui::AccessoryType::DisclosureIndicator);
    if (ip.section >= static_cast<int>(items_.size())) return cell;
    const auto& section = items_[static_cast<std::size_t>(ip.section)];
    if (ip.row >= static_cast<int>(section.size())) return cell;
    const BVAccount& account = *section[static_cast<std::size_t>(ip.row)];

    std::optional<ui::Image> icon;
    if (!account.icon.empty()) icon = ImageCache::getTemplateImage(account.icon);
    cell->imageView()->setImage(icon.value_or(ui::Image{}));
    // The colours repeat every five sections: section 7 takes index 2.
    cell->imageView()->setTintColor(paletteColors[static_cast<std::size_t>(ip.section % 5)]);
    cell->label1()->setText(account.name);
    // The balance is blanked while the list is being reordered, which is why orderButtonPressed
    // reloads the table after switching the mode.
    const double balance = AccountBalanceCache::getCurrentBalance(account.key);
    cell->label2()->setText(
        myTableView_->isEditing() ? "" : BVAppSettings::getPrintStringForAccountAmount(balance, account.currency));
    cell->label2()->setTextColor(balance >= 0 ? ui::Color::black() : UIColor_myadditions::tangoScarletRedMedium());
    cell->label3()->setTextColor(ui::Color::lightGray());
    cell->label3()->setText(fnd::format("%@: %@", L("Reconciled"),
                                        BVAppSettings::getPrintStringForAccountAmount(
                                            AccountBalanceCache::getReconciledBalance(account.key), account.currency)));
    // The star marks an account left out of the grand total. The flag is queried again for each
    // row drawn instead of being taken from the loaded account.
    const bool included =
        Utilities::getSingleValueFromSql(fnd::sql("SELECT includeAccount FROM Account WHERE key = %d;", account.key),
                                         "Couldn't get includeAccount flag") == "Y";
    cell->mark()->setText(included ? "" : "*");
    cell->label4()->setTextColor(ui::Color::lightGray());
    // The home amount the total counts for the row.
    const auto inHome = process().total.inHome(balance, account.currency);
    // An account in the home currency gets no second amount, since it would repeat the balance. An
    // empty inHome means that no conversion was available.
    cell->label4()->setText(account.currency == BVAppSettings::getNativeCurrency() ? ""
                            : inHome                                               ? inHome->shown()
                                                                                   : L("No exchange rate"));
    return cell;
}

// The row is deselected before the checks, so the highlight goes away even when no screen opens.
// Taps are ignored while the list is being reordered.
void AccountViewController2::tableViewDidSelectRow(ui::TableView& t, ui::IndexPath ip) {
    t.deselectRow(ip);
    if (t.isEditing() || ip.section >= static_cast<int>(items_.size())) return;
    const auto& section = items_[static_cast<std::size_t>(ip.section)];
    if (ip.row >= static_cast<int>(section.size())) return;
    auto info = ScreenCatalogue::open<AccountInfoViewController>("AccountInfoViewController");
    if (!info) return;
    info->account = section[static_cast<std::size_t>(ip.row)];
    push(info);
}

// Keeps a dragged row inside its own section, since a section stands for an account type. In a
// section of three rows, last is 2: a drop in an earlier section lands on row 0, one in a later
// section on row 2, and a proposed row 3 becomes 2.
ui::IndexPath AccountViewController2::tableViewTargetIndexPathForMove(ui::TableView&, ui::IndexPath from,
                                                                      ui::IndexPath proposed) {
    const int last = static_cast<int>(items_[static_cast<std::size_t>(from.section)].size()) - 1;
    if (proposed.section < from.section) return {from.section, 0};
    if (proposed.section > from.section) return {from.section, last};
    return {from.section, std::min(proposed.row, last)};
}

// The target row counts positions after the removal: moving A from row 0 to row 2 in A B C D first
// leaves B C D, then gives B C A D. The whole section is renumbered from 0, and numbers may repeat
// between types because the query sorts by type first.
void AccountViewController2::tableViewMoveRow(ui::TableView&, ui::IndexPath from, ui::IndexPath to) {
    if (from.section != to.section || from.section >= static_cast<int>(items_.size())) return;
    auto& section = items_[static_cast<std::size_t>(from.section)];
    if (from.row >= static_cast<int>(section.size()) || to.row >= static_cast<int>(section.size())) return;
    auto moved = section[static_cast<std::size_t>(from.row)];
    section.erase(section.begin() + from.row);
    section.insert(section.begin() + to.row, moved);
    for (std::size_t i = 0; i < section.size(); ++i)
        Utilities::runSql(
            fnd::sql("UPDATE Account SET seqNum = %d WHERE key = %d;", static_cast<int>(i), section[i]->key),
            "Couldn't update seqNum");
}

// The mode is switched before the reload because the cells ask the table whether it is editing.
void AccountViewController2::orderButtonPressed() {
    const bool editing = !myTableView_->isEditing();
    myTableView_->setEditing(editing, true);
    myTableView_->reloadData();
    editBarButton_->setTitle(editing ? L("Done") : L("Edit"));
    editBarButton_->setTintColor(editing ? ui::Color::rgb(34, 96, 221) : UIColor_myadditions::toolBarItemColor());
}

// Accepts a null screen, so callers can pass on what ScreenCatalogue::open returns without a check
// of their own.
void AccountViewController2::push(const std::shared_ptr<ui::ViewController>& screen) {
    if (screen && navigationController()) navigationController()->pushViewController(screen, true);
}

// The member keeps the popover alive after this call returns, and a new popover replaces the one
// held before. withDelegate decides whether its dismissal refreshes the list.
void AccountViewController2::showInPopover(const std::shared_ptr<ui::ViewController>& screen,
                                           const ui::BarButtonItem& from, bool withDelegate) {
    if (!screen) return;
    popoverController_ = ui::PopoverController::make(ui::NavigationController::withRoot(screen));
    if (withDelegate) popoverController_->setDelegate(this);
    popoverController_->presentFromBarButtonItem(from, ui::ArrowDown);
}

void AccountViewController2::addAccount() { push(ScreenCatalogue::open("AccountAddViewController")); }

void AccountViewController2::transferButtonPressed() {
    auto transfer = ScreenCatalogue::open("TransferViewController");
    if (transfer && ui::Device::isTablet()) {
        // The phone's form fits the popover; the tablet's own is laid out for a whole pane.
        transfer->setLayoutName("TransferView");
        showInPopover(transfer, *transferBarButton_, true);
    } else
        push(transfer);
}

void AccountViewController2::recurTransferButtonPressed() {
    push(ScreenCatalogue::open("RecurringTransferViewController"));
}

void AccountViewController2::importButtonPressed() { push(ScreenCatalogue::open("AccountImport")); }

void AccountViewController2::dcButtonPressed() { push(ScreenCatalogue::open("DCPasswordVC")); }

void AccountViewController2::settingsButtonPressed() {
    auto options = ScreenCatalogue::open("AccountOptions");
    if (ui::Device::isTablet())
        showInPopover(options, *settingsBarButton_, false);
    else
        push(options);
}
