/*
 * Reads one monthly cycle's income into sections and serves the table's rows, captions and totals
 * from them. setUpItems rebuilds items_ and cycleTotal_ together from one sorted query; the
 * section methods only read that result. The sort order sits in a static state shared by the
 * instances, where 1 means by day. Tapping a row hands a copy of its income to a form, which
 * reports back through viewController.
 */
#include "Classes/screens/entry/OneTimeIncomeViewController.h"

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/entry/IncomeCell.h"
#include "Classes/screens/entry/IncomeFormRequest.h"
#include "Classes/screens/entry/IncomeRows.h"
#include "Classes/screens/entry/ListCycle.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/Utf8.h"
#include "Platform/ui/NavigationController.h"

namespace {

// Notes longer than this show their first part.
constexpr std::size_t kShownNotes = 25;

}  // namespace

MonthlyListController::ListState& OneTimeIncomeViewController::listState() {
    static ListState state;
    return state;
}

std::string OneTimeIncomeViewController::cycleQuery(const HomeViewCache::MonthlyCycle& cycle, bool byDate) {
    // Both ends of the cycle are included. The first sort column must be the one setUpItems groups
    // by, because it only compares neighbouring rows; with another order one day or one name would
    // be split over several sections.
    return fnd::sql("SELECT %@ from Income WHERE date>=%@  and date <= %@ order by %@;",
                    fnd::SqlFragment(IncomeRows::kColumns), cycle.firstDaySql(), cycle.lastDaySql(),
                    fnd::SqlFragment(byDate ? "date desc, deviceIdKey" : "name, date"));
}

void OneTimeIncomeViewController::setUpItems(int month) {
    // The loop below only appends and adds, so both must start empty or a reload would count the
    // old cycle again.
    items_.clear();
    cycleTotal_ = 0;
    const bool byDate = state().sortOrder == 1;
    const std::string query = cycleQuery(ListCycle::cycle(month, BVAppSettings::getMonthlyCycleStart()), byDate);
    fnd::SqlStatement rows(Utilities::theDateBase(), query);
    const std::string home = BVAppSettings::getNativeCurrency();
    while (rows.step()) {
        Income income = IncomeRows::read(rows, home);
        cycleTotal_ += income.amount;
        // A row joins the last section when it has the same day or name, otherwise it opens a new
        // one. By name, the rows Gift, Gift, Salary give two sections, of 2 and 1 entries. The
        // empty test must come first, since back() needs a section to exist.
        const bool sameSection = !items_.empty() && (byDate ? items_.back().front().date == income.date
                                                            : items_.back().front().name == income.name);
        if (sameSection)
            items_.back().push_back(std::move(income));
        else
            items_.push_back({std::move(income)});
    }
    if (rows.failed() || !rows.ok()) fnd::logf("Error in select statement %@ [%@].\n", query, rows.errorText());
    state().expanded.openFirstSectionOnce();
}

std::string OneTimeIncomeViewController::screenTitle() const { return L("Income"); }
std::string OneTimeIncomeViewController::emptyCaption() const { return L("No income"); }

int OneTimeIncomeViewController::entriesIn(int section) const {
    // A section past the end has no entries. A negative one is not caught here, so incomeAt rules
    // it out before it asks.
    return section < sectionCount() ? static_cast<int>(items_[static_cast<std::size_t>(section)].size()) : 0;
}

std::string OneTimeIncomeViewController::sectionCaption(int section) const {
    // front() relies on setUpItems creating a section only together with its first income, so no
    // section is empty. That first entry can speak for the section because its entries share the
    // day or the name.
    const Income& first = items_[static_cast<std::size_t>(section)].front();
    return sortOrder() == 1 ? Utilities::getLocaleMediumDateFromDate(first.date) : first.name;
}

double OneTimeIncomeViewController::sectionTotal(int section) const {
    double sum = 0;
    for (const auto& income : items_[static_cast<std::size_t>(section)]) sum += income.amount;
    return sum;
}

// The pointer leads into items_ and holds only until the next setUpItems; null means the path
// matches no entry.
const Income* OneTimeIncomeViewController::incomeAt(ui::IndexPath ip) const {
    if (ip.section < 0 || ip.row < 0 || ip.row >= entriesIn(ip.section)) return nullptr;
    return &items_[static_cast<std::size_t>(ip.section)][static_cast<std::size_t>(ip.row)];
}

ui::TableViewCellPtr OneTimeIncomeViewController::tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) {
    auto cell = std::dynamic_pointer_cast<IncomeCell>(t.dequeueReusableCell("OneTimeIncomeCell"));
    if (!cell) cell = std::make_shared<IncomeCell>("OneTimeIncomeCell");
    cell->setAccessoryType(ui::AccessoryType::DisclosureIndicator);
    if (const Income* income = incomeAt(ip)) {
        cell->setTexts(income->name, BVAppSettings::getPrintStringForAmount(income->amount),
                       fnd::format("%@ %@", Utilities::getLocaleDateFromDate(income->date),
                                   fnd::firstCharacters(income->notes, kShownNotes)));
    }
    return cell;
}

void OneTimeIncomeViewController::openForm(std::optional<Income> income) {
    if (!navigationController()) return;
    // When the request yields no form, nothing is pushed and the list stays on screen.
    if (auto form =
            IncomeFormRequest{.income = std::move(income), .delegate = this, .incomeMonth = displayMonth}.open())
        navigationController()->pushViewController(form, true);
}

void OneTimeIncomeViewController::tableViewAccessoryButtonTapped(ui::TableView&, ui::IndexPath ip) {
    // Dereferencing copies the income into the optional, so the form does not depend on items_,
    // which a reload clears.
    if (const Income* income = incomeAt(ip)) openForm(*income);
}

void OneTimeIncomeViewController::addButtonPressed() { openForm(std::nullopt); }

void OneTimeIncomeViewController::chartButtonPressed() { pushChartOfShownCycle("IncomeChartsViewController"); }

void OneTimeIncomeViewController::searchButtonPressed() {
    pushClearingTitle(ScreenCatalogue::open("RecurringIncomeViewController"));
}

void OneTimeIncomeViewController::viewController(ui::ViewController&, bool needsReload, const fnd::Value&) {
    // The update is asked for before the pop, while the form is still on top of the list.
    if (needsReload) updateView();
    if (navigationController()) navigationController()->popViewController(true);
}
