#pragma once
// The subcategories of one category for one monthly cycle: each with its budget prorated to the
// cycle, the rollover of its budget period that starts on the cycle's first day, its spending in
// the cycle and what is available; no cycle names and no fallback to the one total budget.
#include "Classes/screens/accounts/SubCategoryEditController.h"

class SubCategoryEditControllerMonthly : public SubCategoryEditController {
public:
    int selectedMonth = 0;  // the month offset, set by the opener

    void setupItems() override;
    void updateView() override;
    void leftButtonPressed();
    void rightButtonPressed();

protected:
    std::shared_ptr<ui::View> makeTitleView() override;

private:
    void step(int direction);
};
