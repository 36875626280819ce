/*
 * Reads one page of a payee's expenses from the database into items_ and serves the table's rows
 * from there. pageIndex_ drives the paging: the two title buttons change it and call updateView,
 * which queries afresh, reloads the table and then enables the buttons by the page it got.
 * viewWillAppear takes the same path, so the list is read again on return from a pushed form.
 * viewDidLoad must run first, because it builds the title view whose buttons updateView sets.
 */
#include "Classes/screens/entry/PaymentsViewController.h"

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/entry/ExpenseAddViewController.h"
#include "Classes/screens/entry/ExpenseRows.h"
#include "Classes/screens/entry/ExpenseViewCell.h"
#include "Classes/screens/entry/PayeeAddViewController.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/NavigationController.h"

int PaymentsViewController::pageSize() { return ui::Device::isTablet() ? 15 : 10; }

void PaymentsViewController::viewDidLoad() {
    ScreenLook::tintNavigationBar(*this);
    pageIndex_ = 0;
    titleView_ = std::make_shared<TransNavBarView>(ui::Rect{69, 0, 182, 44});
    titleView_->label()->setText(payee.name);
    titleView_->label2()->setText(L("Payments"));
    // Rows are sorted newest first, so the previous button lowers the page index towards newer
    // payments and the next button raises it towards older ones.
    titleView_->prevButton()->addTarget([this](ui::Control&) { leftButtonPressed(); });
    titleView_->nextButton()->addTarget([this](ui::Control&) { rightButtonPressed(); });
    navigationItem().setTitleView(titleView_);
    navigationItem().setRightBarButtonItem(ui::BarButtonItem::withTitle(
        L("Edit"), ui::BarButtonItemStyle::Bordered, [this](ui::BarButtonItem&) { editButtonPressed(); }));
    if (ui::Device::isTablet())
        navigationItem().setLeftBarButtonItem(
            ui::BarButtonItem::withSystemItem(ui::SystemItem::Cancel, [this](ui::BarButtonItem&) {
                if (navigationController()) navigationController()->popViewController(true);
            }));
}

void PaymentsViewController::viewWillAppear(bool animated) {
    TableViewController::viewWillAppear(animated);
    BVAppSettings::setScreenMajor(4);
    updateView();
}

void PaymentsViewController::viewDidAppear(bool) {
    // The payee member keeps its key even after the row is deleted elsewhere, so the table itself
    // is asked. An empty answer means there is no such payee, and the screen pops without
    // animation.
    const std::string key = Utilities::getSingleValueFromSql(
        fnd::sql("SELECT key FROM Payee WHERE key = %d;", payee.key), "couldn't check for payee");
    if (key.empty() && navigationController()) navigationController()->popViewController(false);
}

bool PaymentsViewController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    return ScreenLook::allowsOrientation(o);
}

void PaymentsViewController::setupItems() {
    items_.clear();
    // The joins drop an expense whose category or subcategory row does not exist. With 10 rows a
    // page, pageIndex_ 2 gives LIMIT 10 OFFSET 20, which is the 21st to the 30th newest payment.
    const std::string query = fnd::sql(
        "select %@ from Expense, SubCategory s, Category C WHERE isDetailEntry = 'Y' and Expense.payeeKey = %d and "
        "Expense.catKey = C.key and subCatKey = S.key ORDER BY date DESC LIMIT %d OFFSET %d;",
        fnd::SqlFragment(ExpenseRows::kColumnsWithReceipt), payee.key, pageSize(), pageIndex_ * pageSize());
    fnd::SqlStatement rows(Utilities::theDateBase(), query);
    const std::string home = BVAppSettings::getNativeCurrency();
    while (rows.step()) items_.push_back(ExpenseRows::read(rows, home));
    // A failed query is only logged; the rows read before the failure stay in items_ and are
    // shown.
    if (rows.failed() || !rows.ok()) fnd::logf("Error in select statement %@ [%@].\n", query, rows.errorText());
    tableView()->reloadData();
}

void PaymentsViewController::updateView() {
    setupItems();
    titleView_->prevButton()->setEnabled(pageIndex_ != 0);
    // A page that is not full must be the last one: on a phone 7 rows turn the button off, while
    // 10 leave it on.
    titleView_->nextButton()->setEnabled(static_cast<int>(items_.size()) >= pageSize());
}

void PaymentsViewController::leftButtonPressed() {
    // Keeps the index at 0 or above, so the query's offset cannot become negative.
    if (pageIndex_ > 0) --pageIndex_;
    updateView();
}

void PaymentsViewController::rightButtonPressed() {
    ++pageIndex_;
    updateView();
}

void PaymentsViewController::editButtonPressed() {
    auto form = ScreenCatalogue::open<PayeeAddViewController>("PayeeAddViewController");
    if (!form || !navigationController()) return;
    form->payee = payee;
    navigationController()->pushViewController(form, true);
}

ui::TableViewCellPtr PaymentsViewController::tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) {
    auto cell = std::dynamic_pointer_cast<ExpenseViewCell>(t.dequeueReusableCell("ExpenseCell"));
    if (!cell) cell = std::make_shared<ExpenseViewCell>("ExpenseCell");
    cell->setAccessoryType(ui::AccessoryType::DisclosureIndicator);
    // The cast turns a negative row into a huge number, so this one test refuses rows on both
    // sides of the list.
    if (static_cast<std::size_t>(ip.row) < items_.size())
        cell->setExpense(items_[static_cast<std::size_t>(ip.row)], ip.row);
    return cell;
}

double PaymentsViewController::tableViewHeightForRow(ui::TableView&, ui::IndexPath) {
    return ui::Device::isTablet() ? 45 : 42;
}

void PaymentsViewController::tableViewDidSelectRow(ui::TableView&, ui::IndexPath ip) {
    if (static_cast<std::size_t>(ip.row) >= items_.size() || !navigationController()) return;
    auto form = ScreenCatalogue::open<ExpenseAddViewController>("ExpenseAddViewController");
    if (!form) return;
    // The form gets its own Expense object, so edits there do not touch items_; they show up here
    // once the page is read again.
    form->expense = std::make_shared<Expense>(items_[static_cast<std::size_t>(ip.row)]);
    navigationController()->pushViewController(form, true);
}
