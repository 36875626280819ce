#pragma once
// How much a person may type into the text fields of the forms, counted in characters as a person
// sees them (ui::TextInput::setMaxLength), and how many lines a split may be given. They bound
// typing only: a stored text that is longer (an earlier version took it, or another device of the
// family sent it) is shown and saved as it is, and what bounds a change on its way to the family is
// its size alone (wire::SyncLimits::kOperationJsonBytes).
#include <cstddef>

struct TypingBounds {
    // Names of payees, categories, subcategories, accounts and their types, and income.
    static constexpr std::size_t kName = 100;
    // A payee's account number, phone number and web address.
    static constexpr std::size_t kAccountNumber = 64;
    static constexpr std::size_t kPhoneNumber = 40;
    static constexpr std::size_t kWebAddress = 2048;
    static constexpr std::size_t kNotes = 10000;
    // An exchange rate, as the locale writes numbers: more than any rate's digits and signs.
    static constexpr std::size_t kRate = 32;
    // The lines of one split expense.
    static constexpr std::size_t kSplitLines = 100;
};
