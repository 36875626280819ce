#pragma once
// The "Transfer" form: moves money from one account to another, in one currency or two, on a date
// and with notes. It adds a transfer, edits or deletes one, pays a bill of the transfer kind (the
// to account then being the bill's, the paying account any, the bill's own to start with), and shows a
// bill paid before transfers were kept - its old account-log movement - read-only. A bill is paid at
// what it is worth: where a rate it needs is unknown, Transfer asks for it (as the amount pad does)
// and keeps it.
//
// The amount must not be 0; the checks run in a fixed order and the first failure is shown in the
// status label. "Transfer Complete" appears only after the write succeeded; then the Transfer
// button stays disabled, so one form saves at most once. A failed write says so and leaves the
// form editable. The form answers nothing to its opener and is left with the back button.
#include <memory>
#include <string>

#include "Classes/ledger/core/Bill.h"
#include "Classes/ledger/core/Transfer.h"
#include "Classes/screens/entry/AmountInputController.h"
#include "Classes/screens/entry/ChildScreenHost.h"
#include "Classes/screens/entry/ChildViewControllerDelegate.h"
#include "Classes/screens/entry/OpenedFields.h"
#include "Classes/screens/entry/TransferFormRequest.h"
#include "Classes/screens/entry/TransferSides.h"
#include "Platform/ui/ActionSheet.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/TextField.h"
#include "Platform/ui/TextView.h"
#include "Platform/ui/ViewController.h"

class TransferViewController : public ui::ViewController,
                               public ui::TextViewDelegate,
                               public ui::ActionSheetDelegate,
                               public ChildViewControllerDelegate,
                               public AmountInputControllerDelegate,
                               public TransferFormInput {
public:
    TransferViewController();

    // Set by the opener before the form is shown.
    std::shared_ptr<Transfer> transfer;  // the transfer to edit; none for a new one
    std::shared_ptr<Bill> bill;          // the bill this transfer pays; none otherwise

    void takeRequest(const TransferFormRequest& request) override;

    // The to side and the chosen accounts (0: none).
    const std::string& nativeCurrency() const { return sides_.nativeCurrency; }
    const std::string& nativeAmount() const { return sides_.nativeAmount; }
    int fromAccountKey() const { return fromAccountKey_; }
    int toAccountKey() const { return toAccountKey_; }
    const ChildScreenHost& childScreens() const { return children_; }

    void viewDidLoad() override;
    // The title again each time the form is shown: a child pushed on a phone cleared it.
    void viewWillAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override;

    // The form's buttons.
    void selectTransDate();
    void selectFromDate();  // the from account
    void selectToDate();    // the to account
    void enterAmount();
    void doTransfer();
    void deleteTransfer();

    // The children's answers and the delete confirmation.
    void childControllerDone(ui::ViewController& controller, bool parentNeedsReload, const fnd::Value& extraParam,
                             const fnd::Value& extraParam2, const fnd::Value& extraParam3) override;
    void aiControllerDone(AmountInputController& controller, const std::string& currency,
                          const std::string& currencyAmount, const std::string& nativeAmount) override;
    void actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet, int index) override;

    bool textViewShouldBeginEditing(ui::TextView& textView) override;
    bool textViewShouldEndEditing(ui::TextView& textView) override;
    bool textViewShouldChangeText(ui::TextView& textView, ui::TextRange range, const std::string& replacement) override;

private:
    // A new transfer on a tablet sits in the accounts screen's popover: its children are pushed on
    // the popover's own stack rather than shown in a popover of their own.
    bool sitsInAPopover() const;
    void openChild(std::shared_ptr<ui::ViewController> child, ui::View& field);
    void closeChild();
    void styleControls();
    void fillForBill();
    void showBillPayment();
    std::string billRateToAsk() const;
    void askForBillRate(const std::string& lacking);
    void fillFromAccountLog();
    void fillFromTransfer();
    void fillNew();
    void fromAccountChosen(int key, const std::string& name);
    void toAccountChosen(int key, const std::string& name);
    void enableWhenBothChosen();
    // The first failed check's message, or "" when the form may be saved but for a missing rate.
    std::string checkFields() const;
    // What saving the form stores.
    OpenedFields::Fields fields() const;
    bool mayChange() const;
    void say(const std::string& message);
    void popSelf();
    void moveViewUp(bool up);

    std::shared_ptr<ui::Label> transDateCaption_, fromAccountCaption_, toAccountCaption_, amountCaption_, notesCaption_,
        currency_, nativeAmountField_, statusMessage_;
    std::shared_ptr<ui::TextField> transDateTextField_, fromAccountTextField_, toAccountTextField_, currencyAmount_;
    std::shared_ptr<ui::TextView> notes_;
    std::shared_ptr<ui::Button> selectTransDateButton_, selectFromDateButton_, selectToDateButton_, selectAmountButton_,
        doTransferButton_, trashButton_;
    std::shared_ptr<ui::View> innerView_;
    std::shared_ptr<ui::ActionSheet> deleteTransferActionSheet_;

    TransferSides sides_;
    int fromAccountKey_ = 0;
    int toAccountKey_ = 0;
    bool saved_ = false;  // a form saves at most once
    OpenedFields opened_;
    ChildScreenHost children_{*this};
};
