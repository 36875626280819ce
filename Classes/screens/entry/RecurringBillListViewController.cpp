/*
 * Fills the recurring bill screen from the database and turns its rows into bill forms. setupItems
 * reads the whole table into items_, and a row number is then an index into items_, so fillRow and
 * formForRow need a row below rowCount. The name shown in a row isn't part of the record: fillRow
 * looks it up when the row is drawn.
 */
#include "Classes/screens/entry/RecurringBillListViewController.h"

#include "Classes/ledger/core/BillValue.h"
#include "Classes/ledger/core/RecordRows.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/entry/BillFormRequest.h"
#include "Classes/screens/entry/RecurringRows.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"

void RecurringBillListViewController::setupItems() {
    items_.clear();
    const std::string query = fnd::sql("SELECT %@ FROM RecurringBill ORDER BY nextGenDate;",
                                       fnd::SqlFragment(RecordRows::kRecurringBillColumns));
    fnd::SqlStatement rows(Utilities::theDateBase(), query);
    while (rows.step()) items_.push_back(RecordRows::recurringBill(rows));
    // A failed read is logged and not shown to the user; the rows read before the failure stay in
    // the list.
    if (rows.failed() || !rows.ok()) fnd::logf("Error in select statement %@ [%@].\n", query, rows.errorText());
}

std::string RecurringBillListViewController::screenTitle() const { return L("Recurring Bills"); }

void RecurringBillListViewController::fillRow(IncomeCell& cell, int row) const {
    const RecurringBill& b = items_[static_cast<std::size_t>(row)];
    // payeeOrAccountKey points into one of two tables: billType 0 makes it a Payee key, any other
    // value an Account key.
    const std::string name =
        b.billType == 0
            ? Utilities::getSingleValueFromSql(fnd::sql("SELECT name FROM Payee WHERE key = %d;", b.payeeOrAccountKey),
                                               "Couldn't get Payee name")
            : Utilities::getSingleValueFromSql(
                  fnd::sql("SELECT name FROM Account WHERE key = %d;", b.payeeOrAccountKey),
                  "Couldn't get Account name");
    const Money value = BillValue::of(b);
    // An amount of zero units or less counts as not fixed and shows as "Varies".
    cell.setTexts(
        name, value.units() > 0 ? value.shown() : L("Varies"),
        RecurringRows::scheduleText(b.generateNow, b.nextGenDate, b.endDate, b.recurringIndex, L("Next bill")));
}

std::shared_ptr<ui::ViewController> RecurringBillListViewController::formForRow(int row) {
    return BillFormRequest{.bill = std::nullopt, .recurringBill = items_[static_cast<std::size_t>(row)]}.open();
}

std::shared_ptr<ui::ViewController> RecurringBillListViewController::formForNewEntry() {
    return BillFormRequest{.bill = std::nullopt, .recurringBill = std::nullopt, .createRecurringBill = true}.open();
}
