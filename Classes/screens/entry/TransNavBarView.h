#pragma once
// The title view of paged lists: a title and a subtitle between two ring buttons captioned "Newer"
// (left) and "Older" (right). The owner connects and enables the buttons and writes the texts.
#include <memory>

#include "Platform/ui/Button.h"
#include "Platform/ui/Label.h"

class TransNavBarView : public ui::View {
public:
    // Owners pass (69, 0, 182, 44).
    explicit TransNavBarView(ui::Rect frame);

    const std::shared_ptr<ui::Button>& prevButton() const { return prevButton_; }
    const std::shared_ptr<ui::Label>& label() const { return label_; }
    const std::shared_ptr<ui::Label>& label2() const { return label2_; }
    const std::shared_ptr<ui::Button>& nextButton() const { return nextButton_; }

    // The parts keep their places whatever the view's size; "Newer" reaches past the left edge.
    void layoutSubviews() override;

private:
    std::shared_ptr<ui::Button> prevButton_;
    std::shared_ptr<ui::Label> label_, label2_;
    std::shared_ptr<ui::Button> nextButton_;
    std::shared_ptr<ui::Label> older_, newer_;
};
