#pragma once
// The title view of screens that step through months or cycles: a "previous" ring button, a title,
// a subtitle and a "next" ring button, placed for a title area 182 points wide. The owner connects
// the buttons and writes both texts whenever the month changes; the view holds no month.
#include <memory>

#include "Platform/ui/Button.h"
#include "Platform/ui/Label.h"

class BudgetNavBarView : public ui::View {
public:
    // Owners pass (69, 0, 182, 44).
    explicit BudgetNavBarView(ui::Rect frame);

    const std::shared_ptr<ui::Button>& prevButton() const { return prevButton_; }
    const std::shared_ptr<ui::Label>& label() const { return label_; }
    const std::shared_ptr<ui::Label>& label2() const { return label2_; }
    const std::shared_ptr<ui::Button>& nextButton() const { return nextButton_; }

    // The parts keep their places whatever the view's size.
    void layoutSubviews() override;

private:
    std::shared_ptr<ui::Button> prevButton_;
    std::shared_ptr<ui::Label> label_, label2_;
    std::shared_ptr<ui::Button> nextButton_;
};
