#pragma once
// The recurring income form: a new recurring income or one to change or delete. Description,
// frequency, start (or next) date with an optional end date and the choice to generate the entries
// now, amount with its currency, account and notes. Save checks, in order, "Description required",
// "Amount cannot to be 0.0", "Next income date required", "Currency does not match account" and,
// when generating now, the span of the end date; then it writes the recurring income, removes its
// entries dated after today and, generating now, creates its entries up to the end date (after
// today only, for a recurring income saved again) - all in one transaction: every write or none,
// and the form says so when none. A recurring income saved again that stops generating now waits
// for its first date after today. The opener is told and closes the form.
#include <memory>
#include <string>

#include "Classes/ledger/core/RecurringIncome.h"
#include "Classes/screens/entry/RecurringEntryForm.h"
#include "Classes/screens/entry/ViewControllerObserver.h"
#include "Platform/ui/ActionSheet.h"
#include "Platform/ui/Button.h"

class AddRecurringIncomeViewController : public RecurringEntryForm, public ui::ActionSheetDelegate {
public:
    AddRecurringIncomeViewController();

    // Set by the opener before the form is shown.
    std::shared_ptr<RecurringIncome> recurringIncome;  // the one to change; none for a new one
    ViewControllerObserver* delegate = nullptr;        // not retained; it closes the form

    int addIncomeToAccountKey = 0;  // the chosen account, 0 for none

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void addUpdateRecurringIncome();
    void returnToPrevious();
    void selectAddIncomeTo();
    void deleteRecurringIncome();

    using RecurringEntryForm::childControllerDone;
    void childControllerDone(ui::ViewController& controller, bool parentNeedsReload, const fnd::Value& extraParam,
                             const fnd::Value& extraParam2, const fnd::Value& extraParam3) override;
    void actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet, int index) override;

private:
    // What saving the form stores.
    OpenedFields::Fields fields() const;
    bool editing() const { return static_cast<bool>(recurringIncome); }
    void fillFromRecurringIncome();
    void tellDelegate(bool needsReload);
    // The writes of a save; false when one failed.
    bool writeSave(const std::string& start, const std::string& end);
    bool removeFutureEntries();

    std::shared_ptr<ui::TextField> name_, addIncomeToTextField_;
    std::shared_ptr<ui::Label> descriptionCaption_, recursCaption_, nextIncomeDateCaption_, amountCaption_,
        notesCaption_, addIncomeToCaption_;
    std::shared_ptr<ui::TextView> notes_;
    std::shared_ptr<ui::Button> selectRecurringButton_, selectDateButton_, selectAmountButton_, addIncomeToButton_,
        trashButton_;
    std::shared_ptr<ui::ActionSheet> deleteIncomeActionSheet_;
};
