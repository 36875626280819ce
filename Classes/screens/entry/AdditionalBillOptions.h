#pragma once
// "Bill Options": what the bill form does not show of a bill - the category and subcategory its
// payment is booked to (bills paid by an expense), the paying account and the notes. It writes
// nothing: Save answers the four values through ChildViewControllerDelegate2 (the screen, YES, the
// context tag, the category key, the subcategory key, the pay-from account key and the notes); the
// keys are looked up from the shown names then, and keep their values when no such pair exists.
// Leaving without Save answers nothing.
#include <memory>
#include <string>

#include "Classes/screens/entry/CategoryViewController.h"
#include "Classes/screens/entry/ChildScreenHost.h"
#include "Classes/screens/entry/ChildViewControllerDelegate.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/TextField.h"
#include "Platform/ui/TextView.h"
#include "Platform/ui/ViewController.h"

class AdditionalBillOptions : public ui::ViewController,
                              public CategorySelectControllerDelegate,
                              public ChildViewControllerDelegate,
                              public ui::TextViewDelegate {
public:
    AdditionalBillOptions();

    // Set by the opener before the screen is shown.
    int catKey = 0;
    int subCatKey = 0;
    int payFromAccountKey = 0;
    std::string notesText;
    bool hideCategory = false;                         // a bill paid by transfer has no category
    ChildViewControllerDelegate2* delegate = nullptr;  // not retained
    fnd::Value delegateContext;

    const ChildScreenHost& childScreens() const { return children_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void saveOptions();
    void selectCategory();
    void selectPayFromAccount();

    void categorySelectControllerSelectedCategory(const std::string& category, const std::string& subCategory,
                                                  int categoryKey, int subCategoryKey) override;
    void childControllerDone(ui::ViewController& controller, bool parentNeedsReload, const fnd::Value& extraParam,
                             const fnd::Value& extraParam2, const fnd::Value& extraParam3) override;
    bool textViewShouldChangeText(ui::TextView& textView, ui::TextRange range, const std::string& replacement) override;

private:
    void hideCategoryPart();

    std::shared_ptr<ui::Label> categoryCaption_, payFromCaption_, notesCaption_;
    std::shared_ptr<ui::TextField> category_, subCategory_, payFrom_;
    std::shared_ptr<ui::Button> categorySelectButton_, categorySelectButton2_, payFromSelectButton_;
    std::shared_ptr<ui::TextView> notes_;
    ChildScreenHost children_{*this};
};
