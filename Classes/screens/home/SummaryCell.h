#pragma once
// One row of the quick summary: "Income" and "Expenses" on the left, their totals on the right (the
// income in green, the expenses in red).
#include "Platform/ui/TableViewCell.h"

class SummaryCell : public ui::TableViewCell {
public:
    explicit SummaryCell(std::string reuseIdentifier = "SummaryCell");

    const std::shared_ptr<ui::Label>& label1() const { return label1_; }
    const std::shared_ptr<ui::Label>& label2() const { return label2_; }
    const std::shared_ptr<ui::Label>& label3() const { return label3_; }
    const std::shared_ptr<ui::Label>& label4() const { return label4_; }

    void layoutSubviews() override;

private:
    std::shared_ptr<ui::Label> label1_, label2_, label3_, label4_;
};
