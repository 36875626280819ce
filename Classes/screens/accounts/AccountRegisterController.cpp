/*
 * Fills a register's table cells and acts on the tapped row, while subclasses supply the rows,
 * their colouring and the reload after a deletion. Both paths fetch the row through itemAt, so a
 * displayed index need not equal an index into items_. A tap first checks that the entry behind
 * the row exists: a found entry opens its form or its list of parts, and a missing one leads to a
 * question. The index kept in deleteRecordIndex_ links that question to its answer, which arrives
 * later through the alert callback.
 */
#include "Classes/screens/accounts/AccountRegisterController.h"

#include <cstdlib>

#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/accounts/AccountRegister.h"
#include "Classes/screens/entry/ExpenseFormRequest.h"
#include "Classes/screens/entry/ExpenseListViewController.h"
#include "Classes/screens/entry/ExpenseRows.h"
#include "Classes/screens/entry/IncomeFormRequest.h"
#include "Classes/screens/entry/IncomeRows.h"
#include "Classes/screens/entry/TransferFormRequest.h"
#include "Classes/screens/home/AccountForecastVC.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Classes/screens/look/ImageCache.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Sql.h"
#include "Platform/ui/BarButtonItem.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/NavigationController.h"

ui::TableViewCellPtr AccountRegisterController::tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) {
    auto cell = std::dynamic_pointer_cast<TransCell>(t.dequeueReusableCell("TransCell"));
    // The cast also gives null for a cell of another type, so a new cell covers both that and an
    // empty reuse queue.
    if (!cell) cell = std::make_shared<TransCell>("TransCell");
    const AccountTrans* row = itemAt(ip.row);
    // The table needs a cell even when the index has no row or the account is not set yet, so this
    // returns one without filling it.
    if (!row || !account) return cell;
    cell->showRow(*row, account->currency, labelsAt(ip.row, *row));
    colourByDate(*cell, *row);
    return cell;
}

// Ignores the index and runs a statement for each cell drawn. A subclass that keeps the labels
// read with its page can override this and answer by index instead.
AccountRegister::Labels AccountRegisterController::labelsAt(int, const AccountTrans& row) {
    return AccountRegister::labelsFor(row);
}

double AccountRegisterController::tableViewHeightForRow(ui::TableView&, ui::IndexPath) {
    return ui::Device::isTablet() ? 45 : 40;
}

bool AccountRegisterController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    return ScreenLook::allowsOrientation(o);
}

void AccountRegisterController::tableViewDidSelectRow(ui::TableView& t, ui::IndexPath ip) {
    t.deselectRow(ip);
    handleSelection(ip.row);
}

void AccountRegisterController::addForecastButton() {
    auto button = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect{0, 0, 30, 30});
    button->setOutletName("forecastButton");
    button->setAccessibilityLabel(L("Forecast"));
    if (auto image = ImageCache::getTemplateImage("Forecast.png")) button->setBackgroundImage(*image);
    // The account is read when the button is tapped, not when it is built, so the button may be
    // added before the account is set.
    button->addTarget([this](ui::View&) {
        if (!navigationController()) return;
        setTitle("");
        auto forecast = ScreenCatalogue::open("AccountForecastVC");
        if (auto accountForecast = std::dynamic_pointer_cast<AccountForecastVC>(forecast))
            accountForecast->setAccount(account);
        navigationController()->pushViewController(forecast, true);
    });
    navigationItem().setRightBarButtonItem(ui::BarButtonItem::withCustomView(button));
}

void AccountRegisterController::push(const char* screen) { push(ScreenCatalogue::open(screen)); }

void AccountRegisterController::push(const std::shared_ptr<ui::ViewController>& screen) {
    if (screen && navigationController()) navigationController()->pushViewController(screen, true);
}

// The entry is read again by key, so the form starts from the stored values and not from the
// register row. If it can't be read, nothing opens.
void AccountRegisterController::openExpense(int key) {
    if (const auto expense = ExpenseRows::byKey(key)) push(ExpenseFormRequest{.expense = *expense}.open());
}

void AccountRegisterController::openTransfer(int key) {
    if (const auto transfer = TransferFormRequest::storedTransfer(key))
        push(TransferFormRequest{.transfer = *transfer}.open());
}

void AccountRegisterController::openIncome(int key) {
    if (const auto income = IncomeRows::byKey(key)) push(IncomeFormRequest{.income = *income}.open());
}

// Only Found goes on to the second switch. Transaction types without a case there do nothing when
// tapped.
void AccountRegisterController::handleSelection(int displayedRow) {
    const AccountTrans* item = itemAt(displayedRow);
    if (!item) return;
    switch (AccountRegister::entryBehind(*item)) {
        case AccountRegister::Entry::None:
        case AccountRegister::Entry::Failed:  // logged; a failed look-up never offers a delete
            return;
        case AccountRegister::Entry::Missing:
            checkAndDeleteTranTableEntry(displayedRow);
            return;
        case AccountRegister::Entry::Found:
            break;
    }
    switch (item->transType) {
        case TransType::Expense: {
            const auto key = item->transKey;
            // Both flags are compared with one exact letter, so an empty answer counts as neither
            // split nor master and leads to the plain form.
            const bool split = Utilities::getSingleValueFromSql(
                                   fnd::sql("SELECT isCategorySplit FROM Expense WHERE key = %d;", key), "") == "Y";
            const bool master = Utilities::getSingleValueFromSql(
                                    fnd::sql("SELECT isDetailEntry FROM Expense WHERE key = %d;", key), "") == "N";
            if (!split && !master) {
                openExpense(key);
                return;
            }
            auto parts = ScreenCatalogue::open<ExpenseListViewController>("ExpenseListViewController");
            if (!parts) return;
            // The list is opened on the master's key, whichever part was tapped. For example, a
            // split row with transKey 12, isDetailEntry "Y" and masterKey 9 opens it with 9, while
            // a row with key 12 and isDetailEntry "N" is the master itself and opens it with 12.
            parts->expenseKey = master
                                    ? key
                                    : std::atoi(Utilities::getSingleValueFromSql(
                                                    fnd::sql("SELECT masterKey FROM Expense WHERE key = %d;", key), "")
                                                    .c_str());
            push(parts);
            return;
        }
        case TransType::Income:
            openIncome(item->transKey);
            return;
        case TransType::TransferOut:
        case TransType::TransferIn:
            openTransfer(item->transKey);
            return;
        default:
            return;
    }
}

void AccountRegisterController::checkAndDeleteTranTableEntry(int displayedRow) {
    // Must be set before the alert shows, as the callback receives only the button index and finds
    // the row through this field.
    deleteRecordIndex_ = displayedRow;
    ui::AlertView::make(L("Detail record not found"), L("Would you like to delete this entry?"), this, L("No"),
                        {L("Yes")})
        ->show();
}

void AccountRegisterController::alertViewClickedButtonAtIndex(ui::AlertView&, int index) {
    const int row = deleteRecordIndex_;
    // Cleared whatever the answer, so a No leaves no row pending and a repeated callback finds -1
    // and stops.
    deleteRecordIndex_ = -1;
    // Index 1 is Yes, the first button after the cancel button No.
    if (index != 1 || row == -1) return;
    // The row is fetched again because no pointer is kept while the question is open, and itemAt
    // gives null if the index no longer has a row.
    if (const AccountTrans* item = itemAt(row)) {
        AccountRegister::deleteOrphan(*item);
        orphanDeleted();
    }
}
