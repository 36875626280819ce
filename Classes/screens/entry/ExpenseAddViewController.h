#pragma once
// The expense form: a new expense (optionally with a preset paying account), an expense to edit, or
// a bill to pay. Category and subcategory, date, amount and currency (from the amount pad only),
// paying account, payee, notes and a receipt photo; a new expense can be divided across months
// ("Additional Options") or split over categories ("Split Categories"). Save checks the input in
// order ("Category required", "Expense date required", "Currency does not match account"), asks for the
// rate of a bill's currency that has none (and keeps it) rather than paying the bill at any guess, writes
// through the expense write class, asks for an upload at once and pops the form; the lists that
// opened it reload when they reappear.
//
// The receipt photo is "%d.jpg" of the written key (a part's master) in the Receipts folder. It is
// encoded and written, or read, on the form's own serial queue; everything else, the form's flags
// included, happens on the main thread, and the form stays alive until its queued work is done.
//
// Process-wide, for every expense form: the date of the last new expense saved (a new form opened
// within 300 seconds starts on it) and the saving flag (set while a save is under way; a Save in
// any form does nothing meanwhile).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/ledger/core/Bill.h"
#include "Classes/ledger/core/CategorySplit.h"
#include "Classes/ledger/core/Expense.h"
#include "Classes/ledger/core/Money.h"
#include "Classes/screens/entry/AmountInputController.h"
#include "Classes/screens/entry/CategoryViewController.h"
#include "Classes/screens/entry/ChildScreenHost.h"
#include "Classes/screens/entry/ChildViewControllerDelegate.h"
#include "Classes/screens/entry/ExpenseFormRequest.h"
#include "Classes/screens/entry/OpenedFields.h"
#include "Classes/screens/entry/ReceiptImageView.h"
#include "Classes/screens/home/UpdatableScreen.h"
#include "Platform/foundation/SerialQueue.h"
#include "Platform/ui/ActionSheet.h"
#include "Platform/ui/ActivityIndicatorView.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/ImagePickerController.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/PopoverController.h"
#include "Platform/ui/TextField.h"
#include "Platform/ui/TextView.h"
#include "Platform/ui/ViewController.h"

class ExpenseAddViewController : public ui::ViewController,
                                 public ui::TextFieldDelegate,
                                 public ui::TextViewDelegate,
                                 public CategorySelectControllerDelegate,
                                 public ui::ActionSheetDelegate,
                                 public ReceiptImageViewDelegate,
                                 public ui::ImagePickerControllerDelegate,
                                 public ui::PopoverControllerDelegate,
                                 public ChildViewControllerDelegate,
                                 public AmountInputControllerDelegate,
                                 public ExpenseFormInput,
                                 public UpdatableScreen {
public:
    ExpenseAddViewController();
    ~ExpenseAddViewController() override;

    // Set by the opener before the form is shown.
    std::shared_ptr<Expense> expense;                 // the expense to edit; none for a new one
    std::shared_ptr<Bill> bill;                       // the bill being paid; none otherwise
    int payFromAccountKey = 0;                        // the paying account; 0 for none
    ChildViewControllerDelegate* delegate = nullptr;  // kept for the opener; the form never calls it
    int displayMonth = 0;                             // kept for the opener
    bool browseOnly = false;                          // kept for the opener: such a form edits as usual

    // A list opening the form: its expense (none for a new one), delegate and cycle.
    void takeRequest(const ExpenseFormRequest& request) override;

    // The form's own state, as the screen shows it.
    std::string nativeCurrency;  // the home currency
    std::string nativeAmount;    // the amount in the home currency, as text
    int payeeKey() const { return payeeKey_; }
    int periods() const { return periods_; }
    const std::optional<std::vector<CategorySplit>>& splitItems() const { return splitItems_; }
    bool receiptImageNeedsSaving() const { return receiptImageNeedsSaving_; }
    bool receiptImageNeedsDeleting() const { return receiptImageNeedsDeleting_; }
    bool photoRequestPending() const { return photoRequestPending_; }
    int receiptActionSheetType() const { return receiptActionSheetType_; }
    const std::shared_ptr<ReceiptImageView>& receiptImageView() const { return receiptImageView_; }
    const ChildScreenHost& childScreens() const { return children_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void didReceiveMemoryWarning() override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override;
    // The start page's refresh: the form keeps what is being entered.
    void updateView() override {}

    // The bar buttons and the form's buttons.
    void addUpdateExpense();
    void returnToPrevious();
    void selectCategory();
    void selectDate();
    void selectPayFrom();
    void selectPayee();
    void enterAmount();
    void showAdditionalOptions();
    void splitCategories();
    void deleteExpense();

    // The children's answers.
    void categorySelectControllerSelectedCategory(const std::string& category, const std::string& subCategory,
                                                  int categoryKey, int subCategoryKey) override;
    void aiControllerDone(AmountInputController& controller, const std::string& currency,
                          const std::string& currencyAmount, const std::string& nativeAmount) override;
    void childControllerDone(ui::ViewController& controller, bool parentNeedsReload, const fnd::Value& extraParam,
                             const fnd::Value& extraParam2, const fnd::Value& extraParam3) override;

    // The receipt photo.
    void setReceiptPhoto(bool photoShown) override;
    void updateReceiptsImage(const ui::Image& image);
    void actionSheetDidDismissWithButtonIndex(ui::ActionSheet& sheet, int index) override;
    void imagePickerDidFinishPicking(ui::ImagePickerController& picker, const ui::Image& image) override;
    void imagePickerDidCancel(ui::ImagePickerController& picker) override;
    void popoverControllerDidDismissPopover(ui::PopoverController& popover) override;
    // Waits for the photo files queued so far (tests).
    void waitForReceiptFiles();

    // The notes and the date field.
    bool textViewShouldBeginEditing(ui::TextView& textView) override;
    bool textViewShouldEndEditing(ui::TextView& textView) override;
    bool textViewShouldChangeText(ui::TextView& textView, ui::TextRange range, const std::string& replacement) override;
    bool textFieldShouldReturn(ui::TextField& field) override;
    void setViewMovedUp(bool movedUp, double amount);

    // The photo file of an expense as stored: its master's, or its own for a single row or master.
    static std::string receiptPathFor(const Expense& expense);
    // Forgets the remembered date and clears the saving flag (tests).
    static void resetSharedStateForTesting();
    static bool savingInProgress();

private:
    bool editing() const { return static_cast<bool>(expense); }
    bool editsAPart() const { return editing() && expense->masterKey > 0; }
    std::string screenTitle() const;
    void styleControls();
    void fillFields();
    void fillFromExpense();
    void fillNewExpense();
    void addReceiptView();
    void restoreParkedState();
    void showNativeAmount();
    void say(const std::string& message);
    // The amount as the form holds it, in its currency.
    Money typedAmount() const;
    void askForRate();
    void hideOptionRow(ui::Label& caption, ui::Button& button);
    void showAccountName();
    void showPayeeName();
    void closeChild();
    void closePicker();
    void popSelf();
    void clearSaving();
    void openImagePicker(ui::ImagePickerSourceType source);
    std::optional<std::pair<int, int>> categoryKeys() const;
    // In a sync group, whether this device may change the expense it edits.
    bool mayChangeExpense() const;
    void loadReceiptImage(const std::string& path);
    void doneLoadingReceiptImage(std::optional<ui::Image> image);
    void saveReceiptImage(const std::string& path, ui::Image image);
    void doneSavingReceiptImage(bool written);
    void removeStoredPhoto(const std::string& path);

    std::shared_ptr<ui::TextField> catTextField_, subCatTextField_, expDate_, currencyAmount_, payFromTextField_,
        payee_;
    std::shared_ptr<ui::Button> selectCategoryButton_, selectDateButton_, enterAmountButton_, payFromButton_,
        payeeButton_, additionalOptionsButton_, splitCategoriesButton_, trashButton_;
    std::shared_ptr<ui::Label> currency_, nativeAmountField_, additionalOptionsCaption_, splitCategoriesCaption_,
        deviceOwner_, statusLabel_, receiptCaption_, categoryCaption_, dateCaption_, amountCaption_, payFromCaption_,
        payeeCaption_, notesCaption_;
    std::shared_ptr<ui::TextView> notes_;
    std::shared_ptr<ui::ActivityIndicatorView> statusIndicator_;
    std::shared_ptr<ui::View> innerView_;

    std::shared_ptr<ReceiptImageView> receiptImageView_;
    int payeeKey_ = 0;
    int periods_ = 1;
    std::optional<std::vector<CategorySplit>> splitItems_;
    bool receiptImageNeedsSaving_ = false;
    bool receiptImageNeedsDeleting_ = false;
    bool photoRequestPending_ = false;
    bool savedByThisForm_ = false;
    OpenedFields opened_;
    // What saving the form stores.
    OpenedFields::Fields fields() const;
    std::shared_ptr<ui::ActionSheet> deleteExpenseActionSheet_;
    std::shared_ptr<ui::ActionSheet> setReceiptActionSheet_;
    int receiptActionSheetType_ = 0;
    std::shared_ptr<ui::PopoverController> pickerPopover_;
    std::unique_ptr<fnd::SerialQueue> operationQueue_;
    ChildScreenHost children_{*this};
};
