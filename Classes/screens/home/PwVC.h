#pragma once
// The lock container: shows the lock panel the application delegate built, centred horizontally.
#include "Platform/ui/ViewController.h"

class PwVC : public ui::ViewController {
public:
    const std::shared_ptr<ui::View>& pView() const { return pView_; }
    // Assign before the view loads.
    void setPView(std::shared_ptr<ui::View> view) { pView_ = std::move(view); }

    void viewDidLoad() override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) override;

private:
    std::shared_ptr<ui::View> pView_;
};
