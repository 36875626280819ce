/*
 * Shows a payee's fields for editing, or empty ones for a new payee, and stores them through
 * PayeeSync. The member payee decides between the two and has to be set before the view loads,
 * because viewDidLoad fills the fields, hides the trash button and takes the opening snapshot by
 * it. Saving and deleting both ask permitted() first, put a failure in the status line and end in
 * finish(). The editing callbacks shift innerView_ and share movedUpBy_ to undo the shift.
 */
#include "Classes/screens/entry/PayeeAddViewController.h"

#include <cctype>

#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/DbSync.h"
#include "Classes/ledger/sync/PayeeSync.h"
#include "Classes/ledger/sync/SyncServer.h"
#include "Classes/ledger/sync/WriteRules.h"
#include "Classes/screens/entry/NameFolding.h"
#include "Classes/screens/entry/TypingBounds.h"
#include "Classes/screens/look/ImageCache.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Classes/screens/look/Theme.h"
#include "Classes/screens/look/UIColor_myadditions.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Sql.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/Layout.h"
#include "Platform/ui/NavigationController.h"

namespace {

// Percent-escapes the bytes a URL cannot carry as they are; the URL's own punctuation stays.
std::string percentEscaped(const std::string& text) {
    // The percent sign is kept, so text that is already escaped is not escaped twice: "a%20b"
    // stays as it is, while "a b" becomes "a%20b". Other bytes are escaped one by one, so in the C
    // locale "é" in UTF-8 becomes "%C3%A9".
    static const std::string kept = "-._~:/?#[]@!$&'()*+,;=%";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || kept.find(static_cast<char>(c)) != std::string::npos)
            out += static_cast<char>(c);
        else
            out += fnd::format("%%%02X", static_cast<int>(c));
    }
    return out;
}

// The scheme a text starts with ("mailto" of "mailto:x"), or "" when it names none. A part before
// the first colon with a dot in it is a host ("www.example.com:8080"), not a scheme.
std::string schemeOf(const std::string& text) {
    const auto colon = text.find(':');
    if (colon == std::string::npos || colon == 0) return "";
    const std::string part = text.substr(0, colon);
    if (!std::isalpha(static_cast<unsigned char>(part[0]))) return "";
    for (unsigned char c : part)
        if (!std::isalnum(c) && c != '+' && c != '-') return "";
    std::string lower;
    for (unsigned char c : part) lower += static_cast<char>(std::tolower(c));
    return lower;
}

void setButtonTemplateImage(ui::Button& button, const std::string& name) {
    // Without an image the button keeps the look it has.
    if (auto image = ImageCache::getTemplateImage(name)) {
        button.setImage(*image, ui::ControlState::Normal);
        button.setImage(*image, ui::ControlState::Highlighted);
    }
}

}  // namespace

std::optional<std::string> PayeeAddViewController::webAddress(const std::string& typed) {
    if (typed.empty()) return std::nullopt;
    const std::string scheme = schemeOf(typed);
    if (scheme.empty()) return "http://" + percentEscaped(typed);
    if (scheme != "http" && scheme != "https") return std::nullopt;
    return percentEscaped(typed);
}

PayeeAddViewController::PayeeAddViewController()
    : ViewController(ui::Layout::forDevice("PayeeView", "PayeeView", "PayeeView_iPad")) {
    // viewDidLoad uses these controls without a null check, so each has to be bound by then.
    outlet("captionName", captionName_);
    outlet("captionAccountNumber", captionAccountNumber_);
    outlet("captionPhone", captionPhone_);
    outlet("captionWebURL", captionWebURL_);
    outlet("notesCaption", notesCaption_);
    outlet("statusMessage", statusMessage_);
    outlet("accountNumberInfo", accountNumberInfo_);
    outlet("name", name_);
    outlet("accountNumber", accountNumber_);
    outlet("phoneNumber", phoneNumber_);
    outlet("webURL", webURL_);
    outlet("notes", notes_);
    outlet("trashCan", trashCan_);
    outlet("phoneButton", phoneButton_);
    outlet("webButton", webButton_);
    outlet("innerView", innerView_);
    action("deletePayee", [this](ui::View&) { deletePayee(); });
    action("callPayeePhone", [this](ui::View&) { callPayeePhone(); });
    action("gotoPayeeURL", [this](ui::View&) { gotoPayeeURL(); });
}

void PayeeAddViewController::setCaption(ui::Label& label, const std::string& text) {
    label.setText(text);
    label.setFont(ui::Font::system(14));
    label.setTextColor(UIColor_myadditions::bwTextColor());
    label.setShadowColor(UIColor_myadditions::shadowColor());
    label.setShadowOffset({0, 1});
}

void PayeeAddViewController::viewDidLoad() {
    name_->setMaxLength(TypingBounds::kName);
    accountNumber_->setMaxLength(TypingBounds::kAccountNumber);
    phoneNumber_->setMaxLength(TypingBounds::kPhoneNumber);
    webURL_->setMaxLength(TypingBounds::kWebAddress);
    notes_->setMaxLength(TypingBounds::kNotes);
    setCaption(*captionName_, L("Name"));
    setCaption(*captionAccountNumber_, L("Account Number"));
    setCaption(*captionPhone_, L("Phone"));
    setCaption(*captionWebURL_, L("Web Site"));
    setCaption(*notesCaption_, L("Notes"));
    setCaption(*statusMessage_, "");
    setCaption(*accountNumberInfo_, L("Optional field. Do not enter sensitive information."));
    // setCaption has just given this label the common font and colour, so the smaller size and the
    // other colour must be set after it.
    accountNumberInfo_->setFont(ui::Font::system(9));
    accountNumberInfo_->setTextColor(UIColor_myadditions::appTextColor2());
    setButtonTemplateImage(*trashCan_, "Garbage.png");
    setButtonTemplateImage(*phoneButton_, "Phone.png");
    setButtonTemplateImage(*webButton_, "Internet.png");
    for (auto* field : {name_.get(), accountNumber_.get(), phoneNumber_.get(), webURL_.get()}) {
        field->setFont(ui::Font::system(14));
        field->setBackgroundColor(ui::Color::rgb(250, 250, 250));
        field->setAutocorrection(false);
        field->setReturnKeyType(ui::ReturnKeyType::Done);
        field->setDelegate(this);
    }
    notes_->setFont(ui::Font::system(14));
    notes_->setBackgroundColor(ui::Color::rgb(250, 250, 250));
    notes_->setCornerRadius(6);
    notes_->setBorder(1, ui::Color::white(2.0 / 3.0, ui::Device::isTablet() ? 0.25 : 0.4));
    notes_->setDelegate(this);
    name_->setAutocapitalizationType(ui::AutocapitalizationType::Words);
    accountNumber_->setKeyboardType(ui::KeyboardType::NumbersAndPunctuation);
    accountNumber_->setAutocapitalizationType(ui::AutocapitalizationType::Words);
    phoneNumber_->setKeyboardType(ui::KeyboardType::NumbersAndPunctuation);
    phoneNumber_->setAutocapitalizationType(ui::AutocapitalizationType::None);
    webURL_->setKeyboardType(ui::KeyboardType::URL);
    webURL_->setAutocapitalizationType(ui::AutocapitalizationType::None);
    if (payee) {
        name_->setText(payee->name);
        accountNumber_->setText(payee->accountNumber);
        phoneNumber_->setText(payee->phoneNumber);
        webURL_->setText(payee->webURL);
        notes_->setText(payee->notes);
        // Taken from the controls after they are filled, not from payee, so that saving compares
        // like with like even if a control alters the text it is given. For a new payee nothing is
        // kept, so unchanged() stays false and the save goes on to the insert.
        opened_.keep(fields());
    } else {
        trashCan_->setHidden(true);
    }
    navigationItem().setRightBarButtonItem(ui::BarButtonItem::withTitle(
        L("Save"), ui::BarButtonItemStyle::Done, [this](ui::BarButtonItem&) { addUpdatePayee(); }));
    // Dialling is offered only where the device model is "iPhone".
    phoneButton_->setHidden(ui::Device::model() != "iPhone");
    Theme::customizeFormView(*this, innerView_.get());
    ScreenLook::tintNavigationBar(*this);
    deletePayeeActionSheet_ = std::make_shared<ui::ActionSheet>(
        L("Delete this Payee record and associated Bills? Expense entries for this payee will no longer be "
          "associated with any payee."),
        this, L("Cancel"), L("OK"));
}

void PayeeAddViewController::viewWillAppear(bool) { setTitle(payee ? L("Update Payee") : L("Add Payee")); }

bool PayeeAddViewController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    return ScreenLook::allowsOrientation(o);
}

// A new payee, or a ledger outside a group, needs no check. Otherwise the device that the stored
// row names as its origin decides. That id arrives as text, and atoi turns an empty result into 0.
bool PayeeAddViewController::permitted() const {
    if (!payee || !SyncServer::isInAGroup()) return true;
    const std::string origin = Utilities::getSingleValueFromSql(
        fnd::sql("SELECT deviceIdKey FROM Payee WHERE key = %d;", payee->key), "Couldn't get deviceIdKey for Payee");
    return SyncServer::opOkayForSync(std::atoi(origin.c_str()));
}

// Both the opening snapshot and the save use this list. A field added to the form has to be added
// here too, or a change to it alone would count as no change and be dropped.
OpenedFields::Fields PayeeAddViewController::fields() const {
    return {name_->text(), accountNumber_->text(), phoneNumber_->text(), webURL_->text(), notes_->text()};
}

void PayeeAddViewController::addUpdatePayee() {
    if (!permitted()) return;
    const std::string name = name_->text();
    if (name.empty()) {
        statusMessage_->setText(L("Name required"));
        return;
    }
    bool written = false;
    if (opened_.unchanged(fields())) {
        // Counts as a success, so the form closes through finish() as after a real write.
        written = true;  // nothing to store
    } else if (payee) {
        written = PayeeSync::updatePayee(*payee, name, accountNumber_->text(), phoneNumber_->text(), webURL_->text(),
                                         notes_->text());
    } else {
        // Checked before the insert, so a duplicate leaves the ledger untouched and the typed text
        // in the form.
        if (NameFolding::payeeNameTaken(name)) {
            statusMessage_->setText(L("A payee with this name already exists"));
            return;
        }
        const int key =
            PayeeSync::addPayee(name, accountNumber_->text(), phoneNumber_->text(), webURL_->text(), notes_->text());
        // Key 0 means that no payee was added. lastUsedPayee is set only for a real key, so it is
        // not overwritten after a failed insert.
        written = key != 0;
        if (written)
            Utilities::runSql(fnd::sql("UPDATE Settings SET lastUsedPayee = %d;", key), "Couldn't set lastUsedPayee");
    }
    if (!written) {
        statusMessage_->setText(WriteRules::failureText(L("The payee could not be saved.")));
        return;
    }
    finish();
}

// Only asks for confirmation; the deletion itself happens in actionSheetClickedButtonAtIndex. The
// permission is checked here, before the sheet appears.
void PayeeAddViewController::deletePayee() {
    if (!payee || !permitted()) return;
    deletePayeeActionSheet_->showInView(*view());
}

void PayeeAddViewController::actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet, int index) {
    // Any button other than the destructive one leaves the payee alone. payee is tested again
    // because it is dereferenced below.
    if (index != sheet.destructiveButtonIndex() || !payee) return;
    if (!PayeeSync::deletePayee(*payee)) {
        statusMessage_->setText(L("The payee could not be deleted."));
        return;
    }
    finish();
}

// Callers make this their last step, and no member is used after the pop, so nothing here needs
// the form to outlive it.
void PayeeAddViewController::finish() {
    if (navigationController()) navigationController()->popViewController(true);
    DbSync::fireUpdates();
}

void PayeeAddViewController::callPayeePhone() {
    // Spaces and other bytes a URL cannot hold are escaped: "555 0100" opens "tel:555%200100".
    ui::Application::shared().openURL("tel:" + percentEscaped(phoneNumber_->text()));
}

void PayeeAddViewController::gotoPayeeURL() {
    // A refused or empty address makes the tap do nothing.
    if (auto address = webAddress(webURL_->text())) ui::Application::shared().openURL(*address);
}

bool PayeeAddViewController::textFieldShouldChangeCharacters(ui::TextField& field, ui::TextRange,
                                                             const std::string& replacement) {
    // Only the phone number is filtered. An empty replacement is a deletion and has to pass, or
    // typed digits could not be removed.
    if (&field != phoneNumber_.get() || replacement.empty()) return true;
    return std::string("0123456789-+").find(replacement) != std::string::npos;
}

bool PayeeAddViewController::textFieldShouldReturn(ui::TextField& field) { return field.resignFirstResponder(); }

double PayeeAddViewController::webURLClearance() const { return ui::Device::isTablet() ? 0 : 75; }

double PayeeAddViewController::notesClearance() const {
    // Phones use 170 in both orientations. Tablets use 50 in landscape and 0 in portrait, and
    // moveUp ignores 0.
    if (!ui::Device::isTablet()) return 170;
    return ui::isLandscape(interfaceOrientation()) ? 50 : 0;
}

// The container places the screen's view itself, so the form's content moves inside it: its origin
// by the amount, its height growing by the same, so its bottom stays in place. It moves back by what
// it moved, whatever the orientation has become meanwhile.
void PayeeAddViewController::moveUp(double amount) {
    // Only one shift can be in force, as movedUpBy_ holds a single amount; a second would
    // overwrite the first and moveBack could not undo both. For example, a frame at y 0 with
    // height 400 moved by 75 gets y -75 and height 475, so its bottom stays at 400.
    if (amount == 0 || movedUpBy_ > 0) return;
    ui::Rect frame = innerView_->frame();
    frame.y -= amount;
    frame.height += amount;
    innerView_->setFrame(frame);
    movedUpBy_ = amount;
}

void PayeeAddViewController::moveBack() {
    // Nothing to undo, so an end of editing without a shift before it changes nothing.
    if (movedUpBy_ == 0) return;
    ui::Rect frame = innerView_->frame();
    frame.y += movedUpBy_;
    frame.height -= movedUpBy_;
    innerView_->setFrame(frame);
    // Cleared only after the frame has used it; until it is 0 again, moveUp refuses to move.
    movedUpBy_ = 0;
}

void PayeeAddViewController::textFieldDidBeginEditing(ui::TextField& field) {
    // Of the single-line fields only the web address shifts the form; the others are edited in
    // place.
    if (&field == webURL_.get()) moveUp(webURLClearance());
}

void PayeeAddViewController::textFieldDidEndEditing(ui::TextField& field) {
    if (&field == webURL_.get()) moveBack();
}

// The notes are the one text view that has this form as its delegate, so the view needs no
// comparison.
void PayeeAddViewController::textViewDidBeginEditing(ui::TextView&) { moveUp(notesClearance()); }

void PayeeAddViewController::textViewDidEndEditing(ui::TextView&) { moveBack(); }

bool PayeeAddViewController::textViewShouldChangeText(ui::TextView& view, ui::TextRange,
                                                      const std::string& replacement) {
    // A lone newline is the return key: it ends editing and is refused, so it never reaches the
    // text. Longer replacements that contain a newline, such as pasted lines, pass unchanged.
    if (replacement != "\n") return true;
    view.resignFirstResponder();
    return false;
}
