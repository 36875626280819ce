#pragma once
// One row of the tablet home screen's menu: icon, title, figure and a second line under the figure.
#include "Platform/ui/TableViewCell.h"

class HomeViewCell : public ui::TableViewCell {
public:
    explicit HomeViewCell(std::string reuseIdentifier = "HomeViewCell");

    std::shared_ptr<ui::Label> label1, label2, label4;
    std::shared_ptr<ui::ImageView> imageView2;

    void layoutSubviews() override;
};
