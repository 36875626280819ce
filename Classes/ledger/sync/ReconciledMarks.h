#pragma once
// The reconciled marks of one entry's account movements, kept across an update that writes the
// movements again: a movement that ends on the same account with the same amount and date keeps
// its mark, one that changed loses it. Read before the update changes anything, applied after it,
// in the update's own transaction.
//
// A movement type that moved (its account, amount or day changed) is told to OwnChanges, so that a
// change queued from here names that mark too. A received update whose marks this device changed
// later keeps them as they stood (OwnChanges::keptMarks): the mark stays on the movement of that
// type on the same account, wherever the update moves its amount or day.
#include <initializer_list>
#include <string>
#include <vector>

#include "Classes/ledger/core/AccountTrans.h"

class WriteTransaction;

class ReconciledMarks {
public:
    // The movements of the given kinds that belong to the entry `transKey`.
    ReconciledMarks(WriteTransaction& tx, std::initializer_list<TransType> types, int transKey);

    // Clears the marks of the entry's movements of those kinds and marks again each one that still
    // stands where a marked one stood.
    void reapply(WriteTransaction& tx) const;

private:
    struct Movement {
        int accountKey = 0;
        int transType = 0;
        double amount = 0;
        std::string date;
        bool marked = false;
    };
    std::vector<Movement> movementsNow(WriteTransaction& tx) const;
    bool keptAsTheyStood(int type) const;

    std::vector<int> types_;
    int transKey_ = 0;
    std::vector<Movement> before_;
};
