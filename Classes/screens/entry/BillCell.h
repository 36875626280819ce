#pragma once
// The two-line row of one bill: the payee (or the account a transfer bill pays) and the amount on
// top, the due date below, and at the right of the second line the bill's state where the owner
// shows it (the calendar's day list).
#include <memory>
#include <string>

#include "Classes/ledger/core/Bill.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/TableViewCell.h"

class BillCell : public ui::TableViewCell {
public:
    explicit BillCell(const std::string& reuseIdentifier);

    const std::shared_ptr<ui::Label>& label1() const { return label1_; }
    const std::shared_ptr<ui::Label>& label2() const { return label2_; }
    const std::shared_ptr<ui::Label>& label3() const { return label3_; }
    const std::shared_ptr<ui::Label>& label4() const { return label4_; }

    // Fills the first three labels: the name, the amount ("Not set" for none; a bill in another
    // currency shows the amount in that currency) and "Due on: <date>".
    void showBill(const Bill& bill);
    // Fills the fourth label with "Paid", "Overdue" (unpaid, due at or before now: today included)
    // or "Unpaid".
    void showState(const Bill& bill);

    void layoutSubviews() override;
    // The row is found by its name line.
    std::string displayedText() const override { return label1_->text(); }

private:
    std::shared_ptr<ui::Label> label1_, label2_, label3_, label4_;
};
