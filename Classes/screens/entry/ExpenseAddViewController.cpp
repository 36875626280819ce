/*
 * Runs the form that adds, edits or deletes an expense, or pays a bill. takeRequest belongs before
 * the view loads, because viewDidLoad picks the mode from the expense and bill it left. Child
 * screens answer through delegate callbacks that write into the controls and key members;
 * addUpdateExpense reads these back, checks them and hands them to ExpenseSync. Receipt files are
 * read and written on the form's own serial queue, and the results are posted to the main run
 * loop. The remembered date and the saving flag are shared by all instances.
 */
#include "Classes/screens/entry/ExpenseAddViewController.h"

#include <cstdlib>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/BillValue.h"
#include "Classes/ledger/core/Money.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/DbSync.h"
#include "Classes/ledger/sync/ExpenseSync.h"
#include "Classes/ledger/sync/SyncServer.h"
#include "Classes/ledger/sync/WriteRules.h"
#include "Classes/screens/app/iBrivaneAppDelegate.h"
#include "Classes/screens/entry/AccountViewController.h"
#include "Classes/screens/entry/DatePickerViewController.h"
#include "Classes/screens/entry/EntryChildScreens.h"
#include "Classes/screens/entry/EntryFormControls.h"
#include "Classes/screens/entry/EntryFormLook.h"
#include "Classes/screens/entry/ExchangeRateViewController.h"
#include "Classes/screens/entry/MultiCategoriesVC.h"
#include "Classes/screens/entry/PayeeViewController2.h"
#include "Classes/screens/entry/RateQuestion.h"
#include "Classes/screens/entry/ReceiptPhoto.h"
#include "Classes/screens/entry/SplitOptions.h"
#include "Classes/screens/entry/TypingBounds.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Classes/screens/look/ImageCache.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Classes/screens/look/Theme.h"
#include "Classes/screens/look/UIColor_myadditions.h"
#include "Platform/foundation/Clock.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/RunLoop.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"
#include "Platform/ui/BarButtonItem.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/Layout.h"
#include "Platform/ui/NavigationController.h"

namespace {

// How long the date of the last new expense saved stays the date of a new form.
constexpr double kRememberedDateSeconds = 300;

// One copy serves the whole process, so the date saved by one form reaches the next, and a save
// under way in one form holds back a save in another.
struct SharedState {
    // Kept as the date field's own text, so it can go back into the field unchanged; empty means
    // there is nothing to reuse.
    std::string rememberedDate;
    double rememberedAt = 0;
    // Set in addUpdateExpense and released through clearSaving. With a new receipt photo it stays
    // set until the file job has reported back.
    bool saving = false;
};

// The static is built on the first call, so its use does not depend on the order in which other
// files' globals are set up.
SharedState& shared() {
    static SharedState state;
    return state;
}

void captionLook(ui::Label& label, double size) {
    label.setFont(ui::Font::system(size));
    label.setTextColor(UIColor_myadditions::bwTextColor());
    label.setShadowColor(UIColor_myadditions::shadowColor());
    label.setShadowOffset({0, 1});
}

// A name without an image leaves the button as the layout made it. The highlighted state gets the
// same picture.
void setButtonImage(ui::Button& button, const std::string& name) {
    if (auto image = ImageCache::getTemplateImage(name)) {
        button.setImage(*image);
        button.setImage(*image, ui::ControlState::Highlighted);
    }
}

std::string nameOf(const std::string& query) { return Utilities::getSingleValueFromSql(query, ""); }

bool isPhoneLayout() { return !ui::Device::isTablet(); }

// Where the receipt picture sits: in the inner panel on tablets, else in the form's view.
ui::Rect receiptFrame() {
    if (ui::Device::isTablet()) return {74, 447, 140, 180};
    const ui::Size screen = ui::Device::portraitScreenSize(ui::Device::kind());
    // The left edge depends on the width: a 320 x 568 screen matches none of the heights below and
    // gets {28, 28, 81, 108}, while 375 x 812 gets {58, 42, 81, 108}.
    const double narrowX = screen.width == 320 ? 28 : 58;
    if (screen.height == 667) return {52, 42, 81, 108};
    if (screen.height == 736) return {72, 42, 81, 108};
    if (screen.height == 812) return {narrowX, 42, 81, 108};
    return {narrowX, 28, 81, 108};
}

}  // namespace

// Controls and handlers are tied to the layout by these strings, so renaming one here means
// renaming it in the layout too. The handlers hold a bare this and may not run after the form is
// gone.
ExpenseAddViewController::ExpenseAddViewController() : ViewController(ui::Layout::forDevice("ExpenseAddView")) {
    outlet("catTextField", catTextField_);
    outlet("subCatTextField", subCatTextField_);
    outlet("expDate", expDate_);
    outlet("currencyAmount", currencyAmount_);
    outlet("payFromTextField", payFromTextField_);
    outlet("payee", payee_);
    outlet("selectCategoryButton", selectCategoryButton_);
    outlet("selectDateButton", selectDateButton_);
    outlet("enterAmountButton", enterAmountButton_);
    outlet("payFromButton", payFromButton_);
    outlet("payeeButton", payeeButton_);
    outlet("additionalOptionsButton", additionalOptionsButton_);
    outlet("splitCategoriesButton", splitCategoriesButton_);
    outlet("trashButton", trashButton_);
    outlet("currency", currency_);
    outlet("nativeAmountField", nativeAmountField_);
    outlet("additionalOptionsCaption", additionalOptionsCaption_);
    outlet("splitCategoriesCaption", splitCategoriesCaption_);
    outlet("deviceOwner", deviceOwner_);
    outlet("statusLabel", statusLabel_);
    outlet("receiptCaption", receiptCaption_);
    outlet("categoryCaption", categoryCaption_);
    outlet("dateCaption", dateCaption_);
    outlet("amountCaption", amountCaption_);
    outlet("payFromCaption", payFromCaption_);
    outlet("payeeCaption", payeeCaption_);
    outlet("notesCaption", notesCaption_);
    outlet("notes", notes_);
    outlet("statusIndicator", statusIndicator_);
    outlet("innerView", innerView_);
    action("selectCategory", [this](ui::View&) { selectCategory(); });
    action("selectDate", [this](ui::View&) { selectDate(); });
    action("enterAmount", [this](ui::View&) { enterAmount(); });
    action("selectPayFrom", [this](ui::View&) { selectPayFrom(); });
    action("selectPayee", [this](ui::View&) { selectPayee(); });
    action("showAdditionalOptions", [this](ui::View&) { showAdditionalOptions(); });
    action("splitCategories", [this](ui::View&) { splitCategories(); });
    action("deleteExpense", [this](ui::View&) { deleteExpense(); });
}

// The receipt view and the popover point back at this form as their delegate. Either may live on
// if something else still holds it, so the back pointers are cleared first.
ExpenseAddViewController::~ExpenseAddViewController() {
    if (receiptImageView_) receiptImageView_->delegate = nullptr;
    if (pickerPopover_) pickerPopover_->setDelegate(nullptr);
}

// The expense and the bill are copied, so later changes to the caller's objects do not reach an
// open form. A null expense means adding, and a bill beside it means paying that bill; the
// delegate is a plain pointer to the caller's object.
void ExpenseAddViewController::takeRequest(const ExpenseFormRequest& request) {
    expense = request.expense ? std::make_shared<Expense>(*request.expense) : nullptr;
    delegate = request.delegate;
    displayMonth = request.displayMonth;
    bill = request.bill ? std::make_shared<Bill>(*request.bill) : nullptr;
    browseOnly = request.browseOnly;
}

bool ExpenseAddViewController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    return ScreenLook::allowsOrientation(o);
}

std::string ExpenseAddViewController::screenTitle() const { return editing() ? L("Update Expense") : L("Add Expense"); }

// The parts of a split share their master's photo: an expense with key 12 and masterKey 9 uses the
// file of key 9. With masterKey 0 or -1 the expense's own key names the file.
std::string ExpenseAddViewController::receiptPathFor(const Expense& e) {
    return ReceiptPhoto::pathForKey(e.masterKey == -1 || e.masterKey == 0 ? e.key : e.masterKey);
}

void ExpenseAddViewController::resetSharedStateForTesting() { shared() = SharedState{}; }

bool ExpenseAddViewController::savingInProgress() { return shared().saving; }

// ---- Loading ----

void ExpenseAddViewController::viewDidLoad() {
    notes_->setMaxLength(TypingBounds::kNotes);
    ScreenLook::tintNavigationBar(*this);
    categoryCaption_->setText(L("Category/Subcategory"));
    dateCaption_->setText(L("Date"));
    amountCaption_->setText(L("Amount"));
    payFromCaption_->setText(L("Pay from"));
    payeeCaption_->setText(L("Payee"));
    notesCaption_->setText(L("Notes"));
    additionalOptionsCaption_->setText(L("Additional Options"));
    splitCategoriesCaption_->setText(L("Split Categories"));
    setTitle(screenTitle());
    photoRequestPending_ = false;
    styleControls();

    navigationItem().setRightBarButtonItem(ui::BarButtonItem::withTitle(
        L("Save"), ui::BarButtonItemStyle::Done, [this](ui::BarButtonItem&) { addUpdateExpense(); }));
    navigationItem().setLeftBarButtonItem(ui::BarButtonItem::withTitle(
        L("Cancel"), ui::BarButtonItemStyle::Bordered, [this](ui::BarButtonItem&) { returnToPrevious(); }));

    // Read before filling, because fillFields counts a bill's amount into this currency and
    // showNativeAmount compares the shown currency with it.
    nativeCurrency = BVAppSettings::getNativeCurrency();
    splitItems_.reset();
    fillFields();
    showNativeAmount();

    // Kept in a member because the dismissal callback recognises the sheet by its address.
    deleteExpenseActionSheet_ = std::make_shared<ui::ActionSheet>(L("Delete Expense Record?"), this, L("Cancel"),
                                                                  L("OK"), std::vector<std::string>{});
    receiptActionSheetType_ = 0;
    statusIndicator_->stopAnimating();

    expDate_->setDelegate(this);
    expDate_->setKeyboardType(ui::KeyboardType::NumbersAndPunctuation);
    expDate_->setReturnKeyType(ui::ReturnKeyType::Done);
    notes_->setDelegate(this);
    notes_->setCornerRadius(6);
    notes_->setBorder(1, ui::Color::white(2.0 / 3.0, ui::Device::isTablet() ? 0.25 : 0.4));
    notes_->setBackgroundColor(ui::Color::rgb(250, 250, 250));
    for (const auto& field : {catTextField_, subCatTextField_, expDate_, currencyAmount_, payee_, payFromTextField_})
        field->setBackgroundColor(ui::Color::rgb(250, 250, 250));
    Theme::customizeFormView(*this, innerView_.get());

    // The queue and the receipt view must exist before fillFromExpense runs: it queues the reading
    // of a stored photo, and the result is put into that view.
    operationQueue_ = std::make_unique<fnd::SerialQueue>();
    receiptCaption_->setText(L("Receipt"));
    receiptImageNeedsSaving_ = false;
    receiptImageView_ = std::make_shared<ReceiptImageView>(receiptFrame());
    receiptImageView_->delegate = this;
    receiptImageView_->setAutoresizingMask(ui::FlexibleBottomMargin);

    // 0 stands for no payee; fillFromExpense overwrites it only when the expense has one.
    payeeKey_ = 0;
    payFromTextField_->setPlaceholder(L("Optional"));
    payee_->setPlaceholder(L("Optional"));
    if (editing())
        fillFromExpense();
    else
        fillNewExpense();
    // Taken after the stored values are filled in and before parked ones are put back, so edits
    // that return from parking still count as changes at Save.
    if (editing()) opened_.keep(fields());
    restoreParkedState();
}

// The snapshot compared at Save with the one kept on opening. A receipt change and a split have no
// field text of their own, so marker strings stand for them. An input left out of this list could
// be changed alone and Save would close the form without storing it.
OpenedFields::Fields ExpenseAddViewController::fields() const {
    return {catTextField_->text(),
            subCatTextField_->text(),
            expDate_->text(),
            nativeAmount,
            std::to_string(periods_),
            notes_->text(),
            std::to_string(payFromAccountKey),
            std::to_string(payeeKey_),
            currency_->text(),
            currencyAmount_->text(),
            receiptImageNeedsSaving_ || receiptImageNeedsDeleting_ ? "receipt changed" : "",
            splitItems_ ? "split" : ""};
}

void ExpenseAddViewController::styleControls() {
    for (const auto& label :
         {receiptCaption_, categoryCaption_, dateCaption_, amountCaption_, payFromCaption_, payeeCaption_,
          notesCaption_, statusLabel_, additionalOptionsCaption_, splitCategoriesCaption_})
        captionLook(*label, 14);
    captionLook(*deviceOwner_, 12);
    captionLook(*currency_, 9);
    for (const auto& button : {additionalOptionsButton_, splitCategoriesButton_})
        setButtonImage(*button, "Disclosure.png");
    setButtonImage(*trashButton_, "Garbage.png");
    for (const auto& field : {catTextField_, subCatTextField_, expDate_, payee_, payFromTextField_})
        field->setFont(ui::Font::system(14));
    notes_->setFont(ui::Font::system(14));
    EntryFormLook::amountField(*currencyAmount_);
}

// Fills what needs neither the receipt view nor the account and payee lookups, which viewDidLoad
// handles later. An edited expense returns early with both option rows hidden, so splitting is
// offered only while adding.
void ExpenseAddViewController::fillFields() {
    if (editing()) {
        catTextField_->setText(expense->catName);
        subCatTextField_->setText(expense->subCatName);
        currencyAmount_->setText(expense->currencyAmount);
        currency_->setText(expense->currency);
        notes_->setText(expense->notes);
        periods_ = expense->periods;
        // Plain text from Money, the same form the bill, rate and split paths leave here;
        // addUpdateExpense reads it with strtod.
        nativeAmount = Money::fromStored(expense->amount, "").plain();
        expDate_->setText(Utilities::getLocaleMediumDateFromDate(expense->date));
        hideOptionRow(*additionalOptionsCaption_, *additionalOptionsButton_);
        hideOptionRow(*splitCategoriesCaption_, *splitCategoriesButton_);
        if (SyncServer::isInAGroup()) {
            deviceOwner_->setText(ExpenseSync::getDeviceNameForExpenseWithKey(expense->key));
            deviceOwner_->setTextColor(ui::Color::lightGray());
        }
        return;
    }
    const SharedState& s = shared();
    // A date remembered 299 seconds ago is reused, one remembered 300 seconds ago is not; then, or
    // when none is remembered, the form starts at today.
    const bool recent = !s.rememberedDate.empty() && fnd::Clock::now() - s.rememberedAt < kRememberedDateSeconds;
    expDate_->setText(recent ? s.rememberedDate : Utilities::getLocaleTodaysDate());
    trashButton_->setHidden(true);
    if (bill) {
        const Money value = BillValue::of(*bill);
        currency_->setText(value.currency());
        currencyAmount_->setText(value.plain());
        // Unknown while the bill's currency has no rate: it is asked for at Save.
        const auto native = BillValue::inPayment(*bill, nativeCurrency);
        nativeAmount = native ? native->plain() : std::string();
    } else {
        currency_->setText(nativeCurrency);
        // Both amounts start from the same text because the form opens in the home currency, where
        // they are equal.
        currencyAmount_->setText(BVAppSettings::getcFormatInitialValue());
        nativeAmount = BVAppSettings::getcFormatInitialValue();
    }
    periods_ = 1;
}

// Nothing in this class shows a row again, so an option once hidden stays gone for as long as this
// form is open.
void ExpenseAddViewController::hideOptionRow(ui::Label& caption, ui::Button& button) {
    caption.setHidden(true);
    button.setHidden(true);
    button.setEnabled(false);
}

// Has to be called after nativeAmount or the currency changes, as the line does not follow them by
// itself. With USD as home currency, an amount in EUR worth 10.85 shows "USD 10.85"; an amount in
// USD shows nothing, since it would only repeat the field.
void ExpenseAddViewController::showNativeAmount() {
    if (nativeCurrency == currency_->text())
        nativeAmountField_->setText("");
    else if (nativeAmount.empty())
        nativeAmountField_->setText(L("No exchange rate"));
    else
        nativeAmountField_->setText(fnd::format("%@ %@", nativeCurrency, nativeAmount));
}

// The early return lets both the opening path and the end of a photo load call this without
// placing the view twice.
void ExpenseAddViewController::addReceiptView() {
    if (receiptImageView_->superview()) return;
    if (ui::Device::isTablet())
        innerView_->addSubview(receiptImageView_);
    else
        view()->addSubview(receiptImageView_);
}

void ExpenseAddViewController::showAccountName() {
    payFromTextField_->setText(nameOf(fnd::sql("SELECT Name from Account where key = %d;", payFromAccountKey)));
}

void ExpenseAddViewController::showPayeeName() {
    payee_->setText(nameOf(fnd::sql("SELECT Name from Payee where key = %d;", payeeKey_)));
}

// Whether there is a photo is decided by the file on disk, not by the expense's includesReceipt.
// When the file exists, the receipt view is added only after loading, in doneLoadingReceiptImage,
// and the spinner runs until then.
void ExpenseAddViewController::fillFromExpense() {
    const std::string path = receiptPathFor(*expense);
    if (fnd::Files::exists(path)) {
        statusIndicator_->setHidden(false);
        statusIndicator_->startAnimating();
        loadReceiptImage(path);
    } else {
        addReceiptView();
    }
    if (expense->payFrom > 0) {
        payFromAccountKey = expense->payFrom;
        showAccountName();
    }
    // A part's movement stays on its master's account: the account is shown, not changed.
    if (editsAPart()) payFromButton_->setEnabled(false);
    if (expense->payeeKey > 0) {
        payeeKey_ = expense->payeeKey;
        showPayeeName();
        // An expense that pays a bill keeps its payee, so the way to pick another is taken away,
        // as fillNewExpense does for a new payment.
        if (expense->billKey > 0) payeeButton_->setHidden(true);
    }
}

void ExpenseAddViewController::fillNewExpense() {
    addReceiptView();
    if (bill) {
        payeeKey_ = bill->payeeKey;
        payee_->setText(nameOf(fnd::sql("SELECT name FROM Payee WHERE key = %d;", payeeKey_)));
        payeeButton_->setHidden(true);
        if (bill->catKey > 0)
            catTextField_->setText(nameOf(fnd::sql("SELECT name FROM Category WHERE key = %d;", bill->catKey)));
        if (bill->subCatKey > 0)
            subCatTextField_->setText(
                nameOf(fnd::sql("SELECT name FROM SubCategory WHERE key = %d;", bill->subCatKey)));
        payFromAccountKey = bill->fromAccountKey;
        notes_->setText(bill->notes);
    }
    // A bill without an account falls back to the last used one, just like a plain new expense. If
    // the setting is empty, atoi gives 0, which means no account.
    if (payFromAccountKey == 0)
        payFromAccountKey =
            std::atoi(Utilities::getSingleValueFromSql("SELECT lastUsedAccount from Settings;", "").c_str());
    if (payFromAccountKey > 0) {
        showAccountName();
        // A key whose account has no name to show, such as one no longer in the table, is dropped;
        // otherwise the expense would be booked to an account the person cannot see on the form.
        if (payFromTextField_->text().empty()) payFromAccountKey = 0;
    }
}

// On phones the title is blanked before the amount pad, the options or the split screen opens, so
// it is put back whenever the form returns.
void ExpenseAddViewController::viewWillAppear(bool) {
    if (isPhoneLayout()) setTitle(screenTitle());
}

// ---- Parking the form's state on a memory warning ----

namespace {
// The form a parked state belongs to: its mode and the expense or bill it was opened with.
fnd::Value formIdentity(const Expense* expense, const Bill* bill) {
    fnd::ValueDict d;
    d["Mode"] = expense ? "edit" : bill ? "bill" : "new";
    // When both are given, the expense decides. Plain new forms all have key 0 and so count as the
    // same form: a later one takes back what an earlier one parked.
    d["Key"] = expense ? expense->key : bill ? bill->key : 0;
    return fnd::Value(std::move(d));
}
}  // namespace

// Parks the form's values in the app delegate, from where restoreParkedState takes them when the
// view loads again. The names and value types written here must match those read there. Before the
// view is loaded there is nothing entered to keep.
void ExpenseAddViewController::didReceiveMemoryWarning() {
    fnd::logf("ExpenseAddViewController: didReceiveMemoryWarning");
    auto* app = iBrivaneAppDelegate::shared();
    if (!app || !isViewLoaded()) return;
    fnd::ValueDict d;
    d["Category"] = catTextField_->text();
    d["SubCategory"] = subCatTextField_->text();
    d["Date"] = expDate_->text();
    d["Amount"] = nativeAmount;
    d["Notes"] = notes_->text();
    d["PayFromAccount"] = payFromAccountKey;
    d["PayeeKey"] = payeeKey_;
    d["Periods"] = periods_;
    d["Currency"] = currency_->text();
    d["CurrencyAmount"] = currencyAmount_->text();
    d["Form"] = formIdentity(expense.get(), bill.get());
    app->savedDictionary() = fnd::Value(std::move(d));
}

// Runs last in viewDidLoad, so the parked values win over those just filled in from the expense,
// the bill or the settings.
void ExpenseAddViewController::restoreParkedState() {
    auto* app = iBrivaneAppDelegate::shared();
    if (!app || !app->savedDictionary().isDict()) return;
    const fnd::Value parked = app->savedDictionary();
    // Only the form that parked the state takes it back.
    if (parked["Form"] != formIdentity(expense.get(), bill.get())) return;
    catTextField_->setText(parked["Category"].asString());
    subCatTextField_->setText(parked["SubCategory"].asString());
    expDate_->setText(parked["Date"].asString());
    nativeAmount = parked["Amount"].asString();
    notes_->setText(parked["Notes"].asString());
    currency_->setText(parked["Currency"].asString());
    currencyAmount_->setText(parked["CurrencyAmount"].asString());
    payFromAccountKey = static_cast<int>(parked["PayFromAccount"].asInt());
    // Only the keys of account and payee are parked, so their names are looked up again.
    if (payFromAccountKey > 0) showAccountName();
    payeeKey_ = static_cast<int>(parked["PayeeKey"].asInt());
    if (payeeKey_ > 0) showPayeeName();
    periods_ = static_cast<int>(parked["Periods"].asInt());
    // Added by imagePickerDidFinishPicking when a photo is picked after the state was parked. Its
    // file has not been written yet, so it is marked as needing saving again.
    if (parked.contains("ReceiptImage") && parked["ReceiptImage"].isData()) {
        const auto* bytes = parked["ReceiptImage"].data();
        ui::Image image = ui::Image::fromData(*bytes, "image/jpeg");
        if (const auto size = ReceiptPhoto::jpegSize(*bytes)) image.size = *size;
        updateReceiptsImage(image);
        receiptImageNeedsSaving_ = true;
        receiptImageNeedsDeleting_ = false;
    }
    showNativeAmount();
    // Emptied once taken, so a later form with the same identity starts from its own values.
    app->savedDictionary() = fnd::Value();
}

// ---- Child screens ----

void ExpenseAddViewController::closeChild() { children_.close(); }

void ExpenseAddViewController::selectCategory() {
    statusLabel_->setText("");
    statusLabel_->setHidden(true);
    auto picker = ScreenCatalogue::open<CategoryViewController>("CategoryViewController");
    if (!picker) return;
    if (editing()) {
        picker->currentSelectedCategory = catTextField_->text();
        picker->currentSelectedSubcategory = subCatTextField_->text();
    }
    picker->browseOnly = false;
    picker->delegate = this;
    children_.open(picker, *subCatTextField_);
}

void ExpenseAddViewController::selectDate() {
    auto picker = ScreenCatalogue::open<DatePickerViewController>("DatePickerViewController");
    if (!picker) return;
    picker->delegate = this;
    // childControllerDone tells the answers apart by this text, so the two places must agree; the
    // same holds for the contexts given to the other child screens.
    picker->delegateContext = "SelectDate";
    picker->minimumDate.reset();
    picker->labelString = L("Expense Date");
    // With an empty date field the picker keeps the starting date it has of its own.
    if (!expDate_->text().empty()) picker->date = Utilities::getNSDateFromMediumStringDate(expDate_->text());
    children_.open(picker, *expDate_);
}

// fillFromExpense already disables the button for a part of a split; the check here keeps the rule
// if the handler is reached another way.
void ExpenseAddViewController::selectPayFrom() {
    if (editsAPart()) return;
    auto picker = ScreenCatalogue::open<AccountViewController>("AccountViewController");
    if (!picker) return;
    picker->selectOnly = true;
    picker->delegate = this;
    picker->delegateContext = "PayFrom";
    children_.open(picker, *payFromTextField_);
}

void ExpenseAddViewController::selectPayee() {
    auto picker = ScreenCatalogue::open<PayeeViewController2>("PayeeViewController2");
    if (!picker) return;
    picker->selectOnly = true;
    picker->delegate = this;
    picker->delegateContext = "Payee";
    children_.open(picker, *payee_);
}

// The pad answers through aiControllerDone, not childControllerDone, because it returns the
// currency and both amounts together.
void ExpenseAddViewController::enterAmount() {
    if (isPhoneLayout()) setTitle("");
    EntryChildScreens::openAmountPad(children_, this, nativeCurrency, nativeAmount, currency_->text(),
                                     *currencyAmount_);
}

void ExpenseAddViewController::showAdditionalOptions() {
    auto options = ScreenCatalogue::open<SplitOptions>("SplitOptions");
    if (!options) return;
    options->selectedOption = periods_;
    options->delegate = this;
    options->delegateContext = "AdditionalOption";
    if (isPhoneLayout()) setTitle("");
    children_.open(options, *additionalOptionsCaption_);
}

void ExpenseAddViewController::splitCategories() {
    auto split = ScreenCatalogue::open<MultiCategoriesVC>("MultiCategoriesVC");
    if (!split) return;
    // The parts of an earlier visit are handed back so that they can be changed; before the first
    // visit the list is empty.
    split->items = splitItems_.value_or(std::vector<CategorySplit>{});
    split->delegate = this;
    split->delegateContext = "SplitCategories";
    if (isPhoneLayout()) setTitle("");
    children_.open(split, *splitCategoriesCaption_);
}

// An empty name leaves its field as it was. The two numbers are not used: categoryKeys finds the
// keys from the shown names at Save.
void ExpenseAddViewController::categorySelectControllerSelectedCategory(const std::string& category,
                                                                        const std::string& subCategory, int, int) {
    if (!category.empty()) catTextField_->setText(category);
    if (!subCategory.empty()) subCatTextField_->setText(subCategory);
    closeChild();
}

// The typed amount, its currency and the home amount are replaced together, since each one is
// right only beside the other two.
void ExpenseAddViewController::aiControllerDone(AmountInputController&, const std::string& currency,
                                                const std::string& currencyAmount, const std::string& amount) {
    currencyAmount_->setText(currencyAmount);
    currency_->setText(currency);
    nativeAmount = amount;
    showNativeAmount();
    closeChild();
}

// Several child screens answer here and are told apart by the context in extraParam. A null
// extraParam2 is a Cancel, which closes the child and changes nothing else; an answer with an
// unknown context does the same.
void ExpenseAddViewController::childControllerDone(ui::ViewController&, bool, const fnd::Value& extraParam,
                                                   const fnd::Value& extraParam2, const fnd::Value& extraParam3) {
    const std::string context = extraParam.asString();
    if (extraParam2.isNull()) return closeChild();
    if (context == "SelectDate" && extraParam2.isDate()) {
        expDate_->setText(Utilities::getLocaleMediumDateFromNSDate(*extraParam2.date()));
    } else if (context == "PayFrom") {
        payFromAccountKey = static_cast<int>(extraParam2.asInt());
        payFromTextField_->setText(extraParam3.asString());
    } else if (context == "Payee") {
        payeeKey_ = static_cast<int>(extraParam2.asInt());
        payee_->setText(extraParam3.asString());
    } else if (context == "AdditionalOption") {
        // Choosing this option removes the split row, and a split below sets periods_ back to 1
        // and removes this one, so the two are not combined in one save.
        periods_ = std::atoi(extraParam2.asString().c_str());
        hideOptionRow(*splitCategoriesCaption_, *splitCategoriesButton_);
    } else if (context == "BillRate") {
        // The bill counts at the rate just given.
        ExchangeRateViewController::storeAskedRate(extraParam2, extraParam3);
        // The rate must be stored first, as this count depends on it. It starts from the amount
        // shown, not from the bill, so it serves plain and edited expenses too. If there is still
        // no rate, nativeAmount stays empty and the next Save asks again.
        const auto native = BillValue::in(typedAmount(), nativeCurrency);
        nativeAmount = native ? native->plain() : std::string();
        showNativeAmount();
    } else if (context == "SplitCategories") {
        splitItems_ = MultiCategoriesVC::itemsFromValue(extraParam2);
        // The parts now decide the amounts, so the form shows their totals. "Multiple" stands in
        // the category fields only for display: addUpdateExpense skips the category lookup for a
        // split.
        const CategorySplit::Total total = CategorySplit::totalOf(*splitItems_);
        currencyAmount_->setText(total.amount.plain());
        currency_->setText(total.amount.currency());
        nativeAmount = total.nativeAmount.plain();
        showNativeAmount();
        catTextField_->setText(L("Multiple"));
        subCatTextField_->setText(L("Multiple"));
        hideOptionRow(*additionalOptionsCaption_, *additionalOptionsButton_);
        periods_ = 1;
        selectCategoryButton_->setEnabled(false);
        selectCategoryButton_->setHidden(true);
    }
    closeChild();
}

// ---- Save, cancel and delete ----

void ExpenseAddViewController::say(const std::string& message) {
    statusLabel_->setText(message);
    statusLabel_->setHidden(false);
}

Money ExpenseAddViewController::typedAmount() const {
    return Money::fromStoredTextOrZero(currencyAmount_->text(), currency_->text());
}

// An amount of a currency without a known rate is worth nothing the form could tell: the rate is asked
// for, kept, and the amount counted at it, before anything is saved.
void ExpenseAddViewController::askForRate() {
    // The answer comes back to childControllerDone under "BillRate". Saving does not go on by
    // itself from there; the person presses Save again.
    const std::string lacking = BillValue::withoutRate(typedAmount(), nativeCurrency);
    // The lambda captures only the currency code and receives the form as its argument. The cast
    // holds because the screen handed over is this form.
    RateQuestion::ask(lacking, nativeCurrency, shared_from_this(), [lacking](ui::ViewController& shown) {
        auto& form = static_cast<ExpenseAddViewController&>(shown);
        if (auto rates = ExchangeRateViewController::askingForRateOf(lacking, &form, "BillRate"))
            form.children_.open(rates, *form.currencyAmount_);
    });
}

// The category name is matched as well, because two categories may each have a subcategory called
// "Other". The pair is (category, subcategory), the reverse of the order of the columns.
std::optional<std::pair<int, int>> ExpenseAddViewController::categoryKeys() const {
    fnd::SqlStatement row(Utilities::theDateBase(),
                          fnd::sql("SELECT S.key, S.catKey FROM SubCategory S, Category C WHERE S.name = %@ and "
                                   "S.catKey = C.key and C.name = %@;",
                                   subCatTextField_->text(), catTextField_->text()));
    if (!row.step()) return std::nullopt;
    const int subCatKey = row.columnInt(0), catKey = row.columnInt(1);
    // SQLite reads a null integer column as 0, so 0 counts as no match and Save asks for a
    // category.
    if (subCatKey == 0 || catKey == 0) return std::nullopt;
    return std::make_pair(catKey, subCatKey);
}

// The checks come first and the storing last. The early returns for a missing or unfitting value
// leave before the saving flag is set, so none of them has to release it.
void ExpenseAddViewController::addUpdateExpense() {
    if (photoRequestPending_) return;
    if (!mayChangeExpense()) return;
    // A split answered with an empty list counts as no split, and the expense then needs a
    // category like any other.
    const bool split = splitItems_ && !splitItems_->empty();
    std::optional<std::pair<int, int>> keys;
    if (!split) {
        keys = categoryKeys();
        if (!keys) return say(L("Category required"));
    }
    const std::string date = Utilities::getSQLiteDateFromMediumDate(expDate_->text());
    if (date.empty()) return say(L("Expense date required"));
    if (!EntryFormControls::currencyFitsAccount(payFromAccountKey, currency_->text(), nativeCurrency))
        return say(L("Currency does not match account"));
    // Empty means the rate is unknown, which is not the same as zero: strtod would read it as 0
    // below and the expense would be stored as worth nothing.
    if (nativeAmount.empty()) return askForRate();
    // Nothing changed: nothing to store.
    if (opened_.unchanged(fields())) return popSelf();
    SharedState& s = shared();
    // A second press, or a save from another form whose photo is still being written, ends here,
    // so one expense is not stored twice.
    if (s.saving) return;
    s.saving = true;
    // Marks the shared flag as set by this form, so that another form's clearSaving cannot release
    // it.
    savedByThisForm_ = true;

    // True for a photo picked now, or for an edited expense that already has one; a requested
    // deletion overrides both.
    const bool includesReceipt =
        !receiptImageNeedsDeleting_ && (receiptImageNeedsSaving_ || (editing() && expense->includesReceipt));
    const std::string notes = notes_->text();
    int key = 0;
    // keys is filled only when there is no split, so the other branch alone may read it. This call
    // takes no existing expense, which fits because the split row is hidden while editing.
    if (split)
        key = ExpenseSync::addSplitExpense(*splitItems_, bill.get(), includesReceipt, date, notes, payFromAccountKey,
                                           payeeKey_);
    else
        key = ExpenseSync::addUpdateExpense(expense.get(), bill.get(), includesReceipt, date, keys->first, keys->second,
                                            std::strtod(nativeAmount.c_str(), nullptr), periods_, notes,
                                            payFromAccountKey, payeeKey_, currency_->text(), currencyAmount_->text(), 0,
                                            true);
    // 0 means nothing was stored. The flag is released so that the person can correct the form and
    // press Save again.
    if (key == 0) {
        clearSaving();
        return say(WriteRules::failureText(L("Couldn't save the expense")));
    }
    // Only a new expense sets the remembered date, so editing an old one does not move the next
    // new form back to its day.
    if (!editing()) {
        s.rememberedDate = expDate_->text();
        s.rememberedAt = fnd::Clock::now();
    }
    // The photo is removed only after the record is stored, so a failed save leaves it in place.
    if (receiptImageNeedsDeleting_ && editing()) removeStoredPhoto(receiptPathFor(*expense));
    if (receiptImageNeedsSaving_) {
        statusLabel_->setTextAlignment(ui::TextAlignment::Center);
        statusLabel_->setFont(ui::Font::system(16));
        say(L("Saving"));
        statusIndicator_->setHidden(false);
        statusIndicator_->startAnimating();
        // The file is named by the key the save returned, as a new expense has none before that.
        // The form stays open until doneSavingReceiptImage closes it.
        saveReceiptImage(ReceiptPhoto::pathForKey(key), receiptImageView_->image());
    } else {
        popSelf();
        clearSaving();
    }
    DbSync::fireUpdates();
}

// Does nothing in a form that did not set the flag, and nothing on a second call.
void ExpenseAddViewController::clearSaving() {
    if (!savedByThisForm_) return;
    savedByThisForm_ = false;
    shared().saving = false;
}

// Pops only while this form is on top. A photo may finish saving after the person has already left
// with Cancel, and an unchecked pop would then take away some other screen.
void ExpenseAddViewController::popSelf() {
    auto* nav = navigationController();
    if (nav && nav->topViewController().get() == this) nav->popViewController(true);
}

// Ignored while the photo sheet or picker is open, since both still answer to this form.
void ExpenseAddViewController::returnToPrevious() {
    if (photoRequestPending_) return;
    popSelf();
}

// No file is not an error, as an expense need not have a receipt. A removal that fails is logged
// and does not stop the caller.
void ExpenseAddViewController::removeStoredPhoto(const std::string& path) {
    if (fnd::Files::exists(path) && !fnd::Files::remove(path)) fnd::logf("Couldn't remove image file %@", path);
}

// A new expense, or any expense outside a group, may be changed. Within a group the owning device
// is read from the table at this moment, not from the form's copy, and SyncServer decides by it.
bool ExpenseAddViewController::mayChangeExpense() const {
    if (!editing() || !SyncServer::isInAGroup()) return true;
    const std::string owner =
        Utilities::getSingleValueFromSql(fnd::sql("SELECT deviceIdKey FROM Expense WHERE key = %d;", expense->key), "");
    return SyncServer::opOkayForSync(std::atoi(owner.c_str()));
}

// Only asks; the deletion itself happens in actionSheetDidDismissWithButtonIndex once OK is
// chosen.
void ExpenseAddViewController::deleteExpense() {
    if (!mayChangeExpense()) return;
    deleteExpenseActionSheet_->showInView(*view());
}

// ---- Receipt photo ----

void ExpenseAddViewController::updateReceiptsImage(const ui::Image& image) {
    receiptImageView_->setImage(image);
    receiptImageView_->setContentMode(ui::ContentMode::ScaleAspectFit);
}

void ExpenseAddViewController::setReceiptPhoto(bool photoShown) {
    const bool camera = ui::ImagePickerController::isSourceTypeAvailable(ui::ImagePickerSourceType::Camera);
    const bool library = ui::ImagePickerController::isSourceTypeAvailable(ui::ImagePickerSourceType::PhotoLibrary);
    if (!camera && !library) return;
    std::vector<std::string> buttons;
    if (camera) buttons.push_back(L("Camera"));
    if (library) buttons.push_back(L("Photo Library"));
    if (photoShown) buttons.push_back(L("Delete Receipt Image"));
    receiptActionSheetType_ = (photoShown ? 2 : 0) + (camera && library ? 0 : 1);
    const std::string title =
        receiptActionSheetType_ == 2 ? L("Replace with image from") : L("Attach receipt image from");
    // The sheet takes its first button apart from the others. The list has at least one entry
    // here, because the method returned above when there was neither a camera nor a library.
    const std::string first = buttons.front();
    buttons.erase(buttons.begin());
    setReceiptActionSheet_ = std::make_shared<ui::ActionSheet>(title, this, L("Cancel"), first, buttons);
    // Holds back Save and Cancel until the request ends: when the sheet is dismissed without
    // choosing a source, in closePicker, or when the popover is tapped away.
    photoRequestPending_ = true;
    setReceiptActionSheet_->showInView(*view());
}

void ExpenseAddViewController::actionSheetDidDismissWithButtonIndex(ui::ActionSheet& sheet, int index) {
    if (&sheet == deleteExpenseActionSheet_.get()) {
        // Index 0 is OK, the button given ahead of the others when the sheet was made; any other
        // index leaves the expense alone.
        if (index != 0 || !editing()) return;
        statusIndicator_->setHidden(false);
        statusIndicator_->startAnimating();
        say(L("Deleting"));
        const int removed = ExpenseSync::deleteExpense(*expense);
        statusIndicator_->stopAnimating();
        // The answer is 0 on failure, else the key that names the photo file, so the photo goes
        // only after the record has been deleted.
        if (removed == 0) return say(L("Couldn't delete the expense"));
        DbSync::fireUpdates();
        removeStoredPhoto(ReceiptPhoto::pathForKey(removed));
        statusLabel_->setHidden(true);
        popSelf();
        return;
    }
    if (&sheet != setReceiptActionSheet_.get()) return;
    // Compared by title because the positions shift with the sources available: "Photo Library"
    // comes second beside a camera and first without one. An index outside the buttons gives an
    // empty title, which matches none.
    const std::string button = index >= 0 && index < sheet.numberOfButtons() ? sheet.buttonTitleAtIndex(index) : "";
    // Returns with the request still pending; the end of the picker clears it.
    if (button == L("Camera")) return openImagePicker(ui::ImagePickerSourceType::Camera);
    if (button == L("Photo Library")) return openImagePicker(ui::ImagePickerSourceType::PhotoLibrary);
    if (button == L("Delete Receipt Image")) {
        receiptImageNeedsSaving_ = false;
        // Only noted here. The file is removed at Save, so Cancel still keeps the photo.
        receiptImageNeedsDeleting_ = true;
        receiptImageView_->setStockImage();
    }
    photoRequestPending_ = false;
}

void ExpenseAddViewController::openImagePicker(ui::ImagePickerSourceType source) {
    auto picker = std::make_shared<ui::ImagePickerController>();
    picker->setSourceType(source);
    picker->setDelegate(this);
    if (isPhoneLayout()) return presentViewController(picker, true);
    // An earlier popover is detached before it is dismissed, so its closing is not reported to
    // this form while the new one opens.
    if (pickerPopover_) {
        pickerPopover_->setDelegate(nullptr);
        pickerPopover_->dismissPopover(false);
    }
    pickerPopover_ = ui::PopoverController::make(picker);
    pickerPopover_->setDelegate(this);
    pickerPopover_->presentFromRect(receiptCaption_->bounds(), *receiptCaption_, ui::ArrowRight, true);
}

void ExpenseAddViewController::closePicker() {
    if (pickerPopover_) {
        // Moved out first, so the member is already empty while the popover closes; with the
        // delegate cleared too, the closing is not handled a second time by
        // popoverControllerDidDismissPopover.
        auto closing = std::move(pickerPopover_);
        closing->setDelegate(nullptr);
        closing->dismissPopover(true);
    } else if (presentedViewController()) {
        dismissViewController(true);
    }
    photoRequestPending_ = false;
    setReceiptActionSheet_.reset();
}

void ExpenseAddViewController::imagePickerDidFinishPicking(ui::ImagePickerController&, const ui::Image& picked) {
    // Bytes from which no JPEG size can be read are refused, and the receipt shown before stays as
    // it was with its flags.
    if (!picked.data || !ReceiptPhoto::jpegSize(*picked.data)) {
        closePicker();
        return say(L("The receipt must be a JPEG photo"));
    }
    ui::Image image = picked;
    image.size = *ReceiptPhoto::jpegSize(*picked.data);
    updateReceiptsImage(image);
    // If the form's state has been parked, the photo joins it, so that restoreParkedState can
    // bring it back along with the fields.
    if (auto* app = iBrivaneAppDelegate::shared(); app && app->savedDictionary().isDict())
        app->savedDictionary()["ReceiptImage"] = fnd::Value(*picked.data);
    receiptImageNeedsSaving_ = true;
    // A photo picked after "Delete Receipt Image" takes the place of that deletion.
    receiptImageNeedsDeleting_ = false;
    closePicker();
}

void ExpenseAddViewController::imagePickerDidCancel(ui::ImagePickerController&) { closePicker(); }

void ExpenseAddViewController::popoverControllerDidDismissPopover(ui::PopoverController& popover) {
    // A tap outside the picker's popover closes it without a photo: the request is over.
    if (&popover != pickerPopover_.get()) return;
    pickerPopover_.reset();
    photoRequestPending_ = false;
    setReceiptActionSheet_.reset();
}

// Reads the file off the main thread. The job holds the form, so the form still exists when the
// image arrives, even if the person has left it.
void ExpenseAddViewController::loadReceiptImage(const std::string& path) {
    auto self = std::static_pointer_cast<ExpenseAddViewController>(shared_from_this());
    // mutable lets the job move its pointer on to the main thread. Without it the move would be a
    // copy, and the last hold on the form could end on the queue.
    operationQueue_->add([self, path]() mutable {
        std::optional<ui::Image> image = ReceiptPhoto::imageWithContentsOfFile(path);
        // The form is released on the main thread, never here: its queue cannot end itself.
        fnd::RunLoop::main().post([self = std::move(self), image = std::move(image)]() mutable {
            self->doneLoadingReceiptImage(std::move(image));
        });
    });
}

// Without a readable image the receipt view keeps its own picture; it is still placed and the
// spinner still stops.
void ExpenseAddViewController::doneLoadingReceiptImage(std::optional<ui::Image> image) {
    if (image) updateReceiptsImage(*image);
    addReceiptView();
    statusIndicator_->stopAnimating();
    statusIndicator_->setHidden(true);
}

void ExpenseAddViewController::saveReceiptImage(const std::string& path, ui::Image image) {
    // Read before the job is queued, so the job itself does not touch the settings. The image is
    // moved into the job as well, which leaves it independent of what the view shows later.
    const double quality = ReceiptPhoto::qualityForResolution(BVAppSettings::getImageResolution());
    auto self = std::static_pointer_cast<ExpenseAddViewController>(shared_from_this());
    operationQueue_->add([self, path, image = std::move(image), quality]() mutable {
        const auto data = ReceiptPhoto::jpegData(image, quality);
        // False both when the image cannot be turned into JPEG data and when the file cannot be
        // written.
        const bool written = data && ReceiptPhoto::writeFile(path, *data);
        if (!written) fnd::logf("Couldn't save image file");
        fnd::RunLoop::main().post(
            [self = std::move(self), written]() mutable { self->doneSavingReceiptImage(written); });
    });
}

// The second half of a save with a photo: the form closes and the shared flag is released only
// now, where a save without a photo does both at once.
void ExpenseAddViewController::doneSavingReceiptImage(bool) {
    receiptImageNeedsSaving_ = false;
    statusIndicator_->stopAnimating();
    statusLabel_->setHidden(true);
    popSelf();
    clearSaving();
}

// There is no queue before viewDidLoad. Afterwards the results are only posted, so the main run
// loop has to run before they show in the form.
void ExpenseAddViewController::waitForReceiptFiles() {
    if (operationQueue_) operationQueue_->waitUntilAllOperationsAreFinished();
}

// ---- Notes and keyboard ----

bool ExpenseAddViewController::textViewShouldBeginEditing(ui::TextView&) {
    // A negative y means the view is already raised, so it is not raised twice. Phones move by 170
    // and tablets in landscape by 45; a tablet in portrait stays where it is.
    if (view()->frame().y < 0) return true;
    if (isPhoneLayout())
        setViewMovedUp(true, 170);
    else if (ui::isLandscape(ui::Device::orientation()))
        setViewMovedUp(true, 45);
    return true;
}

// Lowers a raised view again. The amounts must equal those used for raising, or the view would not
// return to its old place.
bool ExpenseAddViewController::textViewShouldEndEditing(ui::TextView&) {
    if (view()->frame().y >= 0) return true;
    if (isPhoneLayout())
        setViewMovedUp(false, 170);
    else if (ui::isLandscape(ui::Device::orientation()))
        setViewMovedUp(false, 45);
    return true;
}

bool ExpenseAddViewController::textViewShouldChangeText(ui::TextView& textView, ui::TextRange,
                                                        const std::string& replacement) {
    // The Return key arrives as a single line break, which is refused and closes the keyboard
    // instead. Longer pasted text that contains line breaks is let through.
    if (replacement != "\n") return true;
    textView.resignFirstResponder();
    return false;
}

bool ExpenseAddViewController::textFieldShouldReturn(ui::TextField& field) {
    field.resignFirstResponder();
    return true;
}

// The top edge moves and the height makes up for it, so the bottom edge stays put: y 0 and height
// 480 raised by 170 become y -170 and height 650, with the bottom at 480 both times. Lowering
// applies the same amount with the opposite sign.
void ExpenseAddViewController::setViewMovedUp(bool movedUp, double amount) {
    ui::Rect f = view()->frame();
    const double by = movedUp ? amount : -amount;
    f.y -= by;
    f.height += by;
    view()->setFrame(f);
}
