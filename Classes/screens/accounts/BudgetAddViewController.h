#pragma once
// The budget entry form ("Set Budget") of one subcategory: its expense type, the default amount per
// cycle, the cycle, the start of the current cycle, rollover on or off and the initial rollover. Save
// refuses a missing start date, one more than a cycle in the past, and an amount or rollover that is
// not a number in the person's locale (each with a message in the status label); otherwise it writes
// through SubCategorySync::setBudget2 (a changed cycle or start drops the overrides) and, only once
// that succeeded, answers the opener (self, YES) and starts an upload. Cancel answers (self, NO).
// The form opens the subcategory's budget history and, when it has a budget, its overrides.
#include <memory>
#include <optional>
#include <string>

#include "Classes/ledger/core/Category.h"
#include "Classes/ledger/core/LedgerDate.h"
#include "Classes/ledger/core/SubCategory.h"
#include "Classes/screens/entry/AmountField.h"
#include "Classes/screens/entry/AmountInputController.h"
#include "Classes/screens/entry/ChildScreenHost.h"
#include "Classes/screens/entry/ChildViewControllerDelegate.h"
#include "Classes/screens/entry/OpenedFields.h"
#include "Platform/ui/BarButtonItem.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/SegmentedControl.h"
#include "Platform/ui/Switch.h"
#include "Platform/ui/TextField.h"
#include "Platform/ui/ViewController.h"

class BudgetAddViewController : public ui::ViewController,
                                public ui::TextFieldDelegate,
                                public ChildViewControllerDelegate,
                                public AmountInputControllerDelegate {
public:
    BudgetAddViewController();

    // Set by the opener.
    Category category;
    SubCategory subCategory;                          // its figures are those of the list it was chosen from
    ChildViewControllerDelegate* delegate = nullptr;  // not retained

    // The earliest start the cycle of code `cycle` (0 to 10) allows on `today`: today less one cycle
    // plus one day (month steps land on the intended month's last day; twice a month counts 15 days).
    static LedgerDate earliestStartDate(int cycle, LedgerDate today);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override;

    void updateBudget();
    void cancel();
    void enterAmount();
    void selectBudgetCycle();
    void selectStartDate();
    void showExpenseTypeInfo();
    void showBudgetHistory();
    void showBudgetFutures();

    void childControllerDone(ui::ViewController& controller, bool parentNeedsReload, const fnd::Value& extraParam,
                             const fnd::Value& extraParam2, const fnd::Value& extraParam3) override;
    void aiControllerDone(AmountInputController& controller, const std::string& currency,
                          const std::string& currencyAmount, const std::string& nativeAmount) override;
    void textFieldDidBeginEditing(ui::TextField& field) override;
    void textFieldDidEndEditing(ui::TextField& field) override;
    bool textFieldShouldReturn(ui::TextField& field) override;

    int budgetCycleIndex() const { return budgetCycleIndex_; }
    const std::optional<std::string>& startDay() const { return startDay_; }
    bool saveEnabled() const;

private:
    // What saving the form stores.
    OpenedFields::Fields fields() const;
    OpenedFields opened_;
    // The key of the subcategory's budget setting, 0 when it has none.
    int settingKey() const;
    void loadSetting();
    void enableSave();
    void say(const std::string& message);
    void showStartDay(std::optional<std::string> day);

    std::shared_ptr<ui::Label> catLabel1_, catLabel2_, expenseTypeCaption_, amountCaption_, currency_,
        budgetCycleCaption_, startDateCaption_, rolloverCaption_, rolloverBalanceCaption_, rolloverCurrency_,
        statusMessage_;
    std::shared_ptr<ui::SegmentedControl> expenseTypeSegControl_;
    std::shared_ptr<ui::Button> expenseTypeInfo_, enterAmountButton_, budgetCycleButton_, startDateButton_,
        budgetHistoryButton_, budgetFutureButton_;
    std::shared_ptr<ui::TextField> budgetAmount_, budgetCycle_, startDate_, rolloverBalance_;
    AmountField budgetField_, rolloverField_;
    std::shared_ptr<ui::Switch> rolloverSwitch_;
    std::shared_ptr<ui::View> innerView_;
    std::shared_ptr<ui::BarButtonItem> updateButton_;

    int budgetCycleIndex_ = 0;
    std::optional<std::string> startDay_;  // "yyyy-MM-dd" of the start date shown
    bool movedUp_ = false;
    ChildScreenHost children_{*this};
};
