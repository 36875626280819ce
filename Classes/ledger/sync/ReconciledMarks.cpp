#include "Classes/ledger/sync/ReconciledMarks.h"

#include "Classes/ledger/sync/WriteTransaction.h"
#include "Platform/foundation/Format.h"

ReconciledMarks::ReconciledMarks(WriteTransaction& tx, std::initializer_list<TransType> types, int transKey)
    : transKey_(transKey) {
    for (TransType type : types) {
        types_.push_back(static_cast<int>(type));
        for (const auto& row : tx.rowsWith("SELECT accountKey, transAmount, transDate FROM AccountTrans WHERE "
                                           "transType = ? and transKey = ? and checked = 'Y';",
                                           "Couldn't read the reconciled movements", type, transKey))
            marked_.push_back({fnd::intFromText(row[0]), static_cast<int>(type), fnd::numberFromText(row[1]), row[2]});
    }
}

void ReconciledMarks::reapply(WriteTransaction& tx) const {
    for (int type : types_)
        tx.execWith("UPDATE AccountTrans SET checked = 'N' WHERE transType = ? and transKey = ?;",
                    "Couldn't update checked status for transaction entry", type, transKey_);
    for (const Marked& mark : marked_)
        tx.execWith(
            "UPDATE AccountTrans SET checked = 'Y' WHERE key = (SELECT key FROM AccountTrans WHERE accountKey = ? and "
            "transType = ? and transKey = ? and transDate = date(?) and abs(transAmount - ?) < 0.000001 and checked "
            "!= 'Y' ORDER BY key LIMIT 1);",
            "Couldn't update checked status for transaction entry", mark.accountKey, mark.transType, transKey_,
            mark.date, mark.amount);
}
