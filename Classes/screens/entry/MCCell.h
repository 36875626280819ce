#pragma once
// One entry of a split over categories: the subcategory's icon, the category name above the
// subcategory name, and the amount on the right. Laid out for a 320-point row; a wider row gives
// its extra width to the names and keeps the amount at the same distance from its right edge.
#include <memory>

#include "Platform/ui/ImageView.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/TableViewCell.h"

class MCCell : public ui::TableViewCell {
public:
    explicit MCCell(const std::string& reuseIdentifier);

    const std::shared_ptr<ui::Label>& label1() const { return label1_; }  // category
    const std::shared_ptr<ui::Label>& label2() const { return label2_; }  // amount
    const std::shared_ptr<ui::Label>& label3() const { return label3_; }  // subcategory
    const std::shared_ptr<ui::ImageView>& imageView2() const { return imageView2_; }
    void layoutSubviews() override;

    // What a row wider than the 320 points of its layout has to spare.
    static double extraWidth(double rowWidth);

private:
    std::shared_ptr<ui::Label> label1_, label2_, label3_;
    std::shared_ptr<ui::ImageView> imageView2_;
};
