#pragma once
// How the income screens read their rows: the columns they select from Income and the Income record
// made of one row.
#include <optional>
#include <string>

#include "Classes/ledger/core/Income.h"
#include "Platform/foundation/SqlStatement.h"

class IncomeRows {
public:
    static constexpr const char* kColumns =
        "key, date, name, amount, notes, masterKey, addIncomeTo, currency, currencyAmount";

    // The current row's entry: a NULL currency reads as `homeCurrency`, a NULL currency amount as
    // the text of the amount column.
    static Income read(const fnd::SqlStatement& row, const std::string& homeCurrency);
    // The entry stored under `key`; none when there is no such row.
    static std::optional<Income> byKey(int key);
};
