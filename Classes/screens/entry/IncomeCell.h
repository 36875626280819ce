#pragma once
// A two-line list row of four labels that its owner fills: by convention a name (label1) and an
// amount (label2) on top, a secondary line (label3) and a second figure (label4) below, and a spare
// narrow label (mark) at the left edge. The right-hand column sits 225 points from the right on
// tablets, 220 on larger phones, and at x 70 on small phones.
#include <memory>
#include <string>

#include "Platform/ui/TableViewCell.h"

class IncomeCell : public ui::TableViewCell {
public:
    explicit IncomeCell(const std::string& reuseIdentifier);

    const std::shared_ptr<ui::Label>& label1() const { return label1_; }
    const std::shared_ptr<ui::Label>& label2() const { return label2_; }
    const std::shared_ptr<ui::Label>& label3() const { return label3_; }
    const std::shared_ptr<ui::Label>& label4() const { return label4_; }
    const std::shared_ptr<ui::Label>& mark() const { return mark_; }
    // Writes all four texts at once, so a reused row keeps nothing of the row it showed before.
    void setTexts(std::string name, std::string amount, std::string detail, std::string figure = {});

    void layoutSubviews() override;
    // The row is found by its name.
    std::string displayedText() const override { return label1_->text(); }

private:
    std::shared_ptr<ui::Label> label1_, label2_, label3_, label4_, mark_;
};
