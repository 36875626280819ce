/*
 * Turns the Bill table into day rings for the month calendar and lists the bills of the chosen
 * day. The rings come straight from the database, over all months, while the day list is picked
 * out of the sections the owning screen has already read, so those must be loaded before
 * loadItemsWithDate is called.
 */
#include "Classes/screens/entry/BillCalendarViewDataSource.h"

#include "Classes/ledger/core/LedgerDate.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/entry/BillCell.h"
#include "Classes/screens/entry/BillFormRequest.h"
#include "Platform/ui/NavigationController.h"

namespace {

void appendMarks(std::vector<TileInfo>& marks, const char* sql, const char* message, int ring) {
    for (const std::string& text : Utilities::getMultiValuesFromSql(sql, message)) {
        const auto day = LedgerDate::fromText(text);
        // A due date that does not parse marks no day.
        marks.push_back({.tileRingColor = ring, .date = day ? ZelDate::fromLedgerDate(*day) : ZelDate{}});
    }
}

}  // namespace

std::vector<TileInfo> BillCalendarViewDataSource::dayMarks() {
    std::vector<TileInfo> marks;
    // Dates are compared as text in SQLite's year-month-day form, and localtime makes the day turn
    // at local midnight. An unpaid due date passes either this test or the next one, not both.
    appendMarks(marks, "select DISTINCT dueDate from Bill where paid = 'N' and dueDate <= date('now', 'localtime');",
                "Couldn't get red dates for Bills", TileInfo::Red);
    appendMarks(marks, "select DISTINCT dueDate from Bill where paid = 'N' and dueDate > date('now', 'localtime');",
                "Couldn't get brown dates for Bills", TileInfo::Blue);
    // A day with one paid and one unpaid bill is left out here, as its unpaid bill has already
    // given it a red or blue ring.
    appendMarks(marks,
                "select DISTINCT dueDate from Bill where paid = 'Y' and dueDate not in (select DISTINCT dueDate from "
                "Bill where paid = 'N');",
                "Couldn't get green dates for Bills", TileInfo::Green);
    return marks;
}

void BillCalendarViewDataSource::loadItemsWithDate(fnd::Date date, const std::vector<std::vector<Bill>>& sections) {
    // Due dates are matched as text, so the day is first put into the form the table stores.
    const std::string day = Utilities::getSQLiteDateFromNSDate(date);
    items_.clear();
    for (const auto& section : sections)
        for (const Bill& bill : section)
            if (bill.dueDate == day) items_.push_back(bill);
}

ui::TableViewCellPtr BillCalendarViewDataSource::tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) {
    auto cell = std::dynamic_pointer_cast<BillCell>(t.dequeueReusableCell("BillCalCell"));
    if (!cell) cell = std::make_shared<BillCell>("BillCalCell");
    cell->setAccessoryType(ui::AccessoryType::DisclosureIndicator);
    if (ip.row >= 0 && ip.row < static_cast<int>(items_.size())) {
        const Bill& bill = items_[static_cast<std::size_t>(ip.row)];
        // Both calls are needed, since a reused cell still holds the labels of its last bill.
        cell->showBill(bill);
        cell->showState(bill);
    }
    return cell;
}

void BillCalendarViewDataSource::openBill(int row) {
    auto* nav = owner ? owner->navigationController() : nullptr;
    if (row < 0 || row >= static_cast<int>(items_.size()) || !nav) return;
    if (auto form =
            BillFormRequest{.bill = items_[static_cast<std::size_t>(row)], .recurringBill = std::nullopt}.open())
        nav->pushViewController(form, true);
}
