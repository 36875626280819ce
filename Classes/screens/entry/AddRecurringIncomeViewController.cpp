/*
 * Edits a repeating income and, when generateNow is set, also writes the single Income entries of
 * its series. After validation, writeSave stores the recurring row, clears the future entries of
 * an edited series and adds one entry per date. It runs inside writeAllOrNothing, so that a
 * failure partway does not leave half a series behind; delete uses the same wrapper and the same
 * clearing step. The pickers change the form through childControllerDone, and opened_ holds the
 * opening values so that an untouched series is not written again.
 */
#include "Classes/screens/entry/AddRecurringIncomeViewController.h"

#include <cstdlib>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/Money.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/DbSync.h"
#include "Classes/ledger/sync/IncomeSync.h"
#include "Classes/ledger/sync/RecurringIncomeSync.h"
#include "Classes/ledger/sync/SyncServer.h"
#include "Classes/ledger/sync/WriteRules.h"
#include "Classes/screens/entry/AccountViewController.h"
#include "Classes/screens/entry/EntryFormControls.h"
#include "Classes/screens/entry/IncomeRows.h"
#include "Classes/screens/entry/RecurringSeries.h"
#include "Classes/screens/entry/TypingBounds.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Classes/screens/look/Theme.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"
#include "Platform/ui/BarButtonItem.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/Layout.h"

// Both phone sizes use the same layout name; only the tablet has its own. The next-date element is
// named in the last argument, so it is the base form that binds it and not the list below.
AddRecurringIncomeViewController::AddRecurringIncomeViewController()
    : RecurringEntryForm(
          ui::Layout::forDevice("AddEditRecurringIncome", "AddEditRecurringIncome", "AddEditRecurringIncome_iPad"),
          "statusLabel", true, {.phone = 170, .tabletLandscape = 76}, "nextIncomeDate") {
    outlet("name", name_);
    outlet("notes", notes_);
    outlet("addIncomeToTextField", addIncomeToTextField_);
    outlet("selectRecurringButton", selectRecurringButton_);
    outlet("selectDateButton", selectDateButton_);
    outlet("selectAmountButton", selectAmountButton_);
    outlet("addIncomeToButton", addIncomeToButton_);
    outlet("trashButton", trashButton_);
    outlet("descriptionCaption", descriptionCaption_);
    outlet("recursCaption", recursCaption_);
    outlet("nextIncomeDateCaption", nextIncomeDateCaption_);
    outlet("amountCaption", amountCaption_);
    outlet("notesCaption", notesCaption_);
    outlet("addIncomeToCaption", addIncomeToCaption_);
    action("selectAddIncomeTo", [this](ui::View&) { selectAddIncomeTo(); });
    action("deleteRecurringIncome", [this](ui::View&) { deleteRecurringIncome(); });
}

void AddRecurringIncomeViewController::viewDidLoad() {
    name_->setMaxLength(TypingBounds::kName);
    notes_->setMaxLength(TypingBounds::kNotes);
    ScreenLook::tintNavigationBar(*this);
    navigationItem().setRightBarButtonItem(ui::BarButtonItem::withTitle(
        L("Save"), ui::BarButtonItemStyle::Done, [this](ui::BarButtonItem&) { addUpdateRecurringIncome(); }));
    navigationItem().setLeftBarButtonItem(ui::BarButtonItem::withTitle(
        L("Cancel"), ui::BarButtonItemStyle::Bordered, [this](ui::BarButtonItem&) { returnToPrevious(); }));
    descriptionCaption_->setText(L("Description"));
    recursCaption_->setText(L("Recurs"));
    nextIncomeDateCaption_->setText(L("Starting on"));
    amountCaption_->setText(L("Amount"));
    notesCaption_->setText(L("Notes"));
    addIncomeToCaption_->setText(L("Add income to"));

    styleAmountControls();
    for (const auto& label : {descriptionCaption_, recursCaption_, nextIncomeDateCaption_, amountCaption_,
                              notesCaption_, addIncomeToCaption_})
        EntryFormControls::captionLook(*label, 14);
    for (const auto& button : {selectRecurringButton_, selectDateButton_, addIncomeToButton_})
        EntryFormControls::arrowLook(*button);
    EntryFormControls::trashLook(*trashButton_);
    for (const auto& field : {name_, nextDateField_, addIncomeToTextField_, recurringTextField_}) {
        field->setFont(ui::Font::system(14));
        field->setBackgroundColor(EntryFormControls::fieldBackground());
    }
    EntryFormControls::notesLook(*notes_);

    // Both values are reset before the fill. fillFromRecurringIncome sets the account key only
    // when the stored one is above 0, so without the reset an earlier key would survive for a
    // series that has no account.
    recurringIndex = 0;
    addIncomeToAccountKey = 0;
    addIncomeToTextField_->setPlaceholder(L("Optional"));
    if (editing()) {
        fillFromRecurringIncome();
    } else {
        trashButton_->setHidden(true);
        startWithZeroAmount();
        startNewSchedule();
    }
    showFrequency();
    showNativeAmount();
    deleteIncomeActionSheet_ = std::make_shared<ui::ActionSheet>(L("Delete Recurring Income Record?"), this,
                                                                 L("Cancel"), L("OK"), std::vector<std::string>{});
    // An account for which no name is found counts as none. The key has to drop to 0 before the
    // snapshot is kept, or an untouched form would look changed.
    if (addIncomeToAccountKey > 0) {
        addIncomeToTextField_->setText(EntryFormControls::accountName(addIncomeToAccountKey));
        if (addIncomeToTextField_->text().empty()) addIncomeToAccountKey = 0;
    }
    if (editing()) opened_.keep(fields());
    Theme::customizeFormView(*this, innerView_.get());
}

// Lists what a save stores, with flags and numbers turned into text so they can be compared with
// the snapshot. Switching generateNow alone counts as a change, because it decides whether entries
// are written ahead. A new input has to be added here too, or editing only that input would store
// nothing.
OpenedFields::Fields AddRecurringIncomeViewController::fields() const {
    return {name_->text(),
            nativeAmount,
            currency_->text(),
            currencyAmount_->text(),
            startText(),
            endText(),
            generateNow ? "Y" : "N",
            std::to_string(recurringIndex),
            notes_->text(),
            std::to_string(addIncomeToAccountKey)};
}

void AddRecurringIncomeViewController::fillFromRecurringIncome() {
    const RecurringIncome& r = *recurringIncome;
    name_->setText(r.name);
    // The stored timesAYear is taken over as the index without conversion.
    recurringIndex = r.timesAYear;
    // For a series generated ahead, the date is where its entries begin. Otherwise it is the next
    // date on which income is due, and the caption says so.
    nextIncomeDateCaption_->setText(r.generateNow ? L("Starting on") : L("Next income date"));
    nextDateField_->setText(Utilities::getLocaleMediumDateFromDate(r.nextGenDate));
    currencyAmount_->setText(r.currencyAmount);
    currency_->setText(r.currency);
    nativeAmount = Money::fromStored(r.amount, "").plain();
    notes_->setText(r.notes);
    if (SyncServer::isInAGroup()) showOwner(RecurringIncomeSync::getDeviceNameForRecurringIncomeWithKey(r.key));
    if (r.addIncomeTo > 0) addIncomeToAccountKey = r.addIncomeTo;
    // An empty stored end date means the series has no end, so it becomes an empty optional and is
    // not parsed.
    endDate = r.endDate.empty() ? std::nullopt : Utilities::getNSDateFromSQLiteDate(r.endDate);
    generateNow = r.generateNow;
}

void AddRecurringIncomeViewController::viewWillAppear(bool) {
    setTitle(editing() ? L("Update Recurring Income") : L("Add Recurring Income"));
}

void AddRecurringIncomeViewController::selectAddIncomeTo() {
    auto picker = ScreenCatalogue::open<AccountViewController>("AccountViewController");
    if (!picker) return;
    picker->selectOnly = true;
    picker->delegate = this;
    picker->delegateContext = "AddIncomeTo";
    // On phones the title is blank while the picker is open; viewWillAppear puts it back on
    // return.
    if (!ui::Device::isTablet()) setTitle("");
    children_.open(picker, *addIncomeToTextField_);
}

void AddRecurringIncomeViewController::childControllerDone(ui::ViewController&, bool, const fnd::Value& extraParam,
                                                           const fnd::Value& extraParam2,
                                                           const fnd::Value& extraParam3) {
    const std::string context = extraParam.asString();
    // takeFrequency sees the answer first, and only what it does not accept is tested as an
    // account choice. The key 0 from the no-account row is not null, so it gets through and clears
    // the account.
    if (!takeFrequency(context, extraParam2) && context == "AddIncomeTo" && !extraParam2.isNull()) {
        addIncomeToAccountKey = static_cast<int>(extraParam2.asInt());
        addIncomeToTextField_->setText(extraParam3.asString());
    }
    children_.close();
}

// ---- Save, cancel and delete ----

void AddRecurringIncomeViewController::tellDelegate(bool needsReload) {
    // Closing is left to the delegate. True tells it to read its data again, and Cancel passes
    // false.
    if (delegate) delegate->viewController(*this, needsReload, fnd::Value());
}

void AddRecurringIncomeViewController::addUpdateRecurringIncome() {
    if (saving()) return;
    // A new series has no key yet; the 0 is never checked, as both uses below also test editing().
    const int key = editing() ? recurringIncome->key : 0;
    if (editing() && !EntryFormControls::mayChangeRow("RecurringIncome", key)) return;
    if (name_->text().empty()) return say(L("Description required"));
    // strtod gives 0 for empty text and for text that does not start with a number, so those are
    // refused together with "0.00", while "12.5" passes. The parsed value serves only this test,
    // and the text itself is what gets saved.
    if (std::strtod(currencyAmount_->text().c_str(), nullptr) == 0) return say(L("Amount cannot to be 0.0"));
    const std::string start = startText();
    if (start.empty()) return say(L("Next income date required"));
    if (!EntryFormControls::currencyFitsAccount(addIncomeToAccountKey, currency_->text(), nativeCurrency))
        return say(L("Currency does not match account"));
    const std::string end = endText();
    // The span matters only when entries are written for its dates. The helper alerts the user
    // itself, so there is no status text here.
    if (generateNow && !RecurringSeries::spanAllowedOrAlert(recurringIndex, start, end)) return;
    // Either the stored flag or the chosen one is enough, so turning generateNow on, turning it
    // off and leaving it on all need this second permission.
    if (editing() && (recurringIncome->generateNow || generateNow) &&
        !EntryFormControls::mayChangeRow("RecurringIncome", key, true))
        return;
    if (opened_.unchanged(fields())) return tellDelegate(true);  // nothing to store

    setSaving(true);
    say(L("Saving"));
    // A false from writeSave at any step makes the whole group fail, which is why the message
    // below can say that nothing was saved.
    const bool saved = writeAllOrNothing([&] { return writeSave(start, end); });
    // Cleared after success as well as failure, before the delegate is told.
    setSaving(false);
    if (!saved) return say(WriteRules::failureText(L("Couldn't save the recurring income: nothing was saved")));
    hideStatus();
    tellDelegate(true);
    DbSync::fireUpdates();
}

bool AddRecurringIncomeViewController::writeSave(const std::string& start, const std::string& end) {
    int key = 0;
    if (editing()) {
        key = recurringIncome->key;
        // The future entries are cleared after each successful update, whether or not generateNow
        // is set. Turning it off thus removes what was written ahead, and leaving it on makes room
        // for the new dates. Without this step an edited series would keep its old future entries
        // beside the new ones.
        if (!RecurringIncomeSync::updateRecurringIncome(
                *recurringIncome, name_->text(), nativeAmount, currency_->text(), currencyAmount_->text(),
                nextDateToStore(recurringIncome->generateNow, start), end, generateNow, recurringIndex, notes_->text(),
                addIncomeToAccountKey, true) ||
            !removeFutureEntries())
            return false;
    } else {
        key = RecurringIncomeSync::addRecurringIncome(name_->text(), nativeAmount, currency_->text(),
                                                      currencyAmount_->text(), start, end, generateNow, recurringIndex,
                                                      notes_->text(), addIncomeToAccountKey);
        // The entries below are linked to the series by this key, so none can be written without a
        // valid one.
        if (key <= 0) return false;
    }
    if (!generateNow) return true;
    // Each entry carries the series key, by which removeFutureEntries finds it later. The first
    // failure ends the loop: if the second of three dates fails, the third is not tried, and the
    // false result also gives up the first entry and the recurring row.
    for (const std::string& date : RecurringSeries::dates(start, recurringIndex, end, editing()))
        if (IncomeSync::addIncome(name_->text(), date, nativeAmount, currency_->text(), currencyAmount_->text(), key,
                                  notes_->text(), addIncomeToAccountKey, true) <= 0)
            return false;
    return true;
}

// Deletes the entries of this series dated after today, counted by the device's local day and not
// by UTC. An entry dated today stays and tomorrow's goes, so income already reached is kept when
// the series is edited or deleted.
bool AddRecurringIncomeViewController::removeFutureEntries() {
    // The entries are first collected in memory. The inner block ends the SELECT before the
    // deletes start, so no read is open on Income while its rows are being removed.
    std::vector<Income> future;
    {
        fnd::SqlStatement rows(
            Utilities::theDateBase(),
            fnd::sql("SELECT %@ FROM Income WHERE recurringKey = %d and date > date('now', 'localtime');",
                     fnd::SqlFragment(IncomeRows::kColumns), recurringIncome->key));
        while (rows.step()) future.push_back(IncomeRows::read(rows, nativeCurrency));
        // After a failed read the list may be incomplete, so nothing is deleted from it and the
        // caller's whole write fails.
        if (rows.failed()) return false;
    }
    // Each entry goes through IncomeSync instead of one DELETE statement, so it is removed the
    // same way as an entry deleted in its own form.
    for (const Income& income : future)
        if (!IncomeSync::deleteIncome(income)) return false;
    return true;
}

void AddRecurringIncomeViewController::returnToPrevious() { tellDelegate(false); }

void AddRecurringIncomeViewController::deleteRecurringIncome() {
    if (!editing() || !EntryFormControls::mayChangeRow("RecurringIncome", recurringIncome->key)) return;
    // The same second check as in a save, since deleting the series also deletes its future
    // entries. Both checks come before the sheet, so a refused delete is never offered for
    // confirmation.
    if ((recurringIncome->generateNow || generateNow) &&
        !EntryFormControls::mayChangeRow("RecurringIncome", recurringIncome->key, true))
        return;
    deleteIncomeActionSheet_->showInView(*view());
}

void AddRecurringIncomeViewController::actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet, int index) {
    if (&sheet != deleteIncomeActionSheet_.get() || index != 0 || !editing() || saving()) return;
    setSaving(true);
    say(L("Deleting"));
    // The entries go first, and the recurring row is deleted only if that worked. Entries up to
    // today stay in the table after the series itself is gone.
    const bool deleted = writeAllOrNothing(
        [&] { return removeFutureEntries() && RecurringIncomeSync::deleteRecurringIncome(*recurringIncome); });
    setSaving(false);
    // The form stays open with the message, and since the flag is already cleared the user can try
    // again.
    if (!deleted) return say(L("Couldn't delete the recurring income"));
    hideStatus();
    tellDelegate(true);
    DbSync::fireUpdates();
}
