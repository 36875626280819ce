#pragma once
// "Direct Connect": links a ledger account to an account at a bank or card issuer, so that its
// statements can be downloaded. The form takes the ledger account, the institution from the
// directory, the online-banking login and, when the institution cannot list its accounts, the
// account number (with the routing number and account type for a bank). It proves the login by
// downloading a first statement; only then is the link stored in the credentials store, the
// statement parsed into the review table, and the form closed. With `account` set it edits that
// link, and deletes it.
//
// Every check and outcome shows in the status line. Save is off while a request is under way.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/screens/entry/ChildScreenHost.h"
#include "Classes/screens/entry/ChildViewControllerDelegate.h"
#include "Classes/screens/exchange/FIFetch.h"
#include "Platform/ui/ActionSheet.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/TextField.h"
#include "Platform/ui/ViewController.h"

class AddInstitutionVC : public ui::ViewController,
                         public ChildViewControllerDelegate,
                         public ui::TextFieldDelegate,
                         public ui::ActionSheetDelegate,
                         public FetchAccountsListDelegate,
                         public FetchAccountDataDelegate,
                         public ProcessOFXDelegate {
public:
    AddInstitutionVC();

    std::shared_ptr<FIInfo> account;  // the link being edited; null to add one
    std::shared_ptr<FIInfo> fiInfoP;  // the working copy handed to the OFX client
    std::string guid;                 // the chosen institution's directory identifier
    int institutionTypeVal = 0;       // 0 not yet known, 1 bank, 2 credit card

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override;

    void saveInstitution();
    void fetchAccountNumbers();
    void selectAccount();
    void selectInstitution();
    void selectAccountType();
    void deleteInstitution();

    int accountKey() const { return accountKey_; }
    bool requestInFlight() const { return inFlight_; }

    void childControllerDone(ui::ViewController& controller, bool parentNeedsReload, const fnd::Value& extraParam,
                             const fnd::Value& extraParam2, const fnd::Value& extraParam3) override;
    void actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet, int index) override;
    void textFieldDidBeginEditing(ui::TextField& field) override;
    void textFieldDidEndEditing(ui::TextField& field) override;
    bool textFieldShouldReturn(ui::TextField& field) override;

    void accountListFetchComplete(const std::shared_ptr<FIInfo>& info,
                                  const std::optional<std::vector<FIAccount>>& list, bool success) override;
    void accountDataFetchComplete(const std::shared_ptr<FIInfo>& info, bool success) override;
    void ofxProcessComplete(bool success) override;

private:
    bool editMode() const { return account && !account->guid.empty(); }
    void fillFromLink(const FIInfo& link);
    void showAccountNumberFields(bool shown);
    void showStatus(const std::string& text);
    void setInFlight(bool on);
    FIInfo& workingCopy();
    void takeAccount(const FIAccount& chosen);
    void fetchStatement();
    bool storeLink();
    double slideFor(const ui::TextField& field) const;
    // Pushed on phones, in a popover at the field on tablets; answers through childControllerDone.
    template <typename Picker>
    void showPicker(const std::shared_ptr<Picker>& picker, const char* tag, ui::View& field);

    int accountKey_ = 0;
    int bankAccountTypeVal_ = 0;
    bool accountNumbersFetched_ = false;
    bool inFlight_ = false;
    std::vector<FIAccount> accountList_;
    std::shared_ptr<ui::ActionSheet> deleteInstitutionActionSheet_;
    std::shared_ptr<ui::BarButtonItem> saveButton_;
    ChildScreenHost children_{*this};

    std::shared_ptr<ui::TextField> accountName_, institutionName_, username_, password_, accountNumber_, routingNumber_,
        accountType_;
    std::shared_ptr<ui::Label> accountCaption_, institutionNameCaption_, userCaption_, passwordCaption_,
        accountNumberCaption_, routingNumberCaption_, accountTypeCaption_, forBanksOnlyCaption_, forBanksOnlyCaption2_,
        status_;
    std::shared_ptr<ui::Button> selectAccountButon_, selectInstitutionButon_, selectAccountTypeButton_,
        selectAccountTypeButton2_, trashcanButon_;
    std::shared_ptr<ui::View> innerView_;
};
