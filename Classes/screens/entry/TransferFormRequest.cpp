/*
 * Reads one stored transfer for the form and opens the form through the screen catalogue with the
 * request handed to it.
 */
#include "Classes/screens/entry/TransferFormRequest.h"

#include "Classes/ledger/core/RecordRows.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"

std::optional<Transfer> TransferFormRequest::storedTransfer(int key) {
    // The column list and the reader of the row both come from RecordRows and must stay in step.
    fnd::SqlStatement row(Utilities::theDateBase(), fnd::sql("SELECT %@ FROM Transfer WHERE key = %d;",
                                                             fnd::SqlFragment(RecordRows::kTransferColumns), key));
    if (!row.step()) return std::nullopt;
    return RecordRows::transfer(row);
}

std::shared_ptr<ui::ViewController> TransferFormRequest::open() const {
    return ScreenCatalogue::openWith<TransferFormInput>("TransferViewController", *this);
}
