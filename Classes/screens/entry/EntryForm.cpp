/*
 * Holds the amount state shared by the entry forms and keeps the controls in step with it. A form
 * styles its controls first, which also loads the home currency, and then starts from zero or
 * fills in a stored record. enterAmount sends the current amounts to the pad, and aiControllerDone
 * takes the new ones back and closes it. Saving is a flag here, mirrored in the Save button and
 * the indicator; the derived form does the saving itself.
 */
#include "Classes/screens/entry/EntryForm.h"

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/screens/entry/EntryChildScreens.h"
#include "Classes/screens/entry/EntryFormControls.h"
#include "Classes/screens/entry/EntryFormLook.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Platform/foundation/Format.h"
#include "Platform/ui/BarButtonItem.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/NavigationController.h"

EntryForm::EntryForm(std::string layoutName, const std::string& statusOutlet, bool hasIndicator, NotesLift lift)
    : ViewController(std::move(layoutName)), lift_(lift) {
    outlet("currencyAmount", currencyAmount_);
    outlet("currency", currency_);
    outlet("nativeAmountField", nativeAmountField_);
    outlet(statusOutlet, statusLine_);
    outlet("deviceOwner", deviceOwner_);
    outlet("innerView", innerView_);
    // Without an indicator in the layout statusIndicator_ stays null, which is why
    // styleAmountControls and setSaving test it before use.
    if (hasIndicator) outlet("statusIndicator", statusIndicator_);
    action("enterAmount", [this](ui::View&) { enterAmount(); });
}

bool EntryForm::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    return ScreenLook::allowsOrientation(o);
}

void EntryForm::styleAmountControls() {
    // startWithZeroAmount and showNativeAmount both depend on this value, so the styling has to
    // run before either of them.
    nativeCurrency = BVAppSettings::getNativeCurrency();
    EntryFormControls::captionLook(*statusLine_, 14);
    EntryFormControls::captionLook(*deviceOwner_, 12);
    EntryFormControls::captionLook(*currency_, 9);
    EntryFormLook::amountField(*currencyAmount_);
    currencyAmount_->setBackgroundColor(EntryFormControls::fieldBackground());
    if (statusIndicator_) statusIndicator_->stopAnimating();
}

void EntryForm::startWithZeroAmount() {
    currency_->setText(nativeCurrency);
    currencyAmount_->setText(BVAppSettings::getcFormatInitialValue());
    nativeAmount = BVAppSettings::getcFormatInitialValue();
}

// The equivalent appears just for a foreign amount: with home currency USD, a EUR entry whose
// nativeAmount is "12.50" shows "USD 12.50", while a USD entry shows nothing because the main
// field already says it.
void EntryForm::showNativeAmount() {
    nativeAmountField_->setText(
        currency_->text() == nativeCurrency ? "" : fnd::format("%@ %@", nativeCurrency, nativeAmount));
}

void EntryForm::showOwner(const std::string& deviceName) {
    deviceOwner_->setText(deviceName);
    deviceOwner_->setTextColor(ui::Color::lightGray());
}

void EntryForm::enterAmount() {
    if (!ui::Device::isTablet()) setTitle("");
    EntryChildScreens::openAmountPad(children_, this, nativeCurrency, nativeAmount, currency_->text(),
                                     *currencyAmount_);
}

void EntryForm::aiControllerDone(AmountInputController&, const std::string& currency, const std::string& currencyAmount,
                                 const std::string& amount) {
    currencyAmount_->setText(currencyAmount);
    currency_->setText(currency);
    nativeAmount = amount;
    // showNativeAmount compares the currency label with the home currency and prints nativeAmount,
    // so both must be updated before this call.
    showNativeAmount();
    children_.close();
}

void EntryForm::say(const std::string& message) {
    statusLine_->setText(message);
    statusLine_->setHidden(false);
}

void EntryForm::hideStatus() { statusLine_->setHidden(true); }

void EntryForm::setSaving(bool saving) {
    saving_ = saving;
    // The flag above is set even when the form has no right bar button to disable.
    if (auto save = navigationItem().rightBarButtonItem()) save->setEnabled(!saving);
    if (!statusIndicator_) return;
    if (saving)
        statusIndicator_->startAnimating();
    else
        statusIndicator_->stopAnimating();
}

// Pops only while this form is the top screen. If another screen has come on top by the time this
// is called, popping would remove that one instead.
void EntryForm::popSelf() {
    auto* nav = navigationController();
    if (nav && nav->topViewController().get() == this) nav->popViewController(true);
}

bool EntryForm::textViewShouldBeginEditing(ui::TextView&) {
    EntryFormControls::moveForNotes(*view(), true, lift_.phone, lift_.tabletLandscape);
    return true;
}

bool EntryForm::textViewShouldEndEditing(ui::TextView&) {
    EntryFormControls::moveForNotes(*view(), false, lift_.phone, lift_.tabletLandscape);
    return true;
}

bool EntryForm::textViewShouldChangeText(ui::TextView& textView, ui::TextRange, const std::string& replacement) {
    // Only a replacement that is exactly one newline ends the editing, and returning false keeps
    // it out of the text. Pasted text with newlines among other characters goes in unchanged.
    if (replacement != "\n") return true;
    textView.resignFirstResponder();
    return false;
}

bool EntryForm::textFieldShouldReturn(ui::TextField& field) {
    field.resignFirstResponder();
    return true;
}
