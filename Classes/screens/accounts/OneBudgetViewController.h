#pragma once
// "One Budget": one total budget (Settings.initialBudget) that stands in for the subcategory
// budgets while they add up to nothing. The amount comes from the amount pad and every confirmed
// amount is saved at once through BudgetSync::setOneBudget, so a sync group shares it; an answer
// that is not a number, or a failed write, is refused with an alert and the stored amount stays.
#include <memory>
#include <optional>

#include "Classes/screens/entry/AmountField.h"
#include "Classes/screens/entry/AmountInputController.h"
#include "Classes/screens/entry/ChildScreenHost.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/TextField.h"
#include "Platform/ui/ViewController.h"

class OneBudgetViewController : public ui::ViewController, public AmountInputControllerDelegate {
public:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void enterAmount();
    void saveOneBudgetSettings();
    void infoButtonPressed();
    void aiControllerDone(AmountInputController& controller, const std::string& currency,
                          const std::string& currencyAmount, const std::string& nativeAmount) override;

    const std::shared_ptr<ui::TextField>& budgetAmount() const { return budgetAmount_; }

private:
    std::shared_ptr<ui::Label> budgetAmountCaption_, currency_;
    std::shared_ptr<ui::TextField> budgetAmount_;
    AmountField budgetField_;
    std::optional<Money> storedBudget_;  // the total budget the ledger holds
    std::shared_ptr<ui::Button> infoButton_, enterAmountButton_;
    ChildScreenHost children_{*this};
};
