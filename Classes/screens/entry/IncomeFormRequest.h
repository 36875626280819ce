#pragma once
// What a screen hands the income form when it opens it, and the one door through which every
// screen opens it.
//
//   auto form = IncomeFormRequest{.income = row, .delegate = this, .incomeMonth = displayMonth}.open();
#include <memory>
#include <optional>

#include "Classes/ledger/core/Income.h"
#include "Classes/screens/entry/ViewControllerObserver.h"
#include "Platform/ui/ViewController.h"

struct IncomeFormRequest {
    std::optional<Income> income = std::nullopt;  // the entry to edit; none for a new one
    ViewControllerObserver* delegate = nullptr;   // the opener, not retained; none: the form pops itself
    int addIncomeToAccountKey = 0;                // a new entry's account; 0: the last used one
    int incomeMonth = 0;                          // the cycle the opening list shows

    // The catalogue's "AddOneTimeIncomeViewController" with this request handed to it; nullptr when
    // the catalogue has no such screen.
    std::shared_ptr<ui::ViewController> open() const;
};

// The income form's side of the request.
class IncomeFormInput {
public:
    virtual ~IncomeFormInput() = default;
    virtual void takeRequest(const IncomeFormRequest& request) = 0;
};
