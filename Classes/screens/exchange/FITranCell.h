#pragma once
// A row of the pending bank transactions: date and type, amount, name, and the state (a coloured
// mark with "Needs review", or the action a ready row will be processed as on a tinted background).
#include <memory>
#include <string>

#include "Platform/ui/ImageView.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/TableViewCell.h"

class FITranCell : public ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "FITranCell";
    static constexpr double kRowHeight = 57;

    FITranCell();
    void layoutSubviews() override;

    std::shared_ptr<ui::Label> label1;  // date and type
    std::shared_ptr<ui::Label> label2;  // amount
    std::shared_ptr<ui::Label> label3;  // name
    std::shared_ptr<ui::Label> label5;  // state text
    std::shared_ptr<ui::ImageView> mark;
    std::shared_ptr<ui::View> bgView;
};
