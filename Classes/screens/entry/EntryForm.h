#pragma once
// What the income form and the recurring forms share as screens: the amount with its currency and
// its home-currency equivalent (from the amount pad), the status line, a Save that does nothing
// once a save has started, the child screens' host, and the notes' keyboard handling (Return ends
// the editing, a typed newline too, and the view moves out of the keyboard's way).
//
// The layout names the controls "currencyAmount", "currency", "nativeAmountField", "innerView",
// "deviceOwner", the status line and, when the form has one, "statusIndicator".
#include <memory>
#include <string>

#include "Classes/screens/entry/AmountInputController.h"
#include "Classes/screens/entry/ChildScreenHost.h"
#include "Classes/screens/entry/OpenedFields.h"
#include "Platform/ui/ActivityIndicatorView.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/TextField.h"
#include "Platform/ui/TextView.h"
#include "Platform/ui/ViewController.h"

class EntryForm : public ui::ViewController,
                  public ui::TextFieldDelegate,
                  public ui::TextViewDelegate,
                  public AmountInputControllerDelegate {
public:
    // How far the view moves up while the notes are edited: on phones, and on tablets in landscape.
    struct NotesLift {
        double phone = 0;
        double tabletLandscape = 0;
    };

    std::string nativeCurrency;  // the home currency
    std::string nativeAmount;    // the home-currency amount that will be saved

    bool saving() const { return saving_; }
    void enterAmount();
    void aiControllerDone(AmountInputController& controller, const std::string& currency,
                          const std::string& currencyAmount, const std::string& nativeAmount) override;

    bool textViewShouldBeginEditing(ui::TextView& textView) override;
    bool textViewShouldEndEditing(ui::TextView& textView) override;
    bool textViewShouldChangeText(ui::TextView& textView, ui::TextRange range, const std::string& replacement) override;
    bool textFieldShouldReturn(ui::TextField& field) override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override;

protected:
    EntryForm(std::string layoutName, const std::string& statusOutlet, bool hasIndicator, NotesLift lift);

    // The look every such form gives its amount controls; the home currency and the amount of a new
    // entry (the home currency's zero).
    void styleAmountControls();
    void startWithZeroAmount();
    void showNativeAmount();
    // The owner of a row being changed, shown in light grey in a sync group.
    void showOwner(const std::string& deviceName);
    void say(const std::string& message);
    void hideStatus();
    // Disables Save (and runs the indicator) while a save or a delete is under way.
    void setSaving(bool saving);
    void popSelf();

    std::shared_ptr<ui::TextField> currencyAmount_;
    std::shared_ptr<ui::Label> currency_, nativeAmountField_, statusLine_, deviceOwner_;
    std::shared_ptr<ui::ActivityIndicatorView> statusIndicator_;
    std::shared_ptr<ui::View> innerView_;
    ChildScreenHost children_{*this};
    OpenedFields opened_;  // the stored record as the form opened on it

private:
    NotesLift lift_;
    bool saving_ = false;
};
