#pragma once
// The reconciled marks of one entry's account movements, kept across an update that writes the
// movements again: a movement that ends on the same account with the same amount and date keeps
// its mark, one that changed loses it. Read before the update changes anything, applied after it,
// in the update's own transaction.
//
// An update this device writes carries the marks it left (addTo), and a device that applies it
// leaves the same marks, whatever it held before: every device ends with the marks of the last
// change. A received update whose marks this device changed later keeps them as they stand
// (OwnChanges::keptMarks), as if that mark had come after the update.
#include <initializer_list>
#include <string>
#include <vector>

#include "Classes/ledger/core/AccountTrans.h"

class SyncOperation;
class WriteTransaction;

class ReconciledMarks {
public:
    // The movements of the given kinds that belong to the entry `transKey`.
    ReconciledMarks(WriteTransaction& tx, std::initializer_list<TransType> types, int transKey);

    // Clears the marks of the entry's movements of those kinds and marks again each one that still
    // stands where a marked one stood (or, for a received update, as above).
    void reapply(WriteTransaction& tx) const;

    // Writes into an update of the entry `transKey` which of its movements of the given kinds are
    // marked now (OwnChanges::kMarksField).
    static void addTo(SyncOperation& operation, int transKey, std::initializer_list<TransType> types);

private:
    struct Marked {
        int accountKey = 0;
        int transType = 0;
        double amount = 0;
        std::string date;
    };
    static bool among(int type, const std::vector<int>& types);
    void mark(WriteTransaction& tx, int type) const;

    std::vector<int> types_;
    int transKey_ = 0;
    std::vector<Marked> marked_;
};
