/*
 * Lists the detail expenses recorded for one payee, newest first, a page at a time. The opener
 * sets payee before the view loads, since the title and the query use it. Each appearance and each
 * page step runs updateView(), which reads the page at pageIndex_ into items_, reloads the table
 * and then sets the two arrow buttons. The edit button leads to the payee form, and after
 * returning from it the screen closes itself if the payee is gone.
 */
#include "Classes/entry/PaymentsViewController.h"

#include "Classes/core/BVAppSettings.h"
#include "Classes/core/Utilities.h"
#include "Classes/entry/ExpenseViewCell.h"
#include "Classes/entry/PayeeAddViewController.h"
#include "Classes/entry/ScreenLook.h"
#include "Classes/home/ScreenCatalogue.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/NavigationController.h"

// Used for the query's limit, its offset and the test for a further page, which must agree.
int PaymentsViewController::pageSize() { return ui::Device::isTablet() ? 15 : 10; }

void PaymentsViewController::viewDidLoad() {
    ScreenLook::tintNavigationBar(*this);
    pageIndex_ = 0;
    titleView_ = std::make_shared<TransNavBarView>(ui::Rect{69, 0, 182, 44});
    titleView_->label()->setText(payee.name);
    titleView_->label2()->setText(L("Payments"));
    titleView_->prevButton()->addTarget([this](ui::Control&) { leftButtonPressed(); });
    titleView_->nextButton()->addTarget([this](ui::Control&) { rightButtonPressed(); });
    navigationItem().setTitleView(titleView_);
    navigationItem().setRightBarButtonItem(ui::BarButtonItem::withTitle(
        L("Edit"), ui::BarButtonItemStyle::Bordered, [this](ui::BarButtonItem&) { editButtonPressed(); }));
    // The tablet gets its own button for leaving the screen, which pops it from the navigation
    // stack.
    if (ui::Device::isTablet())
        navigationItem().setLeftBarButtonItem(
            ui::BarButtonItem::withSystemItem(ui::SystemItem::Cancel, [this](ui::BarButtonItem&) {
                if (navigationController()) navigationController()->popViewController(true);
            }));
}

void PaymentsViewController::viewWillAppear(bool animated) {
    TableViewController::viewWillAppear(animated);
    BVAppSettings::setScreenMajor(4);
    // Read again on each appearance, at the same page, so changes made on a pushed form become
    // visible.
    updateView();
}

void PaymentsViewController::viewDidAppear(bool) {
    // The payee may have been deleted on the edit form. An empty answer means its row no longer
    // exists, and the screen is popped without animation. This waits until the screen has
    // appeared, so the pop does not run into the transition that brought it back.
    const std::string key = Utilities::getSingleValueFromSql(
        fnd::sql("SELECT key FROM Payee WHERE key = %d;", payee.key), "couldn't check for payee");
    if (key.empty() && navigationController()) navigationController()->popViewController(false);
}

bool PaymentsViewController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    return ScreenLook::allowsOrientation(o);
}

void PaymentsViewController::setupItems() {
    items_.clear();
    // The columns are read by position below, so a change to this list must be matched there. Both
    // joins are inner ones: an expense whose category or subcategory row is missing is not listed.
    // With pages of 10, pageIndex_ 2 gives LIMIT 10 OFFSET 20, the 21st to 30th expense.
    const std::string query = fnd::sql(
        "select Expense.key, date, Expense.catKey, subCatKey, C.name, S.name, Expense.amount, periods, notes, "
        "isDetailEntry, masterKey, S.icon, Expense.payFrom, Expense.payeeKey, Expense.billKey, Expense.currency, "
        "Expense.currencyAmount from Expense, SubCategory s, Category C WHERE isDetailEntry = 'Y' and "
        "Expense.payeeKey = %d and Expense.catKey = C.key and subCatKey = S.key ORDER BY date DESC LIMIT %d OFFSET "
        "%d;",
        payee.key, pageSize(), pageIndex_ * pageSize());
    fnd::SqlStatement rows(Utilities::theDateBase(), query);
    const std::string home = BVAppSettings::getNativeCurrency();
    while (rows.step()) {
        Expense e;
        e.key = rows.columnInt(0);
        e.date = rows.columnText(1);
        e.catKey = rows.columnInt(2);
        e.subCatKey = rows.columnInt(3);
        e.catName = rows.columnText(4);
        e.subCatName = rows.columnText(5);
        e.amount = rows.columnDouble(6);
        e.periods = rows.columnInt(7);
        e.notes = rows.columnText(8);
        e.isDetailEntry = rows.columnText(9).starts_with("Y");
        e.masterKey = rows.columnInt(10);
        e.icon = rows.columnText(11);
        e.payFrom = rows.columnInt(12);
        e.payeeKey = rows.columnInt(13);
        e.billKey = rows.columnInt(14);
        // A row without a currency counts as being in the home currency. If the currency amount is
        // missing, the plain amount stands in, taken as text because the field holds text.
        e.currency = rows.isNull(15) ? home : rows.columnText(15);
        e.currencyAmount = rows.isNull(16) ? rows.columnText(6) : rows.columnText(16);
        items_.push_back(std::move(e));
    }
    // A failure is only logged; the rows read before it stay in items_ and are shown.
    if (rows.failed() || !rows.ok()) fnd::logf("Error in select statement %@ [%@].\n", query, rows.errorText());
    tableView()->reloadData();
}

void PaymentsViewController::updateView() {
    // Must run before the buttons are set, because the next button depends on how many rows
    // arrived.
    setupItems();
    titleView_->prevButton()->setEnabled(pageIndex_ != 0);
    // A full page is taken as the sign that more may follow, so no separate count is queried. With
    // pages of 10, 7 rows disable the button.
    titleView_->nextButton()->setEnabled(static_cast<int>(items_.size()) >= pageSize());
}

void PaymentsViewController::leftButtonPressed() {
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
    // Handed over before the push, so that the form has its payee by the time its view loads.
    form->payee = payee;
    navigationController()->pushViewController(form, true);
}

ui::TableViewCellPtr PaymentsViewController::tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) {
    // The cast gives null both when there is no cell to reuse and when the cell is of another
    // class; either way a new one is made.
    auto cell = std::dynamic_pointer_cast<ExpenseViewCell>(t.dequeueReusableCell("ExpenseCell"));
    if (!cell) cell = std::make_shared<ExpenseViewCell>("ExpenseCell");
    cell->setAccessoryType(ui::AccessoryType::DisclosureIndicator);
    // The cast to an unsigned type turns a negative row into a huge number, so this one test
    // covers both ends of the range.
    if (static_cast<std::size_t>(ip.row) < items_.size())
        cell->setExpense(items_[static_cast<std::size_t>(ip.row)], ip.row);
    return cell;
}

double PaymentsViewController::tableViewHeightForRow(ui::TableView&, ui::IndexPath) {
    return ui::Device::isTablet() ? 45 : 42;
}

void PaymentsViewController::tableViewDidSelectRow(ui::TableView&, ui::IndexPath ip) {
    if (static_cast<std::size_t>(ip.row) >= items_.size() || !navigationController()) return;
    // The expense form is a later screen; until then its catalogue entry stands in.
    auto form = ScreenCatalogue::open("ExpenseAddViewController");
    if (form) navigationController()->pushViewController(form, true);
}
