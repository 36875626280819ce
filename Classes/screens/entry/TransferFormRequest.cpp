#include "Classes/screens/entry/TransferFormRequest.h"

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"

std::optional<Transfer> TransferFormRequest::storedTransfer(int key) {
    fnd::SqlStatement row(
        Utilities::theDateBase(),
        fnd::sql("SELECT key, transferDate, fromAccount, toAccount, amount, notes, billKey, currency, "
                 "currencyAmount FROM Transfer WHERE key = %d;",
                 key));
    if (!row.step()) return std::nullopt;
    Transfer t;
    t.key = row.columnInt(0);
    t.transferDate = row.columnText(1);
    t.fromAccount = row.columnInt(2);
    t.toAccount = row.columnInt(3);
    t.amount = row.columnDouble(4);
    t.notes = row.columnText(5);
    t.billKey = row.columnInt(6);
    t.currency = row.isNull(7) ? BVAppSettings::getNativeCurrency() : row.columnText(7);
    t.currencyAmount = row.isNull(8) ? row.columnText(4) : row.columnText(8);
    return t;
}

std::shared_ptr<ui::ViewController> TransferFormRequest::open() const {
    return ScreenCatalogue::openWith<TransferFormInput>("TransferViewController", *this);
}
