#pragma once
// The two-column cell of the export form: a caption, a value and a note in each column, with an
// arrow beside each value. hideLeft / hideRight hide an arrow; extendLeft lets the left value span
// both columns (and hides the left arrow). clearCell empties the labels and resets the flags.
#include <memory>

#include "Platform/ui/ImageView.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/TableViewCell.h"

class DataEntryCell1 : public ui::TableViewCell {
public:
    explicit DataEntryCell1(const std::string& reuseIdentifier);

    std::shared_ptr<ui::Label> label1, label2, label4;     // left: caption, value, note
    std::shared_ptr<ui::Label> label11, label22, label44;  // right
    std::shared_ptr<ui::ImageView> leftArrow, rightArrow;

    void hideLeft();
    void hideRight();
    void extendLeft();
    void clearCell();
    void layoutSubviews() override;

private:
    bool hideLeft_ = false;
    bool hideRight_ = false;
    bool extendLeft_ = false;
};
