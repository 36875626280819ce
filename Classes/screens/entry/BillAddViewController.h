#pragma once
// The bill form, in four modes set by its request: a new bill, a bill (to edit, pay, view its
// payment or delete), a new recurring bill and a recurring bill. A bill is paid to a payee by an
// expense (type 0, "Expense") or into an account by a transfer (type 1, "Transfer").
//
// The bill is its amount in its currency, as entered; its native amount is that amount in the currency
// its payment counts in (the home currency for an expense, the account's for a transfer), at the
// stored rates. Choosing the account or the type keeps the amount and works the native amount out
// afresh; when no rate is known, saving asks for the amount on the amount pad, which asks for the rate,
// as the transfer form does.
//
// A recurring bill's bills are written with it: all of them up to the end date at once (generate
// now), else the one bill of its next date, the daily generation adding the later ones. Editing a
// recurring bill deletes only its unpaid bills due after today - paid bills keep their payments -
// and adds back only dates after today on which the schedule has no bill yet, so no date ever gets
// two. Switching generate-now off moves the next date to the first date of the schedule after today.
// The definition and its bills are written in one transaction: all of it, or - when a write fails -
// none of it, the form saying so and staying editable. Save is disabled once a save has started.
// After a save or delete the form pops itself.
#include <memory>
#include <optional>
#include <string>

#include "Classes/ledger/core/Bill.h"
#include "Classes/ledger/core/RecurringBill.h"
#include "Classes/screens/entry/AmountInputController.h"
#include "Classes/screens/entry/BillFormRequest.h"
#include "Classes/screens/entry/ChildScreenHost.h"
#include "Classes/screens/entry/ChildViewControllerDelegate.h"
#include "Classes/screens/entry/OpenedFields.h"
#include "Platform/ui/ActionSheet.h"
#include "Platform/ui/BarButtonItem.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/SegmentedControl.h"
#include "Platform/ui/TextField.h"
#include "Platform/ui/ViewController.h"

class BillAddViewController : public ui::ViewController,
                              public ui::TextFieldDelegate,
                              public ui::ActionSheetDelegate,
                              public ChildViewControllerDelegate,
                              public ChildViewControllerDelegate2,
                              public AmountInputControllerDelegate,
                              public BillFormInput {
public:
    enum class Mode { NewBill, Bill, NewRecurringBill, RecurringBill };

    BillAddViewController();

    // Set by the opener before the form loads.
    std::shared_ptr<Bill> bill;
    std::shared_ptr<RecurringBill> recurringBill;
    bool createRecurringBill = false;

    void takeRequest(const BillFormRequest& request) override;

    // The form's state, as the screen shows it.
    std::string nativeAmount;
    std::string nativeCurrency;
    std::optional<fnd::Date> endDate;
    std::string notesText;
    Mode mode() const;
    int payeeOrAccountKey() const { return payeeOrAccountKey_; }
    bool billPaid() const { return billPaid_; }
    bool saveNeeded() const { return saveNeeded_; }
    int recurringIndex() const { return recurringIndex_; }
    bool generateNow() const { return generateNow_; }
    int catKey() const { return catKey_; }
    int subCatKey() const { return subCatKey_; }
    int payFromAccountKey() const { return payFromAccountKey_; }
    const ChildScreenHost& childScreens() const { return children_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override;

    // The form's buttons.
    void addUpdateBill();
    void cancelAndReturn();
    void segmentedContolTapped();
    void enterAmount();
    void selectPayee();
    void selectDate();
    void selectRecurring();
    void additionalOptionsButtonPressed();
    void infoButtonPressed();
    void makePayment();
    void deleteBill();

    // The children's answers and the delete sheet.
    void aiControllerDone(AmountInputController& controller, const std::string& currency,
                          const std::string& currencyAmount, const std::string& nativeAmount) override;
    void childControllerDone(ui::ViewController& controller, bool parentNeedsReload, const fnd::Value& extraParam,
                             const fnd::Value& extraParam2, const fnd::Value& extraParam3) override;
    void childControllerDone(ui::ViewController& controller, bool parentNeedsReload, const fnd::Value& extraParam,
                             const fnd::Value& extraParam2, const fnd::Value& extraParam3,
                             const fnd::Value& extraParam4, const fnd::Value& extraParam5) override;
    void actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet, int index) override;
    bool textFieldShouldBeginEditing(ui::TextField& field) override;
    bool textFieldShouldReturn(ui::TextField& field) override;

private:
    // What saving the form stores.
    OpenedFields::Fields fields() const;
    OpenedFields opened_;
    bool recurringMode() const { return mode() == Mode::NewRecurringBill || mode() == Mode::RecurringBill; }
    int billType() const;
    void styleControls();
    void fillFromBill();
    void fillFromRecurringBill();
    void fillNew();
    void showNativeAmount(const Money& value, const std::optional<Money>& native, const Money& stored);
    void accountChosen();
    void paymentCurrencyChosen(const std::string& currency);
    // What keeps the bill from being saved for want of a rate; empty when nothing does.
    std::string missingRate() const;
    void hideRecurrenceRow();
    void viewWillAppearInternal();
    void showPaidState();
    std::string payeeRequiredMessage() const;
    bool mayChange() const;
    bool mayChangeSeries() const;
    // The writes of a save, in one transaction for the recurring modes; false when nothing was written.
    bool write(const std::string& dueDate, const std::string& endDateText, const std::string& notes);
    // The amount field's text, or a zero amount when it shows none.
    std::string shownAmount() const;
    bool deleteUnpaidFutureBills(int recurringKey);
    bool addScheduleBills(int recurringKey, const std::string& dueDate, const std::string& endDateText,
                          bool onlyAfterToday, const std::string& notes);
    void openTransferForm();
    void openPaidExpense();
    void say(const std::string& message);
    void popSelf();

    std::shared_ptr<ui::Label> captionBillType_, captionPayee_, captionBillAmount_, captionDueDate_, captionRecurring_,
        additionalOptionsCaption_, currency_, nativeAmountField_, statusMessage_, deviceOwner_;
    std::shared_ptr<ui::SegmentedControl> expenseOrTransfer_;
    std::shared_ptr<ui::TextField> payee_, dueDate_, currencyAmount_, recurringTextField_;
    std::shared_ptr<ui::Button> selectAmountButton_, payeeButton_, dueDateButton_, selectRecurringButton_, trashCan_,
        makePaymentButton_, infoButton_, additionalOptionsButton_;
    std::shared_ptr<ui::View> innerView_;
    std::shared_ptr<ui::ActionSheet> deleteSheet_;
    std::shared_ptr<ui::BarButtonItem> saveButton_;

    int payeeOrAccountKey_ = 0;
    bool billPaid_ = false;
    bool shownPaid_ = false;  // once shown as paid, the form stays read-only until it closes
    bool saveNeeded_ = false;
    bool saving_ = false;
    int recurringIndex_ = -1;
    bool generateNow_ = false;
    int catKey_ = 0;
    int subCatKey_ = 0;
    int payFromAccountKey_ = 0;
    ChildScreenHost children_{*this};
};
