/*
 * Loads one monthly cycle of detail expenses, cuts them into sections and opens the expense form
 * from them. setUpItems fills items_ from cycleQuery, and the captions, section totals and cells
 * are then all read from items_, while the cycle total comes from HomeViewCache. Sort order and
 * open sections sit in one static state shared by every instance, so they outlive a single screen.
 * A form opened here reports to childControllerDone, which pops it.
 */
#include "Classes/screens/entry/ExpenseViewController.h"

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/HomeViewCache.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/entry/ExpenseFormRequest.h"
#include "Classes/screens/entry/ExpenseRows.h"
#include "Classes/screens/entry/ExpenseViewCell.h"
#include "Classes/screens/entry/ListCycle.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/Sql.h"
#include "Platform/ui/NavigationController.h"

// The static is created on the first call and lives until the program ends; state() hands this
// same object to the base class.
MonthlyListController::ListState& ExpenseViewController::listState() {
    static ListState state;
    return state;
}

// Both end days are included. The sort has to match the grouping in setUpItems, which expects the
// rows of one section to arrive next to each other.
std::string ExpenseViewController::cycleQuery(const HomeViewCache::MonthlyCycle& cycle, bool byDate) {
    return fnd::sql(
        "select %@ from Expense, SubCategory s, Category C WHERE isDetailEntry = 'Y' and date>=%@  and date <= %@ and "
        "Expense.catKey = C.key and subCatKey = S.key order by %@;",
        fnd::SqlFragment(ExpenseRows::kColumnsWithReceipt), cycle.firstDaySql(), cycle.lastDaySql(),
        fnd::SqlFragment(byDate ? "date desc" : "C.seqNum, date"));
}

void ExpenseViewController::setUpItems(int month) {
    freeOldItems();
    const bool byDate = state().sortOrder == 1;
    const auto cycle = ListCycle::cycle(month, BVAppSettings::getMonthlyCycleStart());
    const std::string query = cycleQuery(cycle, byDate);
    fnd::SqlStatement rows(Utilities::theDateBase(), query);
    const std::string home = BVAppSettings::getNativeCurrency();
    while (rows.step()) {
        Expense e = ExpenseRows::read(rows, home);
        // Only the newest section is compared, through its first row. Rows of categories 3, 3, 5
        // therefore make two sections, of two rows and one.
        const bool sameSection = !items_.empty() && (byDate ? items_.back().front().date == e.date
                                                            : items_.back().front().catKey == e.catKey);
        if (sameSection)
            items_.back().push_back(std::move(e));
        else
            items_.push_back({std::move(e)});
    }
    // A failed read is only logged; rows fetched before the failure stay in the list.
    if (rows.failed() || !rows.ok()) fnd::logf("Error in select statement %@ [%@].\n", query, rows.errorText());
    state().expanded.openFirstSectionOnce();
    // Not summed from items_: the joins drop rows without a category or subcategory, so this
    // figure can differ from the section totals added together.
    cycleTotal_ = HomeViewCache::expensesOfCycle(cycle);
}

std::string ExpenseViewController::screenTitle() const { return L("Expense"); }
std::string ExpenseViewController::emptyCaption() const { return L("No expenses"); }

// A section past the end counts as empty, which also covers a list with no rows. Negative sections
// are turned away by expenseAt before it calls this.
int ExpenseViewController::entriesIn(int section) const {
    return section < sectionCount() ? static_cast<int>(items_[static_cast<std::size_t>(section)].size()) : 0;
}

std::string ExpenseViewController::sectionCaption(int section) const {
    // front() needs an existing section; it is never empty, since setUpItems creates each section
    // with its first row.
    const Expense& first = items_[static_cast<std::size_t>(section)].front();
    return sortOrder() == 1 ? Utilities::getLocaleMediumDateFromDate(first.date) : first.catName;
}

double ExpenseViewController::sectionTotal(int section) const {
    double sum = 0;
    for (const auto& e : items_[static_cast<std::size_t>(section)]) sum += e.amount;
    return sum;
}

// The pointer refers into items_ and is good only until setUpItems refills it; a path outside the
// list gives nullptr.
const Expense* ExpenseViewController::expenseAt(ui::IndexPath ip) const {
    if (ip.section < 0 || ip.row < 0 || ip.row >= entriesIn(ip.section)) return nullptr;
    return &items_[static_cast<std::size_t>(ip.section)][static_cast<std::size_t>(ip.row)];
}

ui::TableViewCellPtr ExpenseViewController::tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) {
    auto cell = std::dynamic_pointer_cast<ExpenseViewCell>(t.dequeueReusableCell("ExpenseCell"));
    if (!cell) cell = std::make_shared<ExpenseViewCell>("ExpenseCell");
    cell->setAccessoryType(ui::AccessoryType::DisclosureIndicator);
    cell->setSeparatorInset({0, 48, 0, 15});
    // The section serves as position, so all rows of a section share one tint: section 6 takes
    // palette entry 1.
    if (const Expense* e = expenseAt(ip)) cell->setExpense(*e, ip.section);
    return cell;
}

// Plain row taps arrive here too, through tableViewDidSelectRow. Nothing is pushed when the path
// has no expense or the form cannot be opened.
void ExpenseViewController::tableViewAccessoryButtonTapped(ui::TableView&, ui::IndexPath ip) {
    const Expense* e = expenseAt(ip);
    if (!e || !navigationController()) return;
    if (auto form = ExpenseFormRequest{.expense = *e, .delegate = this, .displayMonth = displayMonth}.open())
        navigationController()->pushViewController(form, true);
}

void ExpenseViewController::addButtonPressed() {
    if (!navigationController()) return;
    if (auto form = ExpenseFormRequest{.expense = std::nullopt, .delegate = this, .displayMonth = displayMonth}.open())
        navigationController()->pushViewController(form, true);
}

void ExpenseViewController::chartButtonPressed() { pushChartOfShownCycle("ChartsViewController"); }

void ExpenseViewController::searchButtonPressed() {
    pushClearingTitle(ScreenCatalogue::open("RecurringExpenseListViewController"));
}

void ExpenseViewController::didReceiveMemoryWarning() { fnd::logf("ExpenseViewController: didReceiveMemoryWarning"); }

// The form is popped whatever it answered, and the rows are not read again here.
void ExpenseViewController::childControllerDone(ui::ViewController&, bool, const fnd::Value&, const fnd::Value&,
                                                const fnd::Value&) {
    if (navigationController()) navigationController()->popViewController(true);
}
