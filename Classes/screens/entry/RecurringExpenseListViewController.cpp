#include "Classes/screens/entry/RecurringExpenseListViewController.h"

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/entry/RecurringExpenseViewController.h"
#include "Classes/screens/entry/RecurringRows.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/SqlStatement.h"

void RecurringExpenseListViewController::setupItems() {
    items_.clear();
    orphaned_.clear();
    fnd::SqlStatement rows(Utilities::theDateBase(), kQuery);
    const std::string home = BVAppSettings::getNativeCurrency();
    while (rows.step()) {
        RecurringExpense r;
        r.key = rows.columnInt(0);
        r.catKey = rows.columnInt(1);
        r.subCatKey = rows.columnInt(2);
        r.catName = rows.columnText(3);
        r.subCatName = rows.columnText(4);
        r.amount = rows.columnText(5);
        r.timesAYear = rows.columnInt(6);
        r.nextGenDate = rows.columnText(7);
        r.payFrom = rows.columnInt(8);
        r.payee = rows.columnInt(9);
        r.modulus = rows.columnInt(10);
        r.currency = rows.isNull(11) ? home : rows.columnText(11);
        r.currencyAmount = rows.isNull(12) ? r.amount : rows.columnText(12);
        r.endDate = rows.columnText(13);
        r.generateNow = rows.columnText(14).starts_with("Y");
        orphaned_.push_back(rows.isNull(3) || rows.isNull(4));
        items_.push_back(std::move(r));
    }
    if (rows.failed() || !rows.ok()) fnd::logf("Error in select statement %@ [%@].\n", kQuery, rows.errorText());
}

std::string RecurringExpenseListViewController::screenTitle() const { return L("Recurring Expenses"); }

void RecurringExpenseListViewController::fillRow(IncomeCell& cell, int row) const {
    const RecurringExpense& r = items_[static_cast<std::size_t>(row)];
    cell.setTexts(
        fnd::format("%@ - %@", r.catName, r.subCatName),
        RecurringRows::amountText(std::strtod(r.amount.c_str(), nullptr), r.currency, r.currencyAmount,
                                  BVAppSettings::getNativeCurrency()),
        RecurringRows::scheduleText(r.generateNow, r.nextGenDate, r.endDate, r.timesAYear, L("Next expense")));
    cell.mark()->setText(orphaned_[static_cast<std::size_t>(row)] ? "!" : "");
}

std::shared_ptr<ui::ViewController> RecurringExpenseListViewController::formForRow(int row) {
    auto form = ScreenCatalogue::open<RecurringExpenseViewController>("RecurringExpenseViewController");
    if (form) form->recurringExpense = std::make_shared<RecurringExpense>(items_[static_cast<std::size_t>(row)]);
    return form;
}

std::shared_ptr<ui::ViewController> RecurringExpenseListViewController::formForNewEntry() {
    return ScreenCatalogue::open("RecurringExpenseViewController");
}
