#pragma once
// The override form ("Budget Override") of a subcategory that has a budget: its next cycles, from
// the current one on, by start date in a picker; the budget that applies to the chosen cycle; and
// Save, which stores the typed amount as that cycle's override (BudgetSync::setBudgetFuture) when it
// differs from what applies. "Saved" appears only after a write that succeeded (or when nothing
// needed writing); an amount that is not a number in the person's locale is refused with a message.
#include <memory>
#include <string>
#include <vector>

#include "Classes/ledger/core/BudgetCalc.h"
#include "Classes/ledger/core/Category.h"
#include "Classes/ledger/core/SubCategory.h"
#include "Classes/screens/entry/AmountField.h"
#include "Classes/screens/entry/AmountInputController.h"
#include "Classes/screens/entry/ChildScreenHost.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/PickerView.h"
#include "Platform/ui/TextField.h"
#include "Platform/ui/ViewController.h"

class BudgetOverrideController : public ui::ViewController,
                                 public ui::PickerViewDataSource,
                                 public ui::PickerViewDelegate,
                                 public AmountInputControllerDelegate {
public:
    BudgetOverrideController();

    Category category;
    SubCategory subCategory;

    // The cycles listed for a budget setting from its current cycle on: the first and the last day of
    // each, as many as the cycle lists (24 months, 26 weeks, 60 days, ...).
    struct Cycle {
        std::string startDate;
        std::string endDate;
    };
    static std::vector<Cycle> cyclesFrom(const BudgetCalc::PeriodSetting& setting);
    static int cycleCount(int cycle);

    const std::vector<std::string>& startDates() const { return startDates_; }
    const std::vector<std::string>& endDates() const { return endDates_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override;
    void didRotateFromInterfaceOrientation(ui::InterfaceOrientation) override;

    void enterAmount();
    void saveButtonPressed();

    int pickerViewNumberOfRowsInComponent(ui::PickerView&, int) override;
    std::string pickerViewTitleForRow(ui::PickerView&, int row, int component) override;
    void pickerViewDidSelectRow(ui::PickerView&, int row, int component) override;
    double pickerViewWidthForComponent(ui::PickerView&, int) override { return 140; }
    void aiControllerDone(AmountInputController& controller, const std::string& currency,
                          const std::string& currencyAmount, const std::string& nativeAmount) override;

private:
    double budgetOf(int row) const;
    void showBudgetOf(int row);
    void say(const std::string& message);

    std::shared_ptr<ui::Label> catName_, subCatName_, budgetCycleCaption_, cycleStartDateCaption_, amountCaption_,
        currency_, statusMessage_;
    std::shared_ptr<ui::PickerView> cycleDatePicker_;
    std::shared_ptr<ui::TextField> budgetAmount_;
    AmountField budgetField_;
    std::shared_ptr<ui::Button> budgetAmountButton_, saveButton_;
    std::shared_ptr<ui::View> innerView_;

    std::vector<std::string> startDates_, endDates_;
    int budgetCycle_ = 0;
    ChildScreenHost children_{*this};
};
