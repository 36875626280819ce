#pragma once
// What a register or the bill form hands the transfer form when it opens it, and the one door
// through which they open it: the transfer to edit, or the bill to pay (with its transfer once the
// bill is paid).
//
//   auto form = TransferFormRequest{.transfer = TransferFormRequest::storedTransfer(key)}.open();
#include <memory>
#include <optional>

#include "Classes/ledger/core/Bill.h"
#include "Classes/ledger/core/Transfer.h"
#include "Platform/ui/ViewController.h"

struct TransferFormRequest {
    std::optional<Transfer> transfer = {};  // the transfer to edit; none for a new one
    std::optional<Bill> bill = {};          // the bill paid by the transfer; none otherwise

    // The stored transfer `key` as the form takes it (a missing currency reads as the home currency,
    // a missing from amount as the to amount); none when there is no such row.
    static std::optional<Transfer> storedTransfer(int key);

    // The catalogue's "TransferViewController" with this request handed to it; nullptr when the
    // catalogue has no such screen.
    std::shared_ptr<ui::ViewController> open() const;
};

// The transfer form's side of the request: its transfer and bill properties.
class TransferFormInput {
public:
    virtual ~TransferFormInput() = default;
    virtual void takeRequest(const TransferFormRequest& request) = 0;
};
