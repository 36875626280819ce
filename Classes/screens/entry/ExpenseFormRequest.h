#pragma once
// What a list hands the expense form when it opens it, and the one door through which every list
// opens it. The form's screen takes the request by implementing ExpenseFormInput; until it does,
// the catalogue's entry opens as it is, without the request.
//
//   auto form = ExpenseFormRequest{.expense = row, .delegate = this, .displayMonth = displayMonth}.open();
#include <memory>
#include <optional>

#include "Classes/ledger/core/Bill.h"
#include "Classes/ledger/core/Expense.h"
#include "Classes/screens/entry/ChildViewControllerDelegate.h"
#include "Platform/ui/ViewController.h"

struct ExpenseFormRequest {
    std::optional<Expense> expense;                   // the expense to edit; none for a new one
    ChildViewControllerDelegate* delegate = nullptr;  // the opening list, not retained
    int displayMonth = 0;                             // the cycle the opening list shows
    std::optional<Bill> bill = {};                    // the bill a new expense pays; none otherwise
    bool browseOnly = false;                          // shown to look at, as a paid bill shows its payment

    // The catalogue's "ExpenseAddViewController" with this request handed to it; nullptr when the
    // catalogue has no such screen.
    std::shared_ptr<ui::ViewController> open() const;
};

// The expense form's side of the request: its expense, delegate and displayMonth properties.
class ExpenseFormInput {
public:
    virtual ~ExpenseFormInput() = default;
    virtual void takeRequest(const ExpenseFormRequest& request) = 0;
};
