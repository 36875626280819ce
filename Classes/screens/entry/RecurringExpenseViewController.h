#pragma once
// The recurring expense form: a new recurring expense or one to change or delete. Category and
// subcategory (fixed once saved), amount with its currency, frequency, start (or next) date with an
// optional end date and the choice to generate the expenses now, paying account and payee. Save
// checks, in order, "Category required", "Amount needs to be > 0" (only zero is refused: a negative
// amount passes), "Next expense date required", "Currency does not match account" and, when
// generating now, the span of the end date; then it writes the definition, removes its expenses
// dated after today and, generating now, creates its expenses ("Recurring expense") up to the end
// date (after today only, for a definition saved again) - all in one transaction: every write or
// none, and the form says so when none. A definition saved again that stops generating now waits
// for its first date after today. The form pops itself; Save does nothing once a save has started.
#include <memory>
#include <string>

#include "Classes/ledger/core/RecurringExpense.h"
#include "Classes/screens/entry/CategoryViewController.h"
#include "Classes/screens/entry/RecurringEntryForm.h"
#include "Platform/ui/ActionSheet.h"
#include "Platform/ui/Button.h"

class RecurringExpenseViewController : public RecurringEntryForm,
                                       public ui::ActionSheetDelegate,
                                       public CategorySelectControllerDelegate {
public:
    RecurringExpenseViewController();

    // Set by the opener: the definition to change; none for a new one.
    std::shared_ptr<RecurringExpense> recurringExpense;

    int payFromAccountKey = 0;
    int payeeKey = 0;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void saveSettings();
    void returnToPrevious();
    void selectCategory();
    void selectPayFrom();
    void selectPayee();
    void deleteConfig();

    void categorySelectControllerSelectedCategory(const std::string& category, const std::string& subCategory,
                                                  int categoryKey, int subCategoryKey) override;
    using RecurringEntryForm::childControllerDone;
    void childControllerDone(ui::ViewController& controller, bool parentNeedsReload, const fnd::Value& extraParam,
                             const fnd::Value& extraParam2, const fnd::Value& extraParam3) override;
    void actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet, int index) override;

private:
    // What saving the form stores.
    OpenedFields::Fields fields() const;
    bool editing() const { return static_cast<bool>(recurringExpense); }
    void fillFromRecurringExpense();
    void openChild(std::shared_ptr<ui::ViewController> child, ui::View& anchor);
    // The writes of a save; false when one failed.
    bool writeSave(int catKey, int subCatKey, const std::string& start, const std::string& end);
    bool removeFutureExpenses();

    std::shared_ptr<ui::TextField> catTextField_, subCatTextField_, payFromTextField_, payee_;
    std::shared_ptr<ui::Label> catLabel_, amountCaption_, recursCaption_, nextExpenseDateCaption_, payFromCaption_,
        payeeCaption_;
    std::shared_ptr<ui::Button> selectCatButton_, selectAmountButton_, selectRecurringButton_, selectDateButton_,
        payFromButton_, payeeButton_, trashButton_;
    std::shared_ptr<ui::ActionSheet> deleteConfigActionSheet_;
};
