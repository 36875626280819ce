/*
 * Puts the 'Y' marks of an entry's AccountTrans rows back after an update has written those rows
 * again. The constructor remembers marked rows by their values, not their keys, and reapply looks
 * for rows that match. When OwnChanges holds a list of marked types carried by an update, reapply
 * follows that list instead; addTo is what writes such a list.
 */
#include "Classes/ledger/sync/ReconciledMarks.h"

#include <algorithm>

#include "Classes/ledger/sync/OwnChanges.h"
#include "Classes/ledger/sync/SyncOperation.h"
#include "Classes/ledger/sync/WriteStatement.h"
#include "Classes/ledger/sync/WriteTransaction.h"
#include "Platform/foundation/Format.h"

ReconciledMarks::ReconciledMarks(WriteTransaction& tx, std::initializer_list<TransType> types, int transKey)
    : transKey_(transKey) {
    for (TransType type : types) {
        // Kept even when no row of the type is marked, since reapply clears by this list.
        types_.push_back(static_cast<int>(type));
        for (const auto& row : tx.rowsWith("SELECT accountKey, transAmount, transDate FROM AccountTrans WHERE "
                                           "transType = ? and transKey = ? and checked = 'Y';",
                                           "Couldn't read the reconciled movements", type, transKey))
            marked_.push_back({fnd::intFromText(row[0]), static_cast<int>(type), fnd::numberFromText(row[1]), row[2]});
    }
}

bool ReconciledMarks::among(int type, const std::vector<int>& types) {
    return std::find(types.begin(), types.end(), type) != types.end();
}

// Marks the entry's movement of that type, wherever it stands.
void ReconciledMarks::mark(WriteTransaction& tx, int type) const {
    // Each call marks at most one row, the unmarked one with the lowest key, and none if there is
    // none left.
    tx.execWith(
        "UPDATE AccountTrans SET checked = 'Y' WHERE key = (SELECT key FROM AccountTrans WHERE transType = ? "
        "and transKey = ? and checked != 'Y' ORDER BY key LIMIT 1);",
        "Couldn't update checked status for transaction entry", type, transKey_);
}

void ReconciledMarks::reapply(WriteTransaction& tx) const {
    for (int type : types_)
        tx.execWith("UPDATE AccountTrans SET checked = 'N' WHERE transType = ? and transKey = ?;",
                    "Couldn't update checked status for transaction entry", type, transKey_);
    // An empty list is not the same as no list: empty leaves all the types cleared, while no list
    // falls back on the remembered rows.
    const std::optional<std::vector<int>>& carried = OwnChanges::carriedMarks();
    for (int type : types_) {
        if (carried) {
            if (among(type, *carried)) mark(tx, type);
        } else {
            // Skipping rows already marked lets equal movements pair off one by one: two
            // remembered 25.00 movements on one account and date mark two rows, not the same one
            // twice. Amounts are doubles, hence compared within a tolerance.
            for (const Marked& m : marked_)
                if (m.transType == type)
                    tx.execWith(
                        "UPDATE AccountTrans SET checked = 'Y' WHERE key = (SELECT key FROM AccountTrans "
                        "WHERE accountKey = ? and transType = ? and transKey = ? and transDate = date(?) and "
                        "abs(transAmount - ?) < 0.000001 and checked != 'Y' ORDER BY key LIMIT 1);",
                        "Couldn't update checked status for transaction entry", m.accountKey, m.transType, transKey_,
                        m.date, m.amount);
        }
    }
}

void ReconciledMarks::addTo(SyncOperation& operation, int transKey, std::initializer_list<TransType> types) {
    fnd::ValueList marked;
    for (TransType type : types)
        if (WriteStatement("SELECT 1 FROM AccountTrans WHERE transType = ? and transKey = ? and checked = 'Y';", type,
                           transKey)
                .step())
            marked.emplace_back(static_cast<int>(type));
    // Set even when nothing is marked, so that the list can say so.
    operation.setValue(OwnChanges::kMarksField, fnd::Value(std::move(marked)));
}
