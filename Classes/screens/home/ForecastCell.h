#pragma once
// One cycle of the income and expense forecast: its month (label1), and beside the captions
// "Income", "Expenses" and "Balance" its income (label2), expenses (label3) and balance (label6),
// whose column sits 120 points from the right edge.
#include <memory>
#include <string>

#include "Platform/ui/Label.h"
#include "Platform/ui/TableViewCell.h"

class ForecastCell : public ui::TableViewCell {
public:
    explicit ForecastCell(const std::string& reuseIdentifier);

    const std::shared_ptr<ui::Label>& label1() const { return label1_; }
    const std::shared_ptr<ui::Label>& label2() const { return label2_; }
    const std::shared_ptr<ui::Label>& label3() const { return label3_; }
    const std::shared_ptr<ui::Label>& label6() const { return label6_; }

    void layoutSubviews() override;
    std::string displayedText() const override { return label1_->text(); }

private:
    std::shared_ptr<ui::Label> label1_, label2_, label3_, label4_, label5_, label6_, label7_;
};
