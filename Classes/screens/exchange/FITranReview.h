#pragma once
// The review form of one bank transaction: what it becomes (expense, income, transfer out or in, or
// dropped) with its category, payee or other account. Saving marks the row ready, teaches the
// choice to the account's hints and marks every similar row still needing review the same way; a
// choice that lacks what its action needs is refused with the reason.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/ledger/exchange/FIInfo.h"
#include "Classes/ledger/exchange/FITransaction.h"
#include "Classes/screens/entry/CategoryViewController.h"
#include "Classes/screens/entry/ChildScreenHost.h"
#include "Classes/screens/entry/ChildViewControllerDelegate.h"
#include "Platform/ui/AlertView.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/TextField.h"
#include "Platform/ui/ViewController.h"

class FITranReview : public ui::ViewController,
                     public ChildViewControllerDelegate,
                     public CategorySelectControllerDelegate {
public:
    FITranReview();

    FITransaction fit;
    std::shared_ptr<FIInfo> fiInfo;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override;

    void saveTran();
    void updateProcessAs();
    void selectProcess();
    void selectCategory();
    void selectPayee();
    void selectAccount();

    void childControllerDone(ui::ViewController& controller, bool parentNeedsReload, const fnd::Value& extraParam,
                             const fnd::Value& extraParam2, const fnd::Value& extraParam3) override;
    void categorySelectControllerSelectedCategory(const std::string& category, const std::string& subCategory,
                                                  int categoryKey, int subCategoryKey) override;

    static const std::vector<std::string>& getProcessAsOptions();

    // The choice being edited.
    int processAs = 0;
    int categoryKey = 0;
    int subCategoryKey = 0;
    int payeeKey = 0;
    int account2Key = 0;

private:
    // What the chosen action still lacks, in words; empty when the review can be saved.
    std::string missingChoice() const;
    bool storeReview();
    void openPicker(std::shared_ptr<ui::ViewController> picker, ui::View& field);

    std::shared_ptr<ui::Label> label1, label2, label3;
    std::shared_ptr<ui::Label> processAsCaption, categoryCaption, payeeCaption, accountNameCaption;
    std::shared_ptr<ui::TextField> processAsTF, catTF, subCatTF, payeeTF, accountTF;
    std::shared_ptr<ui::Button> processSelectButton, catSelectButton, payeeSelectButton, accountSelectButton;
    std::shared_ptr<ui::View> innerView;
    std::shared_ptr<ui::AlertView> alert_;
    ChildScreenHost children_{*this};
};
