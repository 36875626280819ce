/*
 * Moves one income entry between its stored form and a set of text fields, and writes it back
 * through IncomeSync. takeRequest sets the state first, then viewDidLoad fills the fields and, for
 * an existing entry, keeps a snapshot of them in opened_. The pickers answer through
 * childControllerDone, which changes those same fields. Save validates them, compares fields()
 * with the snapshot, and writes only when something differs. Save, delete and cancel all leave
 * through finish, which tells the opener whether to reload.
 */
#include "Classes/screens/entry/AddOneTimeIncomeViewController.h"

#include <cstdlib>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/Money.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/DbSync.h"
#include "Classes/ledger/sync/IncomeSync.h"
#include "Classes/ledger/sync/SyncServer.h"
#include "Classes/ledger/sync/WriteRules.h"
#include "Classes/screens/entry/AccountViewController.h"
#include "Classes/screens/entry/DatePickerViewController.h"
#include "Classes/screens/entry/EntryFormControls.h"
#include "Classes/screens/entry/TypingBounds.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Classes/screens/look/Theme.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Sql.h"
#include "Platform/ui/BarButtonItem.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/Layout.h"
#include "Platform/ui/NavigationController.h"

// viewDidLoad uses the bound members without null checks, so each of the three layouts has to
// supply the elements it touches. The amount and currency fields are not bound here because they
// come with EntryForm.
AddOneTimeIncomeViewController::AddOneTimeIncomeViewController()
    : EntryForm(ui::Layout::forDevice("AddEditOnetimeIncome", "AddEditOnetimeIncome_iP6", "AddEditOneTimeIncome_iPad"),
                "statusLabel", true, {.phone = 165, .tabletLandscape = 25}) {
    outlet("name", name_);
    outlet("incomeDate", incomeDate_);
    outlet("notes", notes_);
    outlet("addIncomeToTextField", addIncomeToTextField_);
    outlet("selectAmountButton", selectAmountButton_);
    outlet("selectDateButton", selectDateButton_);
    outlet("addIncomeToButton", addIncomeToButton_);
    outlet("trashButton", trashButton_);
    outlet("descriptionCaption", descriptionCaption_);
    outlet("dateCaption", dateCaption_);
    outlet("amountCaption", amountCaption_);
    outlet("notesCaption", notesCaption_);
    outlet("addIncomeToCaption", addIncomeToCaption_);
    action("selectDate", [this](ui::View&) { selectDate(); });
    action("selectAddIncomeTo", [this](ui::View&) { selectAddIncomeTo(); });
    action("deleteOneTimeIncome", [this](ui::View&) { deleteOneTimeIncome(); });
}

void AddOneTimeIncomeViewController::takeRequest(const IncomeFormRequest& request) {
    // The form works on its own copy, so the opener's Income object stays as it was whatever is
    // done here. A request without an income leaves the pointer null, which makes editing() false
    // and the form one for a new entry.
    oneTimeIncome = request.income ? std::make_shared<Income>(*request.income) : nullptr;
    delegate = request.delegate;
    addIncomeToAccountKey = request.addIncomeToAccountKey;
    incomeMonth = request.incomeMonth;
}

void AddOneTimeIncomeViewController::viewDidLoad() {
    name_->setMaxLength(TypingBounds::kName);
    notes_->setMaxLength(TypingBounds::kNotes);
    ScreenLook::tintNavigationBar(*this);
    setTitle(editing() ? L("Update Income") : L("Add Income"));
    navigationItem().setRightBarButtonItem(ui::BarButtonItem::withTitle(
        L("Save"), ui::BarButtonItemStyle::Done, [this](ui::BarButtonItem&) { addUpdateOneTimeIncome(); }));
    navigationItem().setLeftBarButtonItem(ui::BarButtonItem::withTitle(
        L("Cancel"), ui::BarButtonItemStyle::Bordered, [this](ui::BarButtonItem&) { returnToPrevious(); }));
    descriptionCaption_->setText(L("Description"));
    dateCaption_->setText(L("Date"));
    amountCaption_->setText(L("Amount"));
    addIncomeToCaption_->setText(L("Add income to"));
    notesCaption_->setText(L("Notes"));

    styleAmountControls();
    for (const auto& label : {descriptionCaption_, dateCaption_, amountCaption_, notesCaption_, addIncomeToCaption_})
        EntryFormControls::captionLook(*label, 14);
    for (const auto& button : {selectDateButton_, addIncomeToButton_}) EntryFormControls::arrowLook(*button);
    EntryFormControls::trashLook(*trashButton_);
    for (const auto& field : {name_, incomeDate_, addIncomeToTextField_}) {
        field->setFont(ui::Font::system(14));
        field->setBackgroundColor(EntryFormControls::fieldBackground());
    }
    EntryFormControls::notesLook(*notes_);

    name_->setPlaceholder(L("Income"));
    addIncomeToTextField_->setPlaceholder(L("Optional"));
    if (editing())
        fillFromIncome();
    else
        fillNewIncome();
    // Runs after both fills because either may have set the key, from the entry or from the last
    // used account. If no name is found for the key, it drops to 0, so that a save stores no
    // account instead of one the user cannot see.
    if (addIncomeToAccountKey > 0) {
        addIncomeToTextField_->setText(EntryFormControls::accountName(addIncomeToAccountKey));
        if (addIncomeToTextField_->text().empty()) addIncomeToAccountKey = 0;
    }
    showNativeAmount();
    // The snapshot comes after the last change to the opening values, including a key reset to 0
    // above. Taken before that reset, a form saved untouched would count as changed.
    if (editing()) opened_.keep(fields());

    deleteIncomeActionSheet_ = std::make_shared<ui::ActionSheet>(L("Delete Income Record?"), this, L("Cancel"), L("OK"),
                                                                 std::vector<std::string>{});
    incomeDate_->setKeyboardType(ui::KeyboardType::NumbersAndPunctuation);
    incomeDate_->setReturnKeyType(ui::ReturnKeyType::Done);
    notes_->setDelegate(this);
    Theme::customizeFormView(*this, innerView_.get());
}

void AddOneTimeIncomeViewController::fillFromIncome() {
    name_->setText(oneTimeIncome->name);
    incomeDate_->setText(Utilities::getLocaleMediumDateFromDate(oneTimeIncome->date));
    currencyAmount_->setText(oneTimeIncome->currencyAmount);
    currency_->setText(oneTimeIncome->currency);
    // Converted to plain form here because fields() and the save pass nativeAmount on as it is.
    nativeAmount = Money::fromStored(oneTimeIncome->amount, "").plain();
    notes_->setText(oneTimeIncome->notes);
    // Replaces the key that came with the request: for an existing entry its own account wins,
    // even when that is 0.
    addIncomeToAccountKey = oneTimeIncome->addIncomeTo;
    if (SyncServer::isInAGroup()) showOwner(IncomeSync::getDeviceNameForIncomeWithKey(oneTimeIncome->key));
}

void AddOneTimeIncomeViewController::fillNewIncome() {
    incomeDate_->setText(Utilities::getLocaleTodaysDate());
    trashButton_->setHidden(true);
    startWithZeroAmount();
    // An account preset by the opener is kept, and the last used one is looked up only without it.
    // An empty or non-numeric answer becomes 0 in atoi, which again means no account.
    if (addIncomeToAccountKey == 0)
        addIncomeToAccountKey = std::atoi(
            Utilities::getSingleValueFromSql("SELECT lastUsedAccount from Settings;", "Couldn't get lastUsedAccount")
                .c_str());
}

void AddOneTimeIncomeViewController::viewWillAppear(bool) {
    setTitle(editing() ? L("Update Income") : L("Add Income"));
}

// ---- Child screens ----

void AddOneTimeIncomeViewController::selectDate() {
    auto picker = ScreenCatalogue::open<DatePickerViewController>("DatePickerViewController");
    if (!picker) return;
    picker->delegate = this;
    picker->delegateContext = "SelectDate";
    // Removes the lower limit, so income can be entered for a past day.
    picker->minimumDate.reset();
    picker->labelString = L("Income Date");
    // With an empty field the picker keeps its own starting date.
    if (!incomeDate_->text().empty()) picker->date = Utilities::getNSDateFromMediumStringDate(incomeDate_->text());
    children_.open(picker, *incomeDate_);
}

void AddOneTimeIncomeViewController::selectAddIncomeTo() {
    auto picker = ScreenCatalogue::open<AccountViewController>("AccountViewController");
    if (!picker) return;
    // forTransfer stays false, so the picker also offers its no-account row, which is how a chosen
    // account is taken off again.
    picker->selectOnly = true;
    picker->delegate = this;
    picker->delegateContext = "AddIncomeTo";
    children_.open(picker, *addIncomeToTextField_);
}

// Both pickers answer here and are told apart by the context tag set when they were opened. The
// second value is a date from one and an account key from the other; a value of the wrong kind
// leaves the form as it was. The no-account row sends 0 and an empty name, which is not null and
// so clears both the key and the field. The picker is closed whatever it answered.
void AddOneTimeIncomeViewController::childControllerDone(ui::ViewController&, bool, const fnd::Value& extraParam,
                                                         const fnd::Value& extraParam2, const fnd::Value& extraParam3) {
    const std::string context = extraParam.asString();
    if (context == "SelectDate" && extraParam2.isDate()) {
        incomeDate_->setText(Utilities::getLocaleMediumDateFromNSDate(*extraParam2.date()));
    } else if (context == "AddIncomeTo" && !extraParam2.isNull()) {
        addIncomeToAccountKey = static_cast<int>(extraParam2.asInt());
        addIncomeToTextField_->setText(extraParam3.asString());
    }
    children_.close();
}

// ---- Save, cancel and delete ----

void AddOneTimeIncomeViewController::finish(bool needsReload) {
    // With a delegate, closing is the delegate's job and the form must not pop as well. Without
    // one it pops only while it is the top screen, so that a call made when another screen covers
    // it does not remove that one.
    if (delegate) return delegate->viewController(*this, needsReload, fnd::Value());
    auto* nav = navigationController();
    if (nav && nav->topViewController().get() == this) nav->popViewController(true);
}

// The snapshot and the later comparison both come from this list, so it has to hold each value the
// user can change. A value that is saved but left out here could be edited alone and then dropped
// as unchanged.
OpenedFields::Fields AddOneTimeIncomeViewController::fields() const {
    return {name_->text(),
            incomeDate_->text(),
            nativeAmount,
            currency_->text(),
            currencyAmount_->text(),
            notes_->text(),
            std::to_string(addIncomeToAccountKey)};
}

void AddOneTimeIncomeViewController::addUpdateOneTimeIncome() {
    if (saving()) return;
    // A refusal ends the save before any field is changed or checked.
    if (editing() && !EntryFormControls::mayChangeRow("Income", oneTimeIncome->key)) return;
    // The default goes into the field itself, so the comparison and the write below both use it.
    if (name_->text().empty()) name_->setText(L("Income"));
    // The fields show dates in the medium style, while the table stores SQLite dates. An empty
    // result is treated as a missing date.
    const std::string date = Utilities::getSQLiteDateFromMediumDate(incomeDate_->text());
    if (date.empty()) return say(L("Income date required"));
    if (!EntryFormControls::currencyFitsAccount(addIncomeToAccountKey, currency_->text(), nativeCurrency))
        return say(L("Currency does not match account"));
    // Comes after the checks, so even an untouched entry has to pass them before the form closes.
    if (opened_.unchanged(fields())) return finish(true);  // nothing to store
    setSaving(true);
    say(L("Saving"));
    // updateIncome answers true or false, but addIncome answers a key, so only a value above 0
    // counts as success. The 0 passed to addIncome sits where the recurring form passes its series
    // key: this entry belongs to no series.
    const bool saved =
        editing() ? IncomeSync::updateIncome(*oneTimeIncome, name_->text(), date, nativeAmount, currency_->text(),
                                             currencyAmount_->text(), notes_->text(), addIncomeToAccountKey)
                  : IncomeSync::addIncome(name_->text(), date, nativeAmount, currency_->text(), currencyAmount_->text(),
                                          0, notes_->text(), addIncomeToAccountKey, true) > 0;
    if (!saved) {
        // The flag is lifted only on failure, so the user can correct the form and try again.
        // After a successful write it stays set, and another tap while the form is closing does
        // nothing.
        setSaving(false);
        return say(WriteRules::failureText(L("Couldn't save the income")));
    }
    hideStatus();
    // The upload is asked for before finish, because that is where the opener takes over and
    // closes the form.
    DbSync::fireUpdates();
    finish(true);
}

void AddOneTimeIncomeViewController::returnToPrevious() { finish(false); }

void AddOneTimeIncomeViewController::deleteOneTimeIncome() {
    // A new entry has nothing to delete, and its trash button is hidden. The permission check
    // comes before the sheet, so the user is not asked to confirm a delete that would be refused.
    if (!editing() || !EntryFormControls::mayChangeRow("Income", oneTimeIncome->key)) return;
    deleteIncomeActionSheet_->showInView(*view());
}

void AddOneTimeIncomeViewController::actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet, int index) {
    // Only index 0, the confirming button, goes on to delete; any other index leaves the entry
    // alone. The saving() test keeps a second answer from deleting again.
    if (&sheet != deleteIncomeActionSheet_.get() || index != 0 || !editing() || saving()) return;
    setSaving(true);
    say(L("Deleting"));
    // As with a save, only a failure clears the saving flag and keeps the form open.
    if (!IncomeSync::deleteIncome(*oneTimeIncome)) {
        setSaving(false);
        return say(L("Couldn't delete the income"));
    }
    hideStatus();
    DbSync::fireUpdates();
    finish(true);
}
