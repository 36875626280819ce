/*
 * Edits one recurring expense and keeps the expenses generated from it in step with it. The fields
 * are filled from the record or with a new entry's defaults, child screens change them by delegate
 * calls, and a save checks them before anything is written. Saving an edit updates the definition,
 * removes its expenses after today and, if it generates now, writes them again. Saves and deletes
 * run through writeAllOrNothing, so the definition and its expenses change together, and updates
 * are fired after that has succeeded.
 */
#include "Classes/screens/entry/RecurringExpenseViewController.h"

#include <cstdlib>

#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/DbSync.h"
#include "Classes/ledger/sync/ExpenseSync.h"
#include "Classes/ledger/sync/RecurringExpenseSync.h"
#include "Classes/ledger/sync/SyncServer.h"
#include "Classes/ledger/sync/WriteRules.h"
#include "Classes/screens/entry/AccountViewController.h"
#include "Classes/screens/entry/EntryFormControls.h"
#include "Classes/screens/entry/ExpenseRows.h"
#include "Classes/screens/entry/PayeeViewController2.h"
#include "Classes/screens/entry/RecurringSeries.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Classes/screens/look/Theme.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"
#include "Platform/ui/BarButtonItem.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/Layout.h"

// The base class binds the frequency field, the next-date field and the two actions that go with
// them; the next-date field is found under the outlet name passed here.
RecurringExpenseViewController::RecurringExpenseViewController()
    : RecurringEntryForm(
          ui::Layout::forDevice("RecurringExpenseView", "RecurringExpenseView", "RecurringExpenseView_iPad"),
          "messageLabel", false, {}, "nextExpenseDateField") {
    outlet("catTextField", catTextField_);
    outlet("subCatTextField", subCatTextField_);
    outlet("payFromTextField", payFromTextField_);
    outlet("payee", payee_);
    outlet("catLabel", catLabel_);
    outlet("amountCaption", amountCaption_);
    outlet("recursCaption", recursCaption_);
    outlet("nextExpenseDateCaption", nextExpenseDateCaption_);
    outlet("payFromCaption", payFromCaption_);
    outlet("payeeCaption", payeeCaption_);
    outlet("selectCatButton", selectCatButton_);
    outlet("selectAmountButton", selectAmountButton_);
    outlet("selectRecurringButton", selectRecurringButton_);
    outlet("selectDateButton", selectDateButton_);
    outlet("payFromButton", payFromButton_);
    outlet("payeeButton", payeeButton_);
    outlet("trashButton", trashButton_);
    action("selectCategory", [this](ui::View&) { selectCategory(); });
    action("selectPayFrom", [this](ui::View&) { selectPayFrom(); });
    action("selectPayee", [this](ui::View&) { selectPayee(); });
    action("deleteConfig", [this](ui::View&) { deleteConfig(); });
}

void RecurringExpenseViewController::viewDidLoad() {
    ScreenLook::tintNavigationBar(*this);
    setTitle(L("Recurring Expense"));
    navigationItem().setRightBarButtonItem(ui::BarButtonItem::withTitle(
        L("Save"), ui::BarButtonItemStyle::Done, [this](ui::BarButtonItem&) { saveSettings(); }));
    if (ui::Device::isTablet())
        navigationItem().setLeftBarButtonItem(ui::BarButtonItem::withTitle(
            L("Cancel"), ui::BarButtonItemStyle::Bordered, [this](ui::BarButtonItem&) { returnToPrevious(); }));
    deleteConfigActionSheet_ = std::make_shared<ui::ActionSheet>(L("Delete Recurring Expense setting?"), this,
                                                                 L("Cancel"), L("OK"), std::vector<std::string>{});
    catLabel_->setText(L("Category/Subcategory"));
    amountCaption_->setText(L("Amount"));
    recursCaption_->setText(L("Recurs"));
    nextExpenseDateCaption_->setText(L("Starting on"));
    payFromCaption_->setText(L("Pay from"));
    payeeCaption_->setText(L("Payee"));

    styleAmountControls();
    for (const auto& label :
         {catLabel_, amountCaption_, recursCaption_, nextExpenseDateCaption_, payFromCaption_, payeeCaption_})
        EntryFormControls::captionLook(*label, 14);
    // The amount shows no arrow: its figure fills the field up to the right end.
    for (const auto& button :
         {selectCatButton_, selectRecurringButton_, selectDateButton_, payFromButton_, payeeButton_})
        EntryFormControls::arrowLook(*button);
    EntryFormControls::trashLook(*trashButton_);
    for (const auto& field :
         {catTextField_, subCatTextField_, nextDateField_, payFromTextField_, payee_, recurringTextField_}) {
        field->setFont(ui::Font::system(14));
        field->setBackgroundColor(EntryFormControls::fieldBackground());
    }

    // Cleared before the record is read, because fillFromRecurringExpense sets the account and
    // payee just when the record has them.
    payFromAccountKey = 0;
    payeeKey = 0;
    recurringIndex = 0;
    payFromTextField_->setPlaceholder(L("Optional"));
    payee_->setPlaceholder(L("Optional"));
    if (editing()) {
        fillFromRecurringExpense();
    } else {
        // A new entry has no stored definition, so it gets the default schedule and no trash
        // button.
        startWithZeroAmount();
        trashButton_->setHidden(true);
        startNewSchedule();
    }
    // Both branches may change the frequency and the amount, so these are shown after them.
    showFrequency();
    showNativeAmount();
    statusLine_->setText("");
    hideStatus();
    // Taken last, when the fields hold the stored values: saveSettings compares against this
    // snapshot to see whether there is anything to write.
    if (editing()) opened_.keep(fields());
    Theme::customizeFormView(*this, innerView_.get());
}

// What counts as a change to the form. It is read once after filling and again at saving, so the
// order must stay the same both times. An input added to the form has to be added here too, or
// changing it alone would close the form without saving it.
OpenedFields::Fields RecurringExpenseViewController::fields() const {
    return {catTextField_->text(),
            subCatTextField_->text(),
            nativeAmount,
            currency_->text(),
            currencyAmount_->text(),
            std::to_string(recurringIndex),
            startText(),
            endText(),
            generateNow ? "Y" : "N",
            std::to_string(payFromAccountKey),
            std::to_string(payeeKey)};
}

void RecurringExpenseViewController::fillFromRecurringExpense() {
    const RecurringExpense& r = *recurringExpense;
    catTextField_->setText(r.catName);
    subCatTextField_->setText(r.subCatName);
    currencyAmount_->setText(r.currencyAmount);
    currency_->setText(r.currency);
    nativeAmount = r.amount;
    recurringIndex = r.timesAYear;
    // For a definition that generates now the stored date is the start of its series; otherwise it
    // is the next expense still to come.
    nextExpenseDateCaption_->setText(r.generateNow ? L("Starting on") : L("Next expense date"));
    nextDateField_->setText(Utilities::getLocaleMediumDateFromDate(r.nextGenDate));
    // Empty text means no end date, and text that can't be read as a date gives none either.
    endDate = r.endDate.empty() ? std::nullopt : Utilities::getNSDateFromSQLiteDate(r.endDate);
    generateNow = r.generateNow;
    // A key of 0 stands for no account; the field then stays empty and shows its "Optional"
    // placeholder. The payee below works the same way.
    if (r.payFrom > 0) {
        payFromAccountKey = r.payFrom;
        payFromTextField_->setText(EntryFormControls::accountName(r.payFrom));
    }
    if (r.payee > 0) {
        payeeKey = r.payee;
        payee_->setText(Utilities::getSingleValueFromSql(fnd::sql("SELECT name FROM Payee WHERE key = %d;", r.payee),
                                                         "Couldn't get Payee name"));
    }
    // The subcategory of a definition stays; it is looked up again from its names at every save.
    selectCatButton_->setHidden(true);
    // The owning device is looked up and shown just when this device belongs to a sync group.
    if (SyncServer::isInAGroup()) showOwner(RecurringExpenseSync::getDeviceNameForRecurringExpenseWithKey(r.key));
}

// Brings back the title that is emptied on phones when a child screen opens.
void RecurringExpenseViewController::viewWillAppear(bool) { setTitle(L("Recurring Expense")); }

// ---- Child screens ----

void RecurringExpenseViewController::openChild(std::shared_ptr<ui::ViewController> child, ui::View& anchor) {
    // The title is cleared after this check, so a child that couldn't be created leaves the form
    // as it was.
    if (!child) return;
    if (!ui::Device::isTablet()) setTitle("");
    children_.open(std::move(child), anchor);
}

void RecurringExpenseViewController::selectCategory() {
    auto picker = ScreenCatalogue::open<CategoryViewController>("CategoryViewController");
    // The picker is used before openChild could check it, so a missing screen has to be caught
    // here.
    if (!picker) return;
    picker->currentSelectedCategory = catTextField_->text();
    picker->currentSelectedSubcategory = subCatTextField_->text();
    // The picker gets the present names and this form as its delegate before it is opened; its
    // choice comes back through categorySelectControllerSelectedCategory.
    picker->browseOnly = false;
    picker->delegate = this;
    openChild(picker, *subCatTextField_);
}

void RecurringExpenseViewController::selectPayFrom() {
    auto picker = ScreenCatalogue::open<AccountViewController>("AccountViewController");
    if (!picker) return;
    picker->selectOnly = true;
    picker->delegate = this;
    // Comes back as the first value of the answer and lets childControllerDone tell the account
    // list from the payee list.
    picker->delegateContext = "PayFrom";
    openChild(picker, *payFromTextField_);
}

void RecurringExpenseViewController::selectPayee() {
    auto picker = ScreenCatalogue::open<PayeeViewController2>("PayeeViewController2");
    if (!picker) return;
    picker->selectOnly = true;
    picker->delegate = this;
    picker->delegateContext = "Payee";
    openChild(picker, *payee_);
}

void RecurringExpenseViewController::categorySelectControllerSelectedCategory(const std::string& category,
                                                                              const std::string& subCategory, int,
                                                                              int) {
    // An empty name leaves its field alone. Just the names are taken over; the keys passed with
    // them are ignored, because saveSettings looks them up from the names.
    if (!category.empty()) catTextField_->setText(category);
    if (!subCategory.empty()) subCatTextField_->setText(subCategory);
    children_.close();
}

// Takes the answers of the frequency, account and payee lists, told apart by their context. The
// date picker answers through the longer overload in the base class.
void RecurringExpenseViewController::childControllerDone(ui::ViewController&, bool, const fnd::Value& extraParam,
                                                         const fnd::Value& extraParam2, const fnd::Value& extraParam3) {
    const std::string context = extraParam.asString();
    // The null test is needed besides takeFrequency, which also answers false for a null code.
    // Without it a cancelled account or payee list would overwrite the key and name chosen before.
    if (!takeFrequency(context, extraParam2) && !extraParam2.isNull()) {
        if (context == "PayFrom") {
            payFromAccountKey = static_cast<int>(extraParam2.asInt());
            payFromTextField_->setText(extraParam3.asString());
        } else if (context == "Payee") {
            payeeKey = static_cast<int>(extraParam2.asInt());
            payee_->setText(extraParam3.asString());
        }
    }
    children_.close();
}

// ---- Save, cancel and delete ----

void RecurringExpenseViewController::saveSettings() {
    // A second tap on Save while a save is running is ignored, so the entry can't be written
    // twice.
    if (saving()) return;
    if (editing() && !EntryFormControls::mayChangeRow("RecurringExpense", recurringExpense->key)) return;
    // Looks for the category and subcategory together, since two categories may each have a
    // subcategory of the same name. If no pair matches, both keys stay 0 and the save stops with
    // "Category required".
    fnd::SqlStatement keys(Utilities::theDateBase(),
                           fnd::sql("SELECT S.key, S.catKey FROM SubCategory S, Category C WHERE S.name = %@ and "
                                    "S.catKey = C.key and C.name = %@;",
                                    subCatTextField_->text(), catTextField_->text()));
    const bool found = keys.step();
    const int subCatKey = found ? keys.columnInt(0) : 0, catKey = found ? keys.columnInt(1) : 0;
    if (subCatKey == 0 || catKey == 0) return say(L("Category required"));
    // An empty field reads as 0 and is refused as well.
    if (std::strtod(currencyAmount_->text().c_str(), nullptr) == 0) return say(L("Amount needs to be > 0"));
    const std::string start = startText();
    if (start.empty()) return say(L("Next expense date required"));
    if (!EntryFormControls::currencyFitsAccount(payFromAccountKey, currency_->text(), nativeCurrency))
        return say(L("Currency does not match account"));
    const std::string end = endText();
    // The span matters just when generating now, because then an expense is written at once for
    // each date between start and end.
    if (generateNow && !RecurringSeries::spanAllowedOrAlert(recurringIndex, start, end)) return;
    // A second check with a further argument, made if the definition generated its expenses before
    // or will do so now: the save then changes expenses besides the definition.
    if (editing() && (recurringExpense->generateNow || generateNow) &&
        !EntryFormControls::mayChangeRow("RecurringExpense", recurringExpense->key, true))
        return;

    // Without this an untouched form would still delete the future expenses and write them again,
    // losing changes made to single ones.
    if (opened_.unchanged(fields())) return popSelf();  // nothing to store
    setSaving(true);
    // The saving flag is cleared on success and on failure; left set, it would block later saves
    // and deletes.
    const bool saved = writeAllOrNothing([&] { return writeSave(catKey, subCatKey, start, end); });
    setSaving(false);
    // The form stays open with its input, so the user can try again.
    if (!saved) return say(WriteRules::failureText(L("Couldn't save the recurring expense: nothing was saved")));
    popSelf();
    // Fired after the writes have gone through, so a failed save sends nothing.
    DbSync::fireUpdates();
}

// Runs inside writeAllOrNothing: returning false at any step undoes the steps before it, so a
// definition is never left with half of its expenses.
bool RecurringExpenseViewController::writeSave(int catKey, int subCatKey, const std::string& start,
                                               const std::string& end) {
    int key = 0;
    if (editing()) {
        key = recurringExpense->key;
        // Differs from start when the definition stops generating now; the next date then moves
        // past the expenses that stay.
        const std::string next = nextDateToStore(recurringExpense->generateNow, start);
        // The stored modulus is kept as long as the next date is the start. Once the next date has
        // moved on, it is worked out again from the start, the frequency and that date.
        const int modulus =
            next == start ? recurringExpense->modulus : RecurringSeries::modulusOf(start, recurringIndex, next);
        // The future expenses go on every edit, whatever the flags, so the loop below doesn't add
        // a second set beside the old one.
        if (!RecurringExpenseSync::updateRecurringExpense(*recurringExpense, subCatKey, nativeAmount, currency_->text(),
                                                          currencyAmount_->text(), recurringIndex, next, end,
                                                          generateNow, modulus, payFromAccountKey, payeeKey, true) ||
            !removeFutureExpenses())
            return false;
    } else {
        key = RecurringExpenseSync::addRecurringExpense(subCatKey, nativeAmount, currency_->text(),
                                                        currencyAmount_->text(), recurringIndex, start, end,
                                                        generateNow, payFromAccountKey, payeeKey);
        // A key of 0 or less means the definition wasn't added; expenses written with it would
        // belong to no definition.
        if (key <= 0) return false;
    }
    // When not generating now, the definition is all there is to store.
    if (!generateNow) return true;
    const double amount = std::strtod(nativeAmount.c_str(), nullptr);
    // After an edit the earlier expenses are still stored, as removeFutureExpenses takes just
    // those after today; dates is told of this through editing(). The definition's key goes into
    // each expense, which is how a later edit or delete finds them.
    for (const std::string& date : RecurringSeries::dates(start, recurringIndex, end, editing()))
        if (ExpenseSync::addUpdateExpense(nullptr, nullptr, false, date, catKey, subCatKey, amount, 1,
                                          L("Recurring expense"), payFromAccountKey, payeeKey, currency_->text(),
                                          currencyAmount_->text(), key, true) <= 0)
            return false;
    return true;
}

// Reads all matching expenses first and deletes them afterwards. The inner block ends the query
// before the first delete, so the table isn't changed while it is being read. With today at 15
// March, a monthly series on the 1st keeps 1 March and loses 1 April onwards.
bool RecurringExpenseViewController::removeFutureExpenses() {
    std::vector<Expense> future;
    {
        // The left joins keep expenses whose category or subcategory no longer exists; inner joins
        // would leave them behind.
        fnd::SqlStatement rows(Utilities::theDateBase(),
                               fnd::sql("SELECT %@ FROM Expense LEFT JOIN Category C ON Expense.catKey = C.key LEFT "
                                        "JOIN SubCategory S ON subCatKey = S.key WHERE recurringKey = %d and date > "
                                        "date('now', 'localtime');",
                                        fnd::SqlFragment(ExpenseRows::kColumns), recurringExpense->key));
        while (rows.step()) {
            future.push_back(ExpenseRows::read(rows, nativeCurrency));
            future.back().isDetailEntry = true;
        }
        // A read that broke off gives an incomplete list, so nothing is deleted from it and the
        // caller's batch fails.
        if (rows.failed()) return false;
    }
    // Stops at the first delete that answers 0; the caller's batch then takes back the ones
    // already done.
    for (const Expense& expense : future)
        if (ExpenseSync::deleteExpense(expense) == 0) return false;
    return true;
}

void RecurringExpenseViewController::returnToPrevious() { popSelf(); }

void RecurringExpenseViewController::deleteConfig() {
    // Checks the right to change the row before asking, so the question isn't put for a delete
    // that would be refused. The delete itself happens in actionSheetClickedButtonAtIndex.
    if (!editing() || !EntryFormControls::mayChangeRow("RecurringExpense", recurringExpense->key)) return;
    // The same further check as in saveSettings, since deleting the definition also deletes its
    // future expenses.
    if ((recurringExpense->generateNow || generateNow) &&
        !EntryFormControls::mayChangeRow("RecurringExpense", recurringExpense->key, true))
        return;
    deleteConfigActionSheet_->showInView(*view());
}

void RecurringExpenseViewController::actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet, int index) {
    // Goes on just for button 0 of this form's own sheet; any other button closes the question
    // with nothing changed. A save or delete already running blocks it too.
    if (&sheet != deleteConfigActionSheet_.get() || index != 0 || !editing() || saving()) return;
    setSaving(true);
    say(L("Deleting"));
    // The expenses go first and the definition is deleted just if that worked. Expenses from
    // before today stay in the ledger.
    const bool deleted = writeAllOrNothing(
        [&] { return removeFutureExpenses() && RecurringExpenseSync::deleteRecurringExpense(*recurringExpense); });
    setSaving(false);
    // The form stays open and the definition and its expenses remain as they were.
    if (!deleted) return say(L("Couldn't delete the recurring expense"));
    popSelf();
    DbSync::fireUpdates();
}
