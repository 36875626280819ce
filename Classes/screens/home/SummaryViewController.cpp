/*
 * Shows four table sections of one row each, for the day, week, month and year, and asks SQLite
 * for the figures whenever a header or row is built. The section number ties everything together:
 * headerText names the period and totals sums the same period, so a change to one must be matched
 * in the other. The screen stores no figures, which is why updateView only has to reload the
 * table. Every period is worked out from the local date inside the SQL, not from a date held here.
 */
#include "Classes/screens/home/SummaryViewController.h"

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/home/HomeFigures.h"
#include "Classes/screens/home/SideMenuControls.h"
#include "Classes/screens/home/SummaryCell.h"
#include "Classes/screens/look/AppPalette.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Sql.h"
#include "Platform/ui/NavigationController.h"

namespace {

// The Monday-to-Sunday week that holds today: its Sunday is today or the next Sunday.
struct Week {
    std::string monday, sunday;
};

// Works from the week's end back to its start. On Wednesday the 15th the Sunday found is the 19th,
// and six days before it is Monday the 13th.
Week currentWeek() {
    Week week;
    // SQLite's 'weekday 0' moves forward to the next Sunday but leaves a Sunday unchanged, so on a
    // Sunday the week that is ending is still the one shown. Searching backwards for a Monday in
    // the same way would need a special case.
    week.sunday =
        Utilities::getSingleValueFromSql("select date('now', 'localtime', 'weekday 0');", "Couldn't get day income");
    week.monday = Utilities::getSingleValueFromSql(fnd::sql("select date(%@, '-6 days');", week.sunday),
                                                   "Couldn't get day income");
    return week;
}

double total(const std::string& sql) { return HomeFigures::sum(sql, "Couldn't get day income"); }

}  // namespace

SummaryViewController::SummaryViewController() : TableViewController(ui::TableViewStyle::Plain) {}

void SummaryViewController::viewDidLoad() {
    TableViewController::viewDidLoad();
    ScreenLook::tintNavigationBar(*this);
    setTitle(L("Quick Summary"));
    SideMenuControls::install(*this);
    tableView()->setSeparatorStyle(ui::SeparatorStyle::SingleLine);
}

// Reloading asks again for headers as well as cells, so after midnight the period names move on
// together with the sums.
void SummaryViewController::updateView() { tableView()->reloadData(); }

std::string SummaryViewController::headerText(int section) {
    switch (section) {
        case 0:
            return fnd::format("%@: %@", L("Day"), Utilities::getLocaleTodaysDate());
        case 1: {
            const Week week = currentWeek();
            return fnd::format("%@: %@ - %@", L("Week"), Utilities::getLLLDDFromDate(week.monday),
                               Utilities::getLLLDDFromDate(week.sunday));
        }
        case 2:
            return fnd::format("%@: %@", L("Month"), Utilities::getMonthAsLLLLYYYY(0));
        // Any section number other than 0, 1 or 2 is treated as the year, here and in totals.
        default:
            return fnd::format("%@: %@", L("Year"),
                               Utilities::getSingleValueFromSql("select strftime('%Y', 'now', 'localtime');",
                                                                "Couldn't get day income"));
    }
}

// Each call runs two sums, one per table, plus the two week look-ups for section 1. The order in
// the braces must follow the fields of Totals: income first, then expenses.
SummaryViewController::Totals SummaryViewController::totals(int section) {
    switch (section) {
        case 0:
            return {total("SELECT sum(amount) FROM Income WHERE date = date('now', 'localtime');"),
                    total("SELECT sum(amount) FROM Expense WHERE isDetailEntry = 'Y' and date = date('now', "
                          "'localtime');")};
        // Both ends are inclusive, so entries dated on the Monday and on the Sunday count. The
        // same currentWeek bounds serve both sums and the header.
        case 1: {
            const Week week = currentWeek();
            return {total(fnd::sql("SELECT sum(amount) FROM Income WHERE date >= %@ and date <= %@;", week.monday,
                                   week.sunday)),
                    total(fnd::sql("SELECT sum(amount) FROM Expense WHERE isDetailEntry = 'Y' and date >= %@ and date "
                                   "<= %@;",
                                   week.monday, week.sunday))};
        }
        case 2:
            // The modifiers apply from left to right: from 15 February in a leap year, 'start of
            // month' gives 1 February, '+1 month' 1 March and '-1 day' 29 February. 'localtime'
            // has to come first, or near midnight at a month's end the UTC date could pick the
            // wrong month. Entries dated later in the current month are included.
            return {total("SELECT sum(amount) FROM Income WHERE date <= date('now', 'localtime', 'start of month', "
                          "'+1 month', '-1 day') and date >= date('now', 'localtime', 'start of month');"),
                    total("SELECT sum(amount) FROM Expense WHERE isDetailEntry = 'Y' and date <= date('now', "
                          "'localtime', 'start of month', '+1 month', '-1 day') and date >= date('now', 'localtime', "
                          "'start of month');")};
        default:
            // Works like the month: the start of the year, plus a year, less a day, gives 31
            // December, so entries dated ahead within this year count too.
            return {total("SELECT sum(amount) FROM Income WHERE date <= date('now', 'localtime', 'start of year', "
                          "'+1 year', '-1 day') and date >= date('now', 'localtime', 'start of year');"),
                    total("SELECT sum(amount) FROM Expense WHERE isDetailEntry = 'Y' and date <= date('now', "
                          "'localtime', 'start of year', '+1 year', '-1 day') and date >= date('now', 'localtime', "
                          "'start of year');")};
    }
}

std::optional<std::string> SummaryViewController::tableViewTitleForHeaderInSection(ui::TableView&, int section) {
    return headerText(section);
}

std::shared_ptr<ui::View> SummaryViewController::tableViewViewForHeaderInSection(ui::TableView& table, int section) {
    const double width = table.frame().width;
    auto header = std::make_shared<ui::View>(ui::Rect{0, 0, width, 40});
    // The hairline separates a section from the one above it, so the first section has none.
    if (section > 0) {
        auto line = std::make_shared<ui::View>(ui::Rect{0, 0, width, 0.5});
        line->setBackgroundColor(ui::Color::white(0.8));
        header->addSubview(line);
    }
    auto label = std::make_shared<ui::Label>(ui::Rect{10, 1, width - 78, 40}, headerText(section));
    label->setFont(ui::Font::named(AppPalette::systemFontNameMedium(), 16));
    label->setTextColor(ui::Color::white(0.33));
    label->setBackgroundColor(ui::Color::clear());
    header->addSubview(label);
    return header;
}

ui::TableViewCellPtr SummaryViewController::tableViewCellForRow(ui::TableView& table, ui::IndexPath ip) {
    auto cell = std::dynamic_pointer_cast<SummaryCell>(table.dequeueReusableCell("SummaryCell"));
    // Selection style and background are set only on a new cell, as they are the same for every
    // row; the four texts are written each time because a reused cell may come from another
    // section.
    if (!cell) {
        cell = std::make_shared<SummaryCell>("SummaryCell");
        cell->setSelectionStyle(ui::SelectionStyle::None);
        cell->setBackgroundColor(ui::Color::clear());
    }
    const Totals t = totals(ip.section);
    cell->label1()->setText(L("Income"));
    cell->label2()->setText(BVAppSettings::getPrintStringForAmount(t.income));
    cell->label3()->setText(L("Expenses"));
    cell->label4()->setText(BVAppSettings::getPrintStringForAmount(t.expenses));
    return cell;
}
