/*
 * Fills the form from a stored row or with defaults, collects the answers of child screens, and
 * turns them into one batch of database writes. A child answers through one of the done callbacks,
 * which updates the visible text together with the key or value behind it. Saving checks the
 * fields, compares them with the values kept at loading, checks the span and the right to change
 * the series, and only then writes. While saving_ is set, save, cancel and delete are refused; it
 * is cleared only when the writes fail. Editing and deleting share the routine that removes later
 * transfers.
 */
#include "Classes/screens/entry/AddRecurringTransferViewController.h"

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/RecordRows.h"
#include "Classes/ledger/core/RecurringSchedule.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/DbSync.h"
#include "Classes/ledger/sync/RecurringTransferSync.h"
#include "Classes/ledger/sync/SyncServer.h"
#include "Classes/ledger/sync/TransferSync.h"
#include "Classes/ledger/sync/WriteBatch.h"
#include "Classes/ledger/sync/WriteRules.h"
#include "Classes/screens/entry/EntryFormLook.h"
#include "Classes/screens/entry/RecurringDateRequest.h"
#include "Classes/screens/entry/RecurringRows.h"
#include "Classes/screens/entry/RecurringSeries.h"
#include "Classes/screens/entry/SelectViewController.h"
#include "Classes/screens/entry/TypingBounds.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Classes/screens/look/Theme.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/Layout.h"

AddRecurringTransferViewController::AddRecurringTransferViewController()
    : ViewController(ui::Layout::forDevice("AddEditRecurringTransfer")) {
    outlet("name", name_);
    outlet("fromAccountTextField", fromAccountTextField_);
    outlet("toAccountTextField", toAccountTextField_);
    outlet("currencyAmount", currencyAmount_);
    outlet("nextTransferDate", nextTransferDate_);
    outlet("recurringTextField", recurringTextField_);
    outlet("currency", currency_);
    outlet("nativeAmountField", nativeAmountField_);
    outlet("statusLabel", statusLabel_);
    outlet("descriptionCaption", descriptionCaption_);
    outlet("fromAccountCaption", fromAccountCaption_);
    outlet("toAccountCaption", toAccountCaption_);
    outlet("amountCaption", amountCaption_);
    outlet("recursCaption", recursCaption_);
    outlet("nextTransferDateCaption", nextTransferDateCaption_);
    outlet("statusIndicator", statusIndicator_);
    outlet("fromAccountButton", fromAccountButton_);
    outlet("toAccountButton", toAccountButton_);
    outlet("selectAmountButton", selectAmountButton_);
    outlet("selectDateButton", selectDateButton_);
    outlet("selectRecurringButton", selectRecurringButton_);
    outlet("trashButton", trashButton_);
    outlet("innerView", innerView_);
    action("selectFromAccount", [this](ui::View&) { selectFromAccount(); });
    action("selectToAccount", [this](ui::View&) { selectToAccount(); });
    action("enterAmount", [this](ui::View&) { enterAmount(); });
    action("selectDate", [this](ui::View&) { selectDate(); });
    action("selectRecurring", [this](ui::View&) { selectRecurring(); });
    action("deleteRecurringTransfer", [this](ui::View&) { deleteRecurringTransfer(); });
}

bool AddRecurringTransferViewController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    return ScreenLook::allowsOrientation(o);
}

// ---- Loading ----

void AddRecurringTransferViewController::viewDidLoad() {
    name_->setMaxLength(TypingBounds::kName);
    ScreenLook::tintNavigationBar(*this);
    // Kept in a member because a save disables the button while it writes and enables it again
    // after a failure.
    saveButton_ = ui::BarButtonItem::withTitle(L("Save"), ui::BarButtonItemStyle::Done,
                                               [this](ui::BarButtonItem&) { addUpdateRecurringTransfer(); });
    navigationItem().setRightBarButtonItem(saveButton_);
    navigationItem().setLeftBarButtonItem(ui::BarButtonItem::withTitle(
        L("Cancel"), ui::BarButtonItemStyle::Bordered, [this](ui::BarButtonItem&) { returnToPrevious(); }));
    descriptionCaption_->setText(L("Description"));
    fromAccountCaption_->setText(L("From Account"));
    toAccountCaption_->setText(L("To Account"));
    amountCaption_->setText(L("Amount"));
    recursCaption_->setText(L("Recurs"));
    // The caption for a new transfer; fillFromRow replaces it for a row that does not generate
    // now.
    nextTransferDateCaption_->setText(L("Starting on"));
    styleControls();
    // The three controls must be bound before fillFromRow or fillNew runs, as both put amounts on
    // show through sides_. The native currency comes first too, since fillNew reads it for its
    // zero amount.
    sides_.bind(*currencyAmount_, *currency_, *nativeAmountField_);
    sides_.nativeCurrency = BVAppSettings::getNativeCurrency();
    recurringIndex_ = 0;
    if (recurringTransfer)
        fillFromRow();
    else
        fillNew();
    recurringTextField_->setText(RecurringRows::frequencyName(recurringIndex_));
    deleteTransferActionSheet_ = std::make_shared<ui::ActionSheet>(L("Delete Recurring Transfer Record?"), this,
                                                                   L("Cancel"), L("OK"), std::vector<std::string>{});
    statusIndicator_->stopAnimating();
    name_->setDelegate(this);
    // The keys are set by the fill step above, so the names can be looked up only now. A new
    // transfer has both keys at 0 and leaves the two fields blank.
    if (fromAccountKey_ > 0) fromAccountTextField_->setText(TransferSides::accountName(fromAccountKey_));
    if (toAccountKey_ > 0) toAccountTextField_->setText(TransferSides::accountName(toAccountKey_));
    // The snapshot is taken after the texts are filled, because fields() reads the controls. Taken
    // earlier, it would differ from an untouched form, and a plain Save would rewrite the series.
    if (recurringTransfer) opened_.keep(fields());
    Theme::customizeFormView(*this, innerView_.get());
}

void AddRecurringTransferViewController::styleControls() {
    for (const auto& caption : {descriptionCaption_, fromAccountCaption_, toAccountCaption_, amountCaption_,
                                recursCaption_, nextTransferDateCaption_, statusLabel_})
        EntryFormLook::caption(*caption, 14);
    for (const auto& button : {fromAccountButton_, toAccountButton_, selectDateButton_, selectRecurringButton_})
        EntryFormLook::arrowButton(*button);
    EntryFormLook::buttonImage(*trashButton_, "Garbage.png", true);
    EntryFormLook::amountField(*currencyAmount_);
    for (const auto& field :
         {name_, fromAccountTextField_, toAccountTextField_, nextTransferDate_, recurringTextField_})
        field->setFont(ui::Font::system(14));
}

// Copies the stored row into the controls and into the members that a save reads. The account
// names are left to viewDidLoad, which looks them up from the keys set here.
void AddRecurringTransferViewController::fillFromRow() {
    const RecurringTransfer& row = *recurringTransfer;
    name_->setText(row.name);
    // Used as it stands as the frequency index: the name lookup, the series dates and the update
    // take the same value.
    recurringIndex_ = row.timesAYear;
    nextTransferDateCaption_->setText(row.generateNow ? L("Starting on") : L("Next transfer date"));
    nextTransferDate_->setText(Utilities::getLocaleMediumDateFromDate(row.nextGenDate));
    fromAccountKey_ = row.fromAccount;
    toAccountKey_ = row.toAccount;
    sides_.show(row.currency, row.currencyAmount, RecordRows::accountCurrency(row.toAccount), row.amount);
    // An empty stored end date means an open-ended schedule and becomes nullopt, which fields()
    // and the save turn back into an empty text.
    endDate_ = row.endDate.empty() ? std::nullopt : Utilities::getNSDateFromSQLiteDate(row.endDate);
    generateNow_ = row.generateNow;
}

// Starts with no date, a zero amount in the native currency and generate-now switched on. There is
// no row to delete, so the trash button is hidden.
void AddRecurringTransferViewController::fillNew() {
    nextTransferDate_->setText("");
    trashButton_->setHidden(true);
    // The amount waits until both accounts are known, since their currencies decide how it is
    // entered. Choosing the second account, in either order, enables the button in
    // childControllerDone.
    selectAmountButton_->setEnabled(false);
    endDate_ = RecurringDateAnswer::newEntryEndDate();
    generateNow_ = true;
    sides_.show(sides_.nativeCurrency, Money::zero(sides_.nativeCurrency).plain(), sides_.nativeCurrency, 0);
}

// The title is set here and not in viewDidLoad because the select methods blank it on a phone
// before opening a child; appearing again brings it back.
void AddRecurringTransferViewController::viewWillAppear(bool) {
    setTitle(recurringTransfer ? L("Update Recurring Transfer") : L("Add Recurring Transfer"));
}

// ---- Children ----

void AddRecurringTransferViewController::selectFromAccount() {
    // The context string comes back as extraParam in childControllerDone and decides which account
    // the answer belongs to, so the two places must use the same text.
    auto picker = TransferSides::accountPicker(this, "FromAccount");
    if (!picker) return;
    if (!ui::Device::isTablet()) navigationItem().setTitle("");
    children_.open(picker, *fromAccountTextField_);
}

void AddRecurringTransferViewController::selectToAccount() {
    auto picker = TransferSides::accountPicker(this, "ToAccount");
    if (!picker) return;
    if (!ui::Device::isTablet()) navigationItem().setTitle("");
    children_.open(picker, *toAccountTextField_);
}

void AddRecurringTransferViewController::selectRecurring() {
    auto list = ScreenCatalogue::open<SelectViewController>("SelectViewController");
    if (!list) return;
    list->titleString = L("Recurring");
    list->items = Utilities::getRecurringOptions();
    list->delegate = this;
    // This context has no key of its own: the answer's value goes into recurringIndex_, and the
    // name shown is looked up again from that value.
    list->delegateContext = "RecurringPeriod";
    if (!ui::Device::isTablet()) navigationItem().setTitle("");
    children_.open(list, *recurringTextField_);
}

void AddRecurringTransferViewController::selectDate() {
    // The picker starts from what the form holds now, including unsaved choices, so opening it
    // twice does not lose the first answer.
    auto picker = RecurringDateRequest::forForm(this, nextTransferDate_->text(), endDate_, generateNow_).open();
    if (!picker) return;
    if (!ui::Device::isTablet()) navigationItem().setTitle("");
    children_.open(picker, *nextTransferDate_);
}

void AddRecurringTransferViewController::enterAmount() {
    auto pad = sides_.amountPad(this);
    if (!pad) return;
    if (!ui::Device::isTablet()) navigationItem().setTitle("");
    children_.open(pad, *currencyAmount_);
}

// Takes the answers of the account pickers and the frequency list. A null extraParam2 means
// nothing was chosen: the form stays as it was and the child is still closed.
void AddRecurringTransferViewController::childControllerDone(ui::ViewController&, bool, const fnd::Value& extraParam,
                                                             const fnd::Value& extraParam2,
                                                             const fnd::Value& extraParam3) {
    const std::string context = extraParam.asString();
    if (!extraParam2.isNull()) {
        const int value = static_cast<int>(extraParam2.asInt());
        if (context == "FromAccount") {
            fromAccountKey_ = value;
            fromAccountTextField_->setText(extraParam3.asString());
            // The currency follows the account, so a change of account has to reach sides_ as well
            // as the key; otherwise matchAccounts would compare the new account with the old
            // currency at save.
            sides_.fromCurrencyChosen(RecordRows::accountCurrency(value));
            // With the From account chosen first, toAccountKey_ is still 0 and the button stays
            // off; choosing the To account then finds fromAccountKey_ above 0 and turns it on.
            if (toAccountKey_ > 0) selectAmountButton_->setEnabled(true);
        } else if (context == "ToAccount") {
            toAccountKey_ = value;
            toAccountTextField_->setText(extraParam3.asString());
            sides_.toCurrencyChosen(RecordRows::accountCurrency(value));
            if (fromAccountKey_ > 0) selectAmountButton_->setEnabled(true);
        } else if (context == "RecurringPeriod") {
            recurringIndex_ = value;
            recurringTextField_->setText(RecurringRows::frequencyName(value));
        }
    }
    children_.close();
}

// The longer callback belongs to the date screen. Start date, end date and generate-now are taken
// together or not at all: without a readable answer, or with another context, the form keeps its
// values and only the child closes.
void AddRecurringTransferViewController::childControllerDone(ui::ViewController&, bool, const fnd::Value& extraParam,
                                                             const fnd::Value& extraParam2,
                                                             const fnd::Value& extraParam3,
                                                             const fnd::Value& extraParam4, const fnd::Value&) {
    const auto answer = RecurringDateAnswer::of(extraParam2, extraParam3, extraParam4);
    if (extraParam.asString() == RecurringDateRequest::kContext && answer) {
        nextTransferDate_->setText(Utilities::getLocaleMediumDateFromNSDate(answer->startDate));
        endDate_ = answer->endDate;
        generateNow_ = answer->generateNow;
    }
    children_.close();
}

void AddRecurringTransferViewController::aiControllerDone(AmountInputController&, const std::string& currency,
                                                          const std::string& currencyAmount,
                                                          const std::string& amount) {
    sides_.amountPadAnswered(currency, currencyAmount, amount);
    children_.close();
}

bool AddRecurringTransferViewController::textFieldShouldReturn(ui::TextField& field) {
    field.resignFirstResponder();
    return true;
}

// ---- Save, cancel and delete ----

void AddRecurringTransferViewController::say(const std::string& message) {
    statusLabel_->setText(message);
    statusLabel_->setHidden(false);
}

// Returns the first problem as text to show, or an empty string when the form can be saved. The
// account keys are checked before the currencies, so matchAccounts gets two different, chosen
// accounts.
std::string AddRecurringTransferViewController::checkFields() const {
    if (name_->text().empty()) return L("Description required");
    if (fromAccountKey_ <= 0) return L("Select from account");
    if (toAccountKey_ <= 0) return L("Select to account");
    if (fromAccountKey_ == toAccountKey_) return L("From and To accounts are same");
    if (sides_.fromAmount().units() <= 0) return L("Amount needs to be > 0.0");
    if (!sides_.matchAccounts(fromAccountKey_, toAccountKey_)) return L("Currency does not match account(s)");
    // An empty text means that no rate is missing; otherwise the text is already the message to
    // show.
    if (const std::string missing = sides_.missingRate(); !missing.empty()) return missing;
    if (RecurringSchedule::savedDateText(nextTransferDate_->text()).empty()) return L("Next transfer date required");
    return "";
}

// Decides whether this device may touch the series. A new transfer, a device outside a group, and
// a row that generates now neither before nor after the edit need no check. In the other cases the
// device stored as the row's owner is passed to SyncServer, which decides. A row with generate-now
// off that the form switches on is therefore checked too.
bool AddRecurringTransferViewController::mayChangeSeries() const {
    if (!recurringTransfer || !SyncServer::isInAGroup()) return true;
    if (!recurringTransfer->generateNow && !generateNow_) return true;
    const std::string owner = Utilities::getSingleValueFromSql(
        fnd::sql("SELECT deviceIdKey FROM RecurringTransfer WHERE key = %d;", recurringTransfer->key), "");
    return SyncServer::opOkayForSyncForced(fnd::intFromText(owner));
}

// The order and format must stay the same between the snapshot and the later comparison. Dates go
// in as saved text, not as shown. A value that writeAll stores but this list leaves out would make
// an edit of it look unchanged, and the save would skip it.
OpenedFields::Fields AddRecurringTransferViewController::fields() const {
    return {name_->text(),
            std::to_string(fromAccountKey_),
            std::to_string(toAccountKey_),
            sides_.nativeAmount,
            currency_->text(),
            currencyAmount_->text(),
            std::to_string(recurringIndex_),
            RecurringSchedule::savedDateText(nextTransferDate_->text()),
            endDate_ ? RecurringSchedule::savedDateText(*endDate_) : "",
            generateNow_ ? "Y" : "N"};
}

void AddRecurringTransferViewController::addUpdateRecurringTransfer() {
    // A second tap while a save or delete is under way ends here, before anything is checked or
    // written.
    if (saving_ || !SyncServer::primaryOpOkayForSync()) return;
    if (const std::string problem = checkFields(); !problem.empty()) return say(problem);
    // Nothing changed: the schedule and its transfers stay as they are.
    if (opened_.unchanged(fields())) return finish(true);
    const std::string nextDate = RecurringSchedule::savedDateText(nextTransferDate_->text());
    const std::string endDate = endDate_ ? RecurringSchedule::savedDateText(*endDate_) : "";
    // Only a generated series has its span checked; a transfer left to the daily generation writes
    // no dates here.
    if (generateNow_ && !RecurringSeries::spanAllowedOrAlert(recurringIndex_, nextDate, endDate)) return;
    if (!mayChangeSeries()) return;
    // Set after the last check that can refuse, so a refused save leaves the form open for
    // correction without having to reset anything.
    saving_ = true;
    saveButton_->setEnabled(false);
    statusIndicator_->startAnimating();
    say(L("Saving"));
    const bool written = writeAll(name_->text(), nextDate, endDate);
    statusIndicator_->stopAnimating();
    if (!written) {
        // Nothing was stored, so the form becomes usable again and the same values can be saved
        // once more.
        saving_ = false;
        saveButton_->setEnabled(true);
        return say(WriteRules::failureText(L("Couldn't save the recurring transfer; no transfer was written")));
    }
    statusLabel_->setHidden(true);
    // saving_ stays true after a success, so a late tap cannot write a second time. No member is
    // used after this call, since the opener may close the form in it.
    finish(true);
    DbSync::fireUpdates();
}

// Each early return leaves the batch without its commit, and that is what makes the save all or
// nothing. Do not add a path that returns true without going through commit.
bool AddRecurringTransferViewController::writeAll(const std::string& name, const std::string& nextDate,
                                                  const std::string& endDate) {
    // Generate-now without an end date stores the definition alone, because the series would have
    // no last date.
    const bool series = generateNow_ && !endDate.empty();
    WriteBatch batch;
    if (recurringTransfer) {
        // Stopping a series: the daily generation starts after the dates the form wrote.
        const std::string storedNext = recurringTransfer->generateNow && !generateNow_
                                           ? RecurringSeries::firstDateAfterToday(nextDate, recurringIndex_)
                                           : nextDate;
        if (!RecurringTransferSync::updateRecurringTransfer(
                *recurringTransfer, name, fromAccountKey_, toAccountKey_, sides_.nativeAmount, currency_->text(),
                currencyAmount_->text(), recurringIndex_, storedNext, endDate, generateNow_, 0, true))
            return false;
        // Must run before addSeries: it finds rows by recurring key and date, so run afterwards it
        // would remove the transfers just written.
        if (!deleteFutureTransfers()) return false;
        // The last argument is true for an existing row, whose past transfers are kept. A monthly
        // series from 1 January to 1 June edited on 15 March gets April, May and June again, while
        // a new one, with false, gets all six dates.
        if (series &&
            !addSeries(recurringTransfer->key, RecurringSeries::dates(nextDate, recurringIndex_, endDate, true), name))
            return false;
    } else {
        // The definition goes in first because each transfer of the series carries its key; a key
        // of 0 means the insert failed.
        const int key = RecurringTransferSync::addRecurringTransfer(
            name, fromAccountKey_, toAccountKey_, sides_.nativeAmount, currency_->text(), currencyAmount_->text(),
            recurringIndex_, nextDate, endDate, generateNow_);
        if (key == 0) return false;
        if (series && !addSeries(key, RecurringSeries::dates(nextDate, recurringIndex_, endDate, false), name))
            return false;
    }
    return batch.commit();
}

// Removes this row's transfers dated after today, and returns false as soon as reading or deleting
// fails. It opens no batch of its own, so the caller must hold one for a partial removal to be
// undone.
bool AddRecurringTransferViewController::deleteFutureTransfers() {
    std::vector<Transfer> future;
    {
        // The rows are collected first and the statement ends with its block, so no query is open
        // on Transfer while the deletes run. The 'localtime' modifier matters because SQLite's
        // date('now') is in UTC and could be a day off around midnight.
        fnd::SqlStatement rows(Utilities::theDateBase(),
                               fnd::sql("SELECT key, transferDate, fromAccount, toAccount, amount, notes, billKey FROM "
                                        "Transfer WHERE recurringKey = %d and transferDate > date('now', 'localtime');",
                                        recurringTransfer->key));
        while (rows.step()) {
            Transfer t;
            t.key = rows.columnInt(0);
            t.transferDate = rows.columnText(1);
            t.fromAccount = rows.columnInt(2);
            t.toAccount = rows.columnInt(3);
            t.amount = rows.columnDouble(4);
            t.notes = rows.columnText(5);
            t.billKey = rows.columnInt(6);
            future.push_back(t);
        }
        // step() also returns false on an error, so the loop's end does not prove that all rows
        // were read. Going on with a short list would leave old transfers beside the new series.
        if (rows.failed() || !rows.ok()) return false;
    }
    for (const Transfer& t : future)
        if (!TransferSync::deleteTransfer(t)) return false;
    return true;
}

// Writes one transfer for each date, all with the same accounts and amounts. The recurring key
// stored with them is what deleteFutureTransfers searches by later. An empty list of dates writes
// nothing and counts as success.
bool AddRecurringTransferViewController::addSeries(int recurringKey, const std::vector<std::string>& dates,
                                                   const std::string& name) {
    for (const std::string& date : dates)
        if (TransferSync::addTransfer(date, fromAccountKey_, toAccountKey_, sides_.nativeAmount, currency_->text(),
                                      currencyAmount_->text(), recurringKey, name, nullptr, true) == 0)
            return false;
    return true;
}

void AddRecurringTransferViewController::finish(bool reload) {
    if (delegate) delegate->viewController(*this, reload, fnd::Value());
}

void AddRecurringTransferViewController::returnToPrevious() {
    // Cancel is ignored during a save or delete, so the opener is not told "no change" while rows
    // are being written.
    if (saving_) return;
    finish(false);
}

// Only asks for confirmation; the deletion happens in actionSheetClickedButtonAtIndex. The checks
// come first, so the question is not put when the deletion would be refused.
void AddRecurringTransferViewController::deleteRecurringTransfer() {
    if (!recurringTransfer || saving_ || !SyncServer::primaryOpOkayForSync() || !mayChangeSeries()) return;
    deleteTransferActionSheet_->showInView(*view());
}

void AddRecurringTransferViewController::actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet, int index) {
    // Only button 0 of this form's own sheet goes on. The row and saving_ are tested again because
    // the sheet was open in the meantime.
    if (&sheet != deleteTransferActionSheet_.get() || index != 0 || !recurringTransfer || saving_) return;
    saving_ = true;
    statusIndicator_->startAnimating();
    say(L("Deleting"));
    bool deleted = false;
    {
        // The block ends the batch before the result is shown. The && chain stops at the first
        // failure, so commit is reached only when the later transfers and the definition were both
        // deleted.
        WriteBatch batch;
        deleted = deleteFutureTransfers() && RecurringTransferSync::deleteRecurringTransfer(*recurringTransfer) &&
                  batch.commit();
    }
    statusIndicator_->stopAnimating();
    if (!deleted) {
        // Makes the form usable again: the row still exists and can be edited or deleted.
        saving_ = false;
        return say(L("Couldn't delete the recurring transfer"));
    }
    statusLabel_->setHidden(true);
    finish(true);
    DbSync::fireUpdates();
}
