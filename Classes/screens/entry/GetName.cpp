/*
 * Asks for one line of text and hands it to a delegate. The constructor binds the two outlets that
 * viewDidLoad configures, so the opener must set the title, caption and isEmail before the view
 * loads. Save goes through saveField and Cancel through returnToPrevious.
 */
#include "Classes/screens/entry/GetName.h"

#include "Classes/screens/look/ScreenLook.h"
#include "Classes/screens/look/Theme.h"
#include "Classes/screens/look/UIColor_myadditions.h"
#include "Platform/foundation/Localize.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/PopoverController.h"

GetName::GetName() : ViewController("GetName") {
    outlet("caption", caption_);
    outlet("textField", textField_);
}

void GetName::viewDidLoad() {
    ScreenLook::tintNavigationBar(*this);
    navigationItem().setRightBarButtonItem(ui::BarButtonItem::withTitle(L("Save"), ui::BarButtonItemStyle::Done,
                                                                        [this](ui::BarButtonItem&) { saveField(); }));
    navigationItem().setLeftBarButtonItem(ui::BarButtonItem::withTitle(
        L("Cancel"), ui::BarButtonItemStyle::Bordered, [this](ui::BarButtonItem&) { returnToPrevious(); }));
    navigationItem().setTitle(titleString);
    caption_->setText(captionString);
    caption_->setFont(ui::Font::system(14));
    caption_->setTextColor(UIColor_myadditions::bwTextColor());
    caption_->setShadowColor(UIColor_myadditions::shadowColor());
    caption_->setShadowOffset({0, 1});
    textField_->setFont(ui::Font::system(14));
    if (isEmail) {
        textField_->setKeyboardType(ui::KeyboardType::EmailAddress);
        textField_->setAutocapitalizationType(ui::AutocapitalizationType::None);
    }
    Theme::customizePopupView(*this);
    // Focus comes last, once the keyboard type and capitalization have been chosen.
    textField_->becomeFirstResponder();
}

bool GetName::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    return ScreenLook::allowsOrientation(o);
}

// The text is passed on untrimmed and unchecked, and an empty field is answered too. This method
// does not close the screen, so leaving it is up to the delegate; with no delegate, Save has no
// effect.
void GetName::saveField() {
    if (delegate) delegate->childControllerDone(*this, false, delegateContext, textField_->text(), nullptr);
}

void GetName::returnToPrevious() {
    auto* nav = navigationController();
    // Without a navigation controller there is no stack to pop, so Cancel does nothing.
    if (!nav) return;
    // In a popover the screen is the root of its own stack and cannot be popped: Cancel leaves the
    // popover as a tap outside it does, without an answer.
    if (auto* popover = popoverController(); popover && nav->viewControllers().size() == 1)
        popover->tapOutside();
    else
        nav->popViewController(true);
}
