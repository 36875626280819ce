#pragma once
// What a list hands the bill form when it opens it, and the one door through which every list opens
// it. The four modes follow from the request: a new bill (nothing set), a bill (`bill`), a new
// recurring bill (`createRecurringBill`) and a recurring bill (`recurringBill`). The form's screen
// takes the request by implementing BillFormInput; until it does, the catalogue's entry opens as it
// is, without the request.
//
//   auto form = BillFormRequest{.bill = row}.open();
#include <memory>
#include <optional>

#include "Classes/ledger/core/Bill.h"
#include "Classes/ledger/core/RecurringBill.h"
#include "Platform/ui/ViewController.h"

struct BillFormRequest {
    std::optional<Bill> bill;                    // the bill to edit, view or pay
    std::optional<RecurringBill> recurringBill;  // the schedule to edit
    bool createRecurringBill = false;            // a new schedule rather than a new one-time bill

    // The catalogue's "BillAddViewController" with this request handed to it; nullptr when the
    // catalogue has no such screen.
    std::shared_ptr<ui::ViewController> open() const;
};

// The bill form's side of the request: its bill, recurringBill and createRecurringBill properties.
class BillFormInput {
public:
    virtual ~BillFormInput() = default;
    virtual void takeRequest(const BillFormRequest& request) = 0;
};
