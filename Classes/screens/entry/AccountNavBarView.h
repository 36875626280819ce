#pragma once
// The common title view: a title above a subtitle, both centred across 182 points. The title is the
// regular face at 18 points on larger phones and 16 elsewhere, decided when the view is made.
#include <memory>

#include "Platform/ui/Label.h"

class AccountNavBarView : public ui::View {
public:
    // Owners pass (69, 0, 182, 44).
    explicit AccountNavBarView(ui::Rect frame);

    const std::shared_ptr<ui::Label>& label() const { return label_; }
    const std::shared_ptr<ui::Label>& label2() const { return label2_; }

    // The parts keep their places whatever the view's size.
    void layoutSubviews() override;

protected:
    AccountNavBarView(ui::Rect frame, std::shared_ptr<ui::Label> title);

private:
    std::shared_ptr<ui::Label> label_, label2_;
};
