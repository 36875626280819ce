#pragma once
// Picks one calendar day: a caption chosen by the opener, the day written out in words and a wheel of
// days. "Select" answers (self, NO, the context tag, the wheel's date, null); "Cancel" (phones only)
// answers (self, NO, the tag, null, null): a null date is no choice.
#include <memory>
#include <optional>
#include <string>

#include "Classes/screens/entry/ChildViewControllerDelegate.h"
#include "Platform/ui/DatePicker.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/ViewController.h"

class DatePickerViewController : public ui::ViewController {
public:
    ChildViewControllerDelegate* delegate = nullptr;  // not retained
    fnd::Value delegateContext;
    std::optional<fnd::Date> date;         // shown first; none: now
    std::optional<fnd::Date> minimumDate;  // the earliest day the wheel allows; none: no bound
    std::string labelString;               // the caption

    void viewDidLoad() override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override;
    void saveDate();
    void returnToPrevious();
    // The wheel turned: the written-out day follows it.
    void changedDate();

    std::shared_ptr<ui::DatePicker> datePicker() const { return datePicker_; }
    std::shared_ptr<ui::Label> label1() const { return label1_; }
    std::shared_ptr<ui::Label> label2() const { return label2_; }

private:
    std::shared_ptr<ui::DatePicker> datePicker_;
    std::shared_ptr<ui::Label> label1_;
    std::shared_ptr<ui::Label> label2_;
};
