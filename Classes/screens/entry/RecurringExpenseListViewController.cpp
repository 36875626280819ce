/*
 * Lists the recurring expenses with their category names and opens the expense form on them. One
 * query fills two parallel vectors, items_ and orphaned_, which must keep the same length and
 * order because a row number indexes both. The form gets a copy of the record, so the list changes
 * when setupItems runs again, not while the form is edited.
 */
#include "Classes/screens/entry/RecurringExpenseListViewController.h"

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/RecordRows.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/entry/RecurringExpenseViewController.h"
#include "Classes/screens/entry/RecurringRows.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"

void RecurringExpenseListViewController::setupItems() {
    items_.clear();
    orphaned_.clear();
    // The names follow the definition's columns; a name gone from its table is NULL.
    constexpr int catName = RecordRows::count(RecordRows::kRecurringExpenseColumns), subCatName = catName + 1;
    // The names come from subqueries, not from a join, because an inner join would drop a
    // definition whose category or subcategory is gone.
    const std::string query = fnd::sql(
        "SELECT %@, (SELECT name FROM Category WHERE key = R.catKey), (SELECT name FROM SubCategory WHERE key = "
        "R.subCatKey) FROM RecurringExpense R order by nextGenDate;",
        fnd::SqlFragment(RecordRows::kRecurringExpenseColumns));
    fnd::SqlStatement rows(Utilities::theDateBase(), query);
    while (rows.step()) {
        RecurringExpense r = RecordRows::recurringExpense(rows);
        r.catName = rows.columnText(catName);
        r.subCatName = rows.columnText(subCatName);
        // The test is for NULL and not for empty text, so a category that exists with an empty
        // name isn't marked.
        orphaned_.push_back(rows.isNull(catName) || rows.isNull(subCatName));
        items_.push_back(std::move(r));
    }
    if (rows.failed() || !rows.ok()) fnd::logf("Error in select statement %@ [%@].\n", query, rows.errorText());
}

std::string RecurringExpenseListViewController::screenTitle() const { return L("Recurring Expenses"); }

void RecurringExpenseListViewController::fillRow(IncomeCell& cell, int row) const {
    const RecurringExpense& r = items_[static_cast<std::size_t>(row)];
    // The amount is stored as text; text that doesn't begin with a number is shown as 0.
    cell.setTexts(
        fnd::format("%@ - %@", r.catName, r.subCatName),
        RecurringRows::amountText(std::strtod(r.amount.c_str(), nullptr), r.currency, r.currencyAmount,
                                  BVAppSettings::getNativeCurrency()),
        RecurringRows::scheduleText(r.generateNow, r.nextGenDate, r.endDate, r.timesAYear, L("Next expense")));
    // The mark is written for intact rows too, since a reused cell would otherwise keep the "!" of
    // the row it showed before.
    cell.mark()->setText(orphaned_[static_cast<std::size_t>(row)] ? "!" : "");
}

std::shared_ptr<ui::ViewController> RecurringExpenseListViewController::formForRow(int row) {
    auto form = ScreenCatalogue::open<RecurringExpenseViewController>("RecurringExpenseViewController");
    // The record has to be in place before the form's view loads, as viewDidLoad fills the fields
    // from it.
    if (form) form->recurringExpense = std::make_shared<RecurringExpense>(items_[static_cast<std::size_t>(row)]);
    return form;
}

std::shared_ptr<ui::ViewController> RecurringExpenseListViewController::formForNewEntry() {
    // With no record handed over, the form starts as a new entry.
    return ScreenCatalogue::open("RecurringExpenseViewController");
}
