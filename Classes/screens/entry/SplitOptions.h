#pragma once
// The "Additional Options" screen: over how many months (1, 2, 3, 6, 10 or 12) the expense form
// divides one payment. Save answers (self, YES, the context tag, the chosen number as text, null).
#include <memory>

#include "Classes/screens/entry/ChildViewControllerDelegate.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/SegmentedControl.h"
#include "Platform/ui/ViewController.h"

class SplitOptions : public ui::ViewController {
public:
    SplitOptions();

    int selectedOption = 1;                           // the months chosen so far; a count not offered selects 1
    ChildViewControllerDelegate* delegate = nullptr;  // not retained
    fnd::Value delegateContext;

    void viewDidLoad() override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override;
    void savePeriods();
    void showSplitInfo();

private:
    std::shared_ptr<ui::Label> caption_;
    std::shared_ptr<ui::SegmentedControl> periodSegementedControl_;
    std::shared_ptr<ui::Label> monthsCaption_;
    std::shared_ptr<ui::Button> infoButton_;
};
