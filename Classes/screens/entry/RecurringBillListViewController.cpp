#include "Classes/screens/entry/RecurringBillListViewController.h"

#include "Classes/ledger/core/BillValue.h"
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
    const char* query =
        "SELECT key, billType, payeeOrAccountKey, amount, nextGenDate, recurringIndex, modulus, currency, "
        "currencyAmount, endDate, generateNow, catKey, subCatKey, fromAccountKey, notes FROM RecurringBill ORDER BY "
        "nextGenDate;";
    fnd::SqlStatement rows(Utilities::theDateBase(), query);
    while (rows.step()) {
        RecurringBill b;
        b.key = rows.columnInt(0);
        b.billType = rows.columnInt(1);
        b.payeeOrAccountKey = rows.columnInt(2);
        b.amount = rows.columnText(3);
        b.nextGenDate = rows.columnText(4);
        b.recurringIndex = rows.columnInt(5);
        b.modulus = rows.columnInt(6);
        BillValue::set(b, BillValue::ofRow(rows, 3, 7, 8));
        b.endDate = rows.columnText(9);
        b.generateNow = rows.columnText(10).starts_with("Y");
        b.catKey = rows.columnInt(11);
        b.subCatKey = rows.columnInt(12);
        b.fromAccountKey = rows.columnInt(13);
        b.notes = rows.columnText(14);
        items_.push_back(std::move(b));
    }
    if (rows.failed() || !rows.ok()) fnd::logf("Error in select statement %@ [%@].\n", query, rows.errorText());
}

std::string RecurringBillListViewController::screenTitle() const { return L("Recurring Bills"); }

void RecurringBillListViewController::fillRow(IncomeCell& cell, int row) const {
    const RecurringBill& b = items_[static_cast<std::size_t>(row)];
    const std::string name =
        b.billType == 0
            ? Utilities::getSingleValueFromSql(fnd::sql("SELECT name FROM Payee WHERE key = %d;", b.payeeOrAccountKey),
                                               "Couldn't get Payee name")
            : Utilities::getSingleValueFromSql(
                  fnd::sql("SELECT name FROM Account WHERE key = %d;", b.payeeOrAccountKey),
                  "Couldn't get Account name");
    const Money value = BillValue::of(b);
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
