#pragma once
// The budget screen, "Monthly" view: for one monthly cycle at a time (BudgetMonthWindow), every
// category with its budget prorated to the cycle's dates whatever its subcategories' cycles, the
// rollover into budget periods that start on the cycle's first day, the spending in the cycle and
// what is available. The title steps back 60 and on 24 months and shows the cycle's name and the
// budget total, or the one total budget when the subcategory budgets add up to 0 (then "Available"
// is what the cycle leaves of it). It opens on the cycle that holds today and keeps its month when a
// subcategory screen, which starts on the same month and steps on its own, comes back.
#include "Classes/screens/accounts/CategoryEditController.h"

class CategoryEditControllerMonthly : public CategoryEditController {
public:
    int displayMonth = 0;

    void viewDidLoad() override;
    void setupItems() override;
    void updateView() override;
    void leftButtonPressed();
    void rightButtonPressed();

protected:
    void rowChosen(const Row& row) override;
    std::shared_ptr<ui::View> makeTitleView() override;

private:
    void step(int direction);
};
