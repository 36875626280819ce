#pragma once
// Amounts and rates as the entry screens show them.
#include <string>

#include "Classes/ledger/core/Rate.h"

class AmountText {
public:
    // A rate as a caption shows it, as the ledger's locale writes numbers: every digit when short,
    // else six decimals.
    static std::string rateCaption(const Rate& rate);
};
