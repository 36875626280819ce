#pragma once
// One entry of a forecast: what it is (label1) and its amount (label2) on top, its date with a note
// (label3) and the balance after it (label4) below. The amount and balance column sits 225 points
// from the right edge.
#include <memory>
#include <string>

#include "Platform/ui/Label.h"
#include "Platform/ui/TableViewCell.h"

class FCCell : public ui::TableViewCell {
public:
    explicit FCCell(const std::string& reuseIdentifier);

    const std::shared_ptr<ui::Label>& label1() const { return label1_; }
    const std::shared_ptr<ui::Label>& label2() const { return label2_; }
    const std::shared_ptr<ui::Label>& label3() const { return label3_; }
    const std::shared_ptr<ui::Label>& label4() const { return label4_; }

    void layoutSubviews() override;
    std::string displayedText() const override { return label1_->text(); }

    // A label of the forecast rows: clear background, the app's regular face.
    static std::shared_ptr<ui::Label> rowLabel(ui::Rect frame, double size, ui::Color color,
                                               ui::TextAlignment alignment, const char* outlet);

private:
    std::shared_ptr<ui::Label> label1_, label2_, label3_, label4_;
};
