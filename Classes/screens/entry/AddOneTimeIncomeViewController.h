#pragma once
// The income form: a new income entry (optionally with a preset account) or an entry to change or
// delete. Description, date, amount with its currency (from the amount pad), the account it is added
// to and notes. Save replaces an empty description with "Income", checks the date ("Income date
// required") and the account's currency ("Currency does not match account"), writes through the
// income write class, asks for an upload at once and tells the opener, which closes the form
// (without an opener the form pops itself). Save does nothing once a save has started.
#include <memory>
#include <string>

#include "Classes/ledger/core/Income.h"
#include "Classes/screens/entry/ChildViewControllerDelegate.h"
#include "Classes/screens/entry/EntryForm.h"
#include "Classes/screens/entry/IncomeFormRequest.h"
#include "Platform/ui/ActionSheet.h"
#include "Platform/ui/Button.h"

class AddOneTimeIncomeViewController : public EntryForm,
                                       public ui::ActionSheetDelegate,
                                       public ChildViewControllerDelegate,
                                       public IncomeFormInput {
public:
    AddOneTimeIncomeViewController();

    // Set by the opener before the form is shown.
    std::shared_ptr<Income> oneTimeIncome;       // the entry to change; none for a new one
    ViewControllerObserver* delegate = nullptr;  // not retained; none: the form pops itself
    int addIncomeToAccountKey = 0;               // the chosen account, 0 for none
    int incomeMonth = 0;                         // kept for the opener
    bool browseOnly = false;                     // kept for the opener: the form edits as usual
    void takeRequest(const IncomeFormRequest& request) override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void addUpdateOneTimeIncome();
    void returnToPrevious();
    void selectDate();
    void selectAddIncomeTo();
    void deleteOneTimeIncome();

    void childControllerDone(ui::ViewController& controller, bool parentNeedsReload, const fnd::Value& extraParam,
                             const fnd::Value& extraParam2, const fnd::Value& extraParam3) override;
    void actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet, int index) override;

private:
    // What saving the form stores.
    OpenedFields::Fields fields() const;
    bool editing() const { return static_cast<bool>(oneTimeIncome); }
    void fillFromIncome();
    void fillNewIncome();
    void finish(bool needsReload);

    std::shared_ptr<ui::TextField> name_, incomeDate_, addIncomeToTextField_;
    std::shared_ptr<ui::Label> descriptionCaption_, dateCaption_, amountCaption_, notesCaption_, addIncomeToCaption_;
    std::shared_ptr<ui::TextView> notes_;
    std::shared_ptr<ui::Button> selectAmountButton_, selectDateButton_, addIncomeToButton_, trashButton_;
    std::shared_ptr<ui::ActionSheet> deleteIncomeActionSheet_;
};
