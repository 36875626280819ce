#pragma once
// The account form: adds an account, or edits or deletes the one it is given. Name, type (free
// text), opening balance with its currency and the day it holds from, whether the account counts in
// the home totals, and its icon. It writes through the account write class, pops itself after a save
// or a delete and answers its opener nothing. A new account in a currency whose rate could not be
// fetched is saved, then the rate form asks for the rate before the form goes.
#include <memory>
#include <optional>
#include <string>

#include "Classes/ledger/core/BVAccount.h"
#include "Classes/screens/accounts/AccountIconSelectVCDelegate.h"
#include "Classes/screens/entry/AmountField.h"
#include "Classes/screens/entry/AmountInputController.h"
#include "Classes/screens/entry/ChildScreenHost.h"
#include "Classes/screens/entry/ChildViewControllerDelegate.h"
#include "Classes/screens/entry/OpenedFields.h"
#include "Platform/ui/ActionSheet.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/Switch.h"
#include "Platform/ui/TextField.h"
#include "Platform/ui/ViewController.h"

class AccountAddViewController : public ui::ViewController,
                                 public ui::TextFieldDelegate,
                                 public ui::ActionSheetDelegate,
                                 public ChildViewControllerDelegate,
                                 public AmountInputControllerDelegate,
                                 public AccountIconSelectVCDelegate {
public:
    AccountAddViewController();

    std::shared_ptr<BVAccount> account;  // the account to edit; none adds one
    std::string iconName = "Bank.png";

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override;

    void addUpdateAccount();
    void asOfButtonPressed();
    void typeHelp();
    void selectCurrency();
    void enterAmount();
    void deleteAccount();
    void selectIcon();

    // The amount pad's answer: the balance and its currency code.
    void aiControllerDone(const std::string& currency, const std::string& currencyAmount);
    void aiControllerDone(AmountInputController& controller, const std::string& currency,
                          const std::string& currencyAmount, const std::string& nativeAmount) override;
    void childControllerDone(ui::ViewController& controller, bool parentNeedsReload, const fnd::Value& extraParam,
                             const fnd::Value& extraParam2, const fnd::Value& extraParam3) override;
    void accountIconSelectVCDone(AccountIconSelectVC& controller, const fnd::Value& category,
                                 const std::optional<std::string>& icon, const fnd::Value& obj) override;
    void actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet, int index) override;
    bool textFieldShouldReturn(ui::TextField& field) override;

    // Whether another account has this name and type, compared case-folded; nullopt when the
    // look-up failed.
    static std::optional<bool> nameAndTypeTaken(const std::string& name, const std::string& type);

private:
    // What saving the form stores.
    OpenedFields::Fields fields() const;
    OpenedFields opened_;
    bool editing() const { return static_cast<bool>(account); }
    std::string screenTitle() const;
    void showIcon();
    void say(const std::string& message);
    // The balance to save: the account's own when its text is as the form showed it; nothing (and a
    // message said) when the text is no number or has more decimals than the account's currency.
    std::optional<double> balanceToSave();
    void askForRate(const std::string& currency);
    void rateAnswered(const fnd::Value& currency, const fnd::Value& rate);

    std::shared_ptr<ui::Label> captionName_, captionType_, captionBalance_, captionCurrency_, asOfCaption_,
        includeAccountCaption_, iconCaption_, statusMessage_, currency_;
    std::shared_ptr<ui::TextField> name_, accountType_, balance_, asOfDate_, currencyTextField_;
    std::shared_ptr<ui::Switch> includeAccountSwitch_;
    std::shared_ptr<ui::Button> trashCan_, iconButton_;
    std::shared_ptr<ui::View> innerView_;
    std::shared_ptr<ui::ActionSheet> deleteAccountActionSheet_;
    AmountField balanceField_;  // the balance, kept as shown while the person leaves it
    ChildScreenHost children_{*this};
};
