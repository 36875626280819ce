#pragma once
// What the bills screen puts into its month calendar: the rings of the days with bills (red for
// unpaid bills due today or earlier, blue for unpaid bills due later, green for days whose bills
// are all paid) and, in the table under the grid, the bills of the selected day, each opening the
// bill form.
#include <string>
#include <vector>

#include "Classes/ledger/core/Bill.h"
#include "Classes/screens/entry/TileInfo.h"
#include "Platform/ui/TableView.h"
#include "Platform/ui/ViewController.h"

class BillCalendarViewDataSource : public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    // The marks of every day with bills, over all months: red days, then blue, then green.
    static std::vector<TileInfo> dayMarks();

    // Fills the day list with the bills of `date` among `sections` (unpaid first, then paid, as
    // the sections hold them); a day of another month lists nothing.
    void loadItemsWithDate(fnd::Date date, const std::vector<std::vector<Bill>>& sections);
    const std::vector<Bill>& items() const { return items_; }

    // The screen showing the calendar (not retained): the bill form is pushed on its navigation
    // controller, as it is when the bill is opened, since the screen may be pushed after it loads.
    ui::ViewController* owner = nullptr;

    int tableViewNumberOfRowsInSection(ui::TableView&, int) override { return static_cast<int>(items_.size()); }
    ui::TableViewCellPtr tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) override;
    void tableViewDidSelectRow(ui::TableView&, ui::IndexPath ip) override { openBill(ip.row); }
    void tableViewAccessoryButtonTapped(ui::TableView&, ui::IndexPath ip) override { openBill(ip.row); }

private:
    void openBill(int row);
    std::vector<Bill> items_;
};
