#pragma once
// One row of two tiles on the phone home screen: each tile has a caption, a figure, a second line,
// an icon and a disclosure arrow. The screen fills the texts and icons; the cell places them by the
// screen's height.
#include "Platform/ui/TableViewCell.h"

class HomeViewCell9 : public ui::TableViewCell {
public:
    explicit HomeViewCell9(std::string reuseIdentifier = "HomeViewCell9");

    // Left tile.
    std::shared_ptr<ui::Label> label1, label2, label4;
    std::shared_ptr<ui::ImageView> imageView2;
    // Right tile.
    std::shared_ptr<ui::Label> label11, label22, label44;
    std::shared_ptr<ui::ImageView> imageView22;
    // Moves the right caption down, for a tile without a figure.
    bool pushDownLabel11() const { return pushDownLabel11_; }
    void setPushDownLabel11(bool on);

    void layoutSubviews() override;

private:
    bool pushDownLabel11_ = false;
    std::shared_ptr<ui::ImageView> leftArrow_, rightArrow_;
};
