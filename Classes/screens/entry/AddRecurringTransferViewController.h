#pragma once
// The recurring transfer form: adds, edits and deletes one recurring transfer. With generate-now
// set (and an end date) it writes every transfer of the schedule at once; otherwise the daily
// generation writes them as they fall due. Editing or deleting removes the transfers the form wrote
// for dates after today; those of today and earlier stay and are not written again. The definition
// and its series are written in one transaction: all of it or, when a write fails, none of it, and
// the form says so and stays editable. Switching generate-now off moves the next date to the first
// date of the schedule after today, where the daily generation takes over.
//
// It answers its list through ViewControllerObserver (YES after a save or delete, NO on Cancel)
// and never closes itself.
#include <memory>
#include <optional>
#include <string>

#include "Classes/ledger/core/RecurringTransfer.h"
#include "Classes/screens/entry/AmountInputController.h"
#include "Classes/screens/entry/ChildScreenHost.h"
#include "Classes/screens/entry/ChildViewControllerDelegate.h"
#include "Classes/screens/entry/OpenedFields.h"
#include "Classes/screens/entry/TransferSides.h"
#include "Classes/screens/entry/ViewControllerObserver.h"
#include "Platform/ui/ActionSheet.h"
#include "Platform/ui/ActivityIndicatorView.h"
#include "Platform/ui/BarButtonItem.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/TextField.h"
#include "Platform/ui/ViewController.h"

class AddRecurringTransferViewController : public ui::ViewController,
                                           public ui::TextFieldDelegate,
                                           public ui::ActionSheetDelegate,
                                           public ChildViewControllerDelegate,
                                           public ChildViewControllerDelegate2,
                                           public AmountInputControllerDelegate {
public:
    AddRecurringTransferViewController();

    // Set by the opener before the form is shown.
    std::shared_ptr<RecurringTransfer> recurringTransfer;  // the row to edit; none for a new one
    ViewControllerObserver* delegate = nullptr;            // the list, not retained

    const std::string& nativeCurrency() const { return sides_.nativeCurrency; }
    const std::string& nativeAmount() const { return sides_.nativeAmount; }
    const std::optional<fnd::Date>& endDate() const { return endDate_; }
    bool generateNow() const { return generateNow_; }
    int recurringIndex() const { return recurringIndex_; }
    const ChildScreenHost& childScreens() const { return children_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override;

    void addUpdateRecurringTransfer();
    void returnToPrevious();
    void selectFromAccount();
    void selectToAccount();
    void selectRecurring();
    void selectDate();
    void enterAmount();
    void deleteRecurringTransfer();

    void childControllerDone(ui::ViewController& controller, bool parentNeedsReload, const fnd::Value& extraParam,
                             const fnd::Value& extraParam2, const fnd::Value& extraParam3) override;
    void childControllerDone(ui::ViewController& controller, bool parentNeedsReload, const fnd::Value& extraParam,
                             const fnd::Value& extraParam2, const fnd::Value& extraParam3,
                             const fnd::Value& extraParam4, const fnd::Value& extraParam5) override;
    void aiControllerDone(AmountInputController& controller, const std::string& currency,
                          const std::string& currencyAmount, const std::string& nativeAmount) override;
    void actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet, int index) override;
    bool textFieldShouldReturn(ui::TextField& field) override;

private:
    // What saving the form stores.
    OpenedFields::Fields fields() const;

    void styleControls();
    void fillFromRow();
    void fillNew();
    std::string checkFields() const;
    bool mayChangeSeries() const;
    // Writes the definition and its series in one transaction; false when nothing was written.
    bool writeAll(const std::string& name, const std::string& nextDate, const std::string& endDate);
    bool deleteFutureTransfers();
    bool addSeries(int recurringKey, const std::vector<std::string>& dates, const std::string& name);
    void say(const std::string& message);
    void finish(bool reload);

    std::shared_ptr<ui::TextField> name_, fromAccountTextField_, toAccountTextField_, currencyAmount_,
        nextTransferDate_, recurringTextField_;
    std::shared_ptr<ui::Label> currency_, nativeAmountField_, statusLabel_, descriptionCaption_, fromAccountCaption_,
        toAccountCaption_, amountCaption_, recursCaption_, nextTransferDateCaption_;
    std::shared_ptr<ui::ActivityIndicatorView> statusIndicator_;
    std::shared_ptr<ui::Button> fromAccountButton_, toAccountButton_, selectAmountButton_, selectDateButton_,
        selectRecurringButton_, trashButton_;
    std::shared_ptr<ui::View> innerView_;
    std::shared_ptr<ui::ActionSheet> deleteTransferActionSheet_;
    std::shared_ptr<ui::BarButtonItem> saveButton_;

    TransferSides sides_;
    std::optional<fnd::Date> endDate_;
    bool generateNow_ = false;
    int recurringIndex_ = 0;
    int fromAccountKey_ = 0;
    int toAccountKey_ = 0;
    bool saving_ = false;  // a save or delete has started: the form writes at most once
    OpenedFields opened_;
    ChildScreenHost children_{*this};
};
