#pragma once
// One line of text (an e-mail address on the settings and export screens). The field starts empty
// with the keyboard up. Save answers (self, NO, the context tag, the text exactly as typed, null);
// Cancel leaves without an answer.
#include <memory>
#include <string>

#include "Classes/screens/entry/ChildViewControllerDelegate.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/TextField.h"
#include "Platform/ui/ViewController.h"

class GetName : public ui::ViewController {
public:
    GetName();

    std::string titleString;
    std::string captionString;
    ChildViewControllerDelegate* delegate = nullptr;  // not retained
    fnd::Value delegateContext;
    bool isEmail = false;  // the e-mail keyboard, no capitals

    void viewDidLoad() override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override;
    void saveField();
    void returnToPrevious();

private:
    std::shared_ptr<ui::Label> caption_;
    std::shared_ptr<ui::TextField> textField_;
};
