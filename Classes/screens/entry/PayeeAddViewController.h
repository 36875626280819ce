#pragma once
// The payee form: adds a payee, or edits or deletes one, and dials its phone number or opens its
// web site. A new name must differ from every payee's name whatever its case (NameFolding). The web
// button opens only http and https addresses ("http://" is added when no scheme is given). While the
// web site or the notes are edited, the view moves up out of the keyboard's way and back after. A
// write that fails shows an error in the status line and the form stays open; otherwise the form
// pops itself and starts the upload.
#include <memory>
#include <optional>
#include <string>

#include "Classes/ledger/core/Payee.h"
#include "Classes/screens/entry/OpenedFields.h"
#include "Platform/ui/ActionSheet.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/TextField.h"
#include "Platform/ui/TextView.h"
#include "Platform/ui/ViewController.h"

class PayeeAddViewController : public ui::ViewController,
                               public ui::TextFieldDelegate,
                               public ui::TextViewDelegate,
                               public ui::ActionSheetDelegate {
public:
    PayeeAddViewController();

    std::optional<Payee> payee;  // the payee edited; none to add one

    // The address the web button opens for the typed text, or nullopt when it is refused.
    static std::optional<std::string> webAddress(const std::string& typed);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override;

    void addUpdatePayee();
    void deletePayee();
    void callPayeePhone();
    void gotoPayeeURL();

    bool textFieldShouldChangeCharacters(ui::TextField& field, ui::TextRange range,
                                         const std::string& replacement) override;
    bool textFieldShouldReturn(ui::TextField& field) override;
    void textFieldDidBeginEditing(ui::TextField& field) override;
    void textFieldDidEndEditing(ui::TextField& field) override;
    bool textViewShouldChangeText(ui::TextView& view, ui::TextRange range, const std::string& replacement) override;
    void textViewDidBeginEditing(ui::TextView& view) override;
    void textViewDidEndEditing(ui::TextView& view) override;
    void actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet, int index) override;

private:
    // What saving the form stores.
    OpenedFields::Fields fields() const;
    OpenedFields opened_;
    bool permitted() const;
    void finish();
    void setCaption(ui::Label& label, const std::string& text);
    // How far the view moves up while the web site (on phones) or the notes are edited, so the
    // keyboard leaves them in sight; 0 where nothing moves.
    double webURLClearance() const;
    double notesClearance() const;
    void moveUp(double amount);
    void moveBack();

    std::shared_ptr<ui::Label> captionName_, captionAccountNumber_, captionPhone_, captionWebURL_, notesCaption_,
        statusMessage_, accountNumberInfo_;
    std::shared_ptr<ui::TextField> name_, accountNumber_, phoneNumber_, webURL_;
    std::shared_ptr<ui::TextView> notes_;
    std::shared_ptr<ui::Button> trashCan_, phoneButton_, webButton_;
    std::shared_ptr<ui::View> innerView_;
    std::shared_ptr<ui::ActionSheet> deletePayeeActionSheet_;
    double movedUpBy_ = 0;
};
