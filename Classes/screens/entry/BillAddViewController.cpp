/*
 * Runs the entry form for a single or a recurring bill, new or stored. takeRequest decides which
 * of the four modes applies, so it has to run before viewDidLoad, which fills the controls and
 * members from the record. Child screens answer through the delegate methods, which write into
 * those same members. Saving checks them in order and writes through BillSync or
 * RecurringBillSync; a failed write leaves the form open. The text fields hold the bill's own
 * amount, while nativeAmount and nativeCurrency hold the amount as its payment counts it, and
 * these two have to change together.
 */
#include "Classes/screens/entry/BillAddViewController.h"

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/BillValue.h"
#include "Classes/ledger/core/Money.h"
#include "Classes/ledger/core/RecordRows.h"
#include "Classes/ledger/core/RecurringSchedule.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/BillSync.h"
#include "Classes/ledger/sync/DbSync.h"
#include "Classes/ledger/sync/RecurringBillSync.h"
#include "Classes/ledger/sync/SyncServer.h"
#include "Classes/ledger/sync/WriteBatch.h"
#include "Classes/ledger/sync/WriteRules.h"
#include "Classes/screens/entry/AccountViewController.h"
#include "Classes/screens/entry/AdditionalBillOptions.h"
#include "Classes/screens/entry/DatePickerViewController.h"
#include "Classes/screens/entry/EntryFormLook.h"
#include "Classes/screens/entry/ExpenseFormRequest.h"
#include "Classes/screens/entry/ExpenseRows.h"
#include "Classes/screens/entry/PayeeViewController2.h"
#include "Classes/screens/entry/RecurringDateRequest.h"
#include "Classes/screens/entry/RecurringRows.h"
#include "Classes/screens/entry/RecurringSeries.h"
#include "Classes/screens/entry/SelectViewController.h"
#include "Classes/screens/entry/TransferFormRequest.h"
#include "Classes/screens/entry/TransferSides.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Classes/screens/look/Theme.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"
#include "Platform/ui/AlertView.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/Layout.h"
#include "Platform/ui/NavigationController.h"

namespace {

// Shown as a placeholder, not as text, so the field still reads as empty and shownAmount turns it
// into the initial zero value when the schedule is stored.
constexpr const char* kVaries = "            Varies";

// Gives the value as text and leaves its reading to the caller: paid is compared with "Y", while
// keys and counts go through intFromText.
std::string billValue(const std::string& sql) { return Utilities::getSingleValueFromSql(sql, ""); }

bool isPhone() { return !ui::Device::isTablet(); }

}  // namespace

// Ties the names used in the BillView layout to members and handlers. A name has to match the
// layout letter for letter, including the capital in RecurringTextField, because the rest of the
// class uses the outlets without checking them for null.
BillAddViewController::BillAddViewController() : ViewController(ui::Layout::forDevice("BillView")) {
    outlet("captionBillType", captionBillType_);
    outlet("captionPayee", captionPayee_);
    outlet("captionBillAmount", captionBillAmount_);
    outlet("captionDueDate", captionDueDate_);
    outlet("captionRecurring", captionRecurring_);
    outlet("additionalOptionsCaption", additionalOptionsCaption_);
    outlet("expenseOrTransfer", expenseOrTransfer_);
    outlet("payee", payee_);
    outlet("dueDate", dueDate_);
    outlet("currencyAmount", currencyAmount_);
    outlet("RecurringTextField", recurringTextField_);
    outlet("currency", currency_);
    outlet("nativeAmountField", nativeAmountField_);
    outlet("statusMessage", statusMessage_);
    outlet("deviceOwner", deviceOwner_);
    outlet("selectAmountButton", selectAmountButton_);
    outlet("payeeButton", payeeButton_);
    outlet("dueDateButton", dueDateButton_);
    outlet("selectRecurringButton", selectRecurringButton_);
    outlet("trashCan", trashCan_);
    outlet("makePaymentButton", makePaymentButton_);
    outlet("infoButton", infoButton_);
    outlet("additionalOptionsButton", additionalOptionsButton_);
    outlet("innerView", innerView_);
    action("enterAmount", [this](ui::View&) { enterAmount(); });
    action("selectPayee", [this](ui::View&) { selectPayee(); });
    action("selectDate", [this](ui::View&) { selectDate(); });
    action("selectRecurring", [this](ui::View&) { selectRecurring(); });
    action("additionalOptionsButtonPressed", [this](ui::View&) { additionalOptionsButtonPressed(); });
    action("infoButtonPressed", [this](ui::View&) { infoButtonPressed(); });
    action("makePayment", [this](ui::View&) { makePayment(); });
    action("deleteBill", [this](ui::View&) { deleteBill(); });
}

// Copies the records, so that what the form later changes in them, such as paid and expenseKey in
// viewWillAppearInternal, does not reach the caller's objects. At most one of the two should be
// set, since addUpdateBill does nothing when both are.
void BillAddViewController::takeRequest(const BillFormRequest& request) {
    bill = request.bill ? std::make_shared<Bill>(*request.bill) : nullptr;
    recurringBill = request.recurringBill ? std::make_shared<RecurringBill>(*request.recurringBill) : nullptr;
    createRecurringBill = request.createRecurringBill;
}

// Worked out afresh from the request on each call, so there is no separate state to keep in step.
// A single bill wins over a recurring one, and createRecurringBill counts only when neither record
// is present.
BillAddViewController::Mode BillAddViewController::mode() const {
    if (bill) return Mode::Bill;
    if (recurringBill) return Mode::RecurringBill;
    return createRecurringBill ? Mode::NewRecurringBill : Mode::NewBill;
}

// The segment index is also the stored type: 0 is an expense, 1 a transfer. It decides whether
// payeeOrAccountKey_ is a key of a payee or of an account, so the two have to change together.
int BillAddViewController::billType() const { return expenseOrTransfer_->selectedSegmentIndex(); }

bool BillAddViewController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    return ScreenLook::allowsOrientation(o);
}

// ---- Loading ----

void BillAddViewController::viewDidLoad() {
    ScreenLook::tintNavigationBar(*this);
    captionBillType_->setText(L("Bill Type"));
    captionPayee_->setText(L("Payee"));
    captionBillAmount_->setText(L("Bill Amount"));
    captionDueDate_->setText(L("Due on"));
    captionRecurring_->setText(L("Recurring"));
    additionalOptionsCaption_->setText(L("Bill Options"));
    expenseOrTransfer_->setTitle(L("Expense"), 0);
    expenseOrTransfer_->setTitle(L("Transfer"), 1);
    styleControls();
    billPaid_ = false;
    saveNeeded_ = false;
    // The home currency is the starting point. The fill methods replace it with the account's
    // currency for a transfer, so it must be set before they run.
    nativeCurrency = BVAppSettings::getNativeCurrency();
    switch (mode()) {
        case Mode::Bill:
            fillFromBill();
            break;
        case Mode::RecurringBill:
            fillFromRecurringBill();
            break;
        default:
            fillNew();
            break;
    }
    // Read after the switch, because fillFromBill is what sets billPaid_. A paid bill gets no Save
    // button and no handler for the type switch, which leaves the form for viewing only.
    if (billPaid_) {
        expenseOrTransfer_->setEnabled(false);
    } else {
        saveButton_ = ui::BarButtonItem::withTitle(L("Save"), ui::BarButtonItemStyle::Done,
                                                   [this](ui::BarButtonItem&) { addUpdateBill(); });
        navigationItem().setRightBarButtonItem(saveButton_);
        // Attached after the fill has set the segment, since segmentedContolTapped clears the
        // payee and marks the form as needing a save.
        expenseOrTransfer_->addTarget([this](ui::Control&) { segmentedContolTapped(); },
                                      ui::ControlEvent::ValueChanged);
    }
    // Kept as a member because the sheet answers later, and actionSheetClickedButtonAtIndex
    // recognises it by its address.
    deleteSheet_ = std::make_shared<ui::ActionSheet>(L("Delete this Bill?"), this, L("Cancel"), L("OK"),
                                                     std::vector<std::string>{});
    // Widens the touch area by 25 on each side around the same centre: a 20 by 20 button at (100,
    // 40) becomes 70 by 70 at (75, 15).
    const ui::Rect f = infoButton_->frame();
    infoButton_->setFrame({f.x - 25, f.y - 25, f.width + 50, f.height + 50});
    if (ui::Device::isTablet())
        navigationItem().setLeftBarButtonItem(ui::BarButtonItem::withTitle(
            L("Cancel"), ui::BarButtonItemStyle::Bordered, [this](ui::BarButtonItem&) { cancelAndReturn(); }));
    dueDate_->setDelegate(this);
    currencyAmount_->setDelegate(this);
    // Taken once the fill is complete, so the snapshot holds the stored values as the form shows
    // them. addUpdateBill compares with it to leave out a write that would change nothing. New
    // entries take no snapshot, as there is no stored record to compare with.
    if (mode() == Mode::Bill || mode() == Mode::RecurringBill) opened_.keep(fields());
    Theme::customizeFormView(*this, innerView_.get());
}

// Lists what a save would store, as text. A value newly added to the form belongs here too;
// otherwise a change to it alone would count as no change, and the form would close without
// writing it. Dates go through savedDateText, so they are compared in their saved form rather than
// in the locale's.
OpenedFields::Fields BillAddViewController::fields() const {
    return {std::to_string(payeeOrAccountKey_),
            nativeAmount,
            currency_->text(),
            shownAmount(),
            RecurringSchedule::savedDateText(dueDate_->text()),
            endDate ? RecurringSchedule::savedDateText(*endDate) : "",
            generateNow_ ? "Y" : "N",
            std::to_string(billType()),
            std::to_string(recurringIndex_),
            std::to_string(catKey_),
            std::to_string(subCatKey_),
            std::to_string(payFromAccountKey_),
            notesText};
}

void BillAddViewController::styleControls() {
    for (const auto& label : {captionBillType_, captionPayee_, captionBillAmount_, captionDueDate_, captionRecurring_,
                              statusMessage_, additionalOptionsCaption_})
        EntryFormLook::caption(*label, 14);
    deviceOwner_->setFont(ui::Font::system(12));
    currency_->setFont(ui::Font::system(9));
    for (const auto& field : {payee_, dueDate_, recurringTextField_}) field->setFont(ui::Font::system(14));
    EntryFormLook::amountField(*currencyAmount_);
    EntryFormLook::buttonImage(*trashCan_, "Garbage.png", true);
    EntryFormLook::buttonImage(*additionalOptionsButton_, "Disclosure.png", true);
    for (const auto& field : {dueDate_, payee_, currencyAmount_, recurringTextField_})
        EntryFormLook::fieldBackground(*field);
}

// A single bill has no frequency, so fillFromBill and fillNew both drop this row. The controls are
// disabled as well as hidden.
void BillAddViewController::hideRecurrenceRow() {
    captionRecurring_->setHidden(true);
    // The list names the common base type so that the text field and the button, held by different
    // pointer types, fit into one loop.
    for (const auto& control :
         std::initializer_list<std::shared_ptr<ui::Control>>{recurringTextField_, selectRecurringButton_}) {
        control->setHidden(true);
        control->setEnabled(false);
    }
}

void BillAddViewController::fillFromBill() {
    // This is the state in the record handed over; viewWillAppearInternal reads it again from the
    // database before the form appears.
    billPaid_ = bill->paid;
    setTitle(billPaid_ ? L("View Bill") : L("Update Bill"));
    expenseOrTransfer_->setSelectedSegmentIndex(bill->billType);
    // For a transfer payeeKey is the key of an account, and the payment counts in that account's
    // currency. This has to come before the amounts below are converted, since they use
    // nativeCurrency.
    if (bill->billType == 1) {
        captionPayee_->setText(L("Account"));
        nativeCurrency = RecordRows::accountCurrency(bill->payeeKey);
    }
    payee_->setText(bill->payeeName);
    payeeOrAccountKey_ = bill->payeeKey;
    dueDate_->setText(Utilities::getLocaleMediumDateFromDate(bill->dueDate));
    // Payment is offered only for a bill with a positive stored amount; a bill of zero needs an
    // amount first.
    if (bill->amount > 0) {
        makePaymentButton_->setEnabled(true);
        makePaymentButton_->setHidden(false);
    }
    if (SyncServer::isInAGroup()) {
        deviceOwner_->setText(BillSync::getDeviceNameForBillWithKey(bill->key));
        deviceOwner_->setTextColor(ui::Color::lightGray());
    }
    hideRecurrenceRow();
    const Money value = BillValue::of(*bill);
    currency_->setText(value.currency());
    currencyAmount_->setText(bill->currencyAmount);
    showNativeAmount(value, BillValue::inPayment(*bill, nativeCurrency),
                     Money::fromStored(bill->amount, nativeCurrency));
    catKey_ = bill->catKey;
    subCatKey_ = bill->subCatKey;
    payFromAccountKey_ = bill->fromAccountKey;
    notesText = bill->notes;
}

void BillAddViewController::fillFromRecurringBill() {
    const RecurringBill& r = *recurringBill;
    captionDueDate_->setText(r.generateNow ? L("Starting on") : L("Next bill date"));
    expenseOrTransfer_->setSelectedSegmentIndex(r.billType);
    payeeOrAccountKey_ = r.payeeOrAccountKey;
    // Any type other than expense keeps an account key in payeeOrAccountKey, so both the name and
    // the currency come from the account. An expense keeps a payee key and stays in the home
    // currency.
    if (r.billType != 0) {
        payee_->setText(TransferSides::accountName(r.payeeOrAccountKey));
        captionPayee_->setText(L("Account"));
        nativeCurrency = RecordRows::accountCurrency(r.payeeOrAccountKey);
    } else {
        payee_->setText(billValue(fnd::sql("SELECT name FROM Payee WHERE key = %d;", r.payeeOrAccountKey)));
    }
    dueDate_->setText(Utilities::getLocaleMediumDateFromDate(r.nextGenDate));
    recurringIndex_ = r.recurringIndex;
    recurringTextField_->setText(RecurringRows::frequencyName(recurringIndex_));
    if (SyncServer::isInAGroup()) {
        deviceOwner_->setText(RecurringBillSync::getDeviceNameForRecurringBillWithKey(r.key));
        deviceOwner_->setTextColor(ui::Color::lightGray());
    }
    const Money value = BillValue::of(r);
    currency_->setText(value.currency());
    // A zero or negative amount stands for a schedule whose amount varies. The text stays empty
    // behind the placeholder, and nativeAmount gets a zero rather than an empty string, because
    // missingRate reads an empty string as a missing rate.
    if (!value.isZero() && !value.isNegative()) {
        currencyAmount_->setText(r.currencyAmount);
        showNativeAmount(value, BillValue::inPayment(r, nativeCurrency),
                         Money::fromStoredTextOrZero(r.amount, nativeCurrency));
    } else {
        currencyAmount_->setPlaceholder(kVaries);
        nativeAmount = "0.0";
    }
    // An empty stored end date means an open-ended series, which addScheduleBills treats
    // differently from one with an end.
    endDate = r.endDate.empty() ? std::nullopt : Utilities::getNSDateFromSQLiteDate(r.endDate);
    generateNow_ = r.generateNow;
    catKey_ = r.catKey;
    subCatKey_ = r.subCatKey;
    payFromAccountKey_ = r.fromAccountKey;
    notesText = r.notes;
}

// The bill in the form's native currency, beside its own (BillValue::inPayment), or, when no rate is
// known, the amount the bill was stored with.
void BillAddViewController::showNativeAmount(const Money& value, const std::optional<Money>& native,
                                             const Money& stored) {
    // nativeAmount is set even when the field beside it stays blank because both currencies are
    // the same. Without a rate it takes the stored amount, so missingRate does not hold up the
    // save although the field reports that no rate is known.
    nativeAmount = native.value_or(stored).plain();
    if (value.currency() == nativeCurrency)
        nativeAmountField_->setText("");
    else
        nativeAmountField_->setText(native ? fnd::format("%@ %@", nativeCurrency, nativeAmount)
                                           : L("No exchange rate"));
}

void BillAddViewController::fillNew() {
    payeeOrAccountKey_ = 0;
    currency_->setText(nativeCurrency);
    // A new series starts with the first frequency, a varying amount and generateNow_ set, so that
    // saving it writes the bills up to its end date at once. The user can change each of these
    // before saving.
    if (mode() == Mode::NewRecurringBill) {
        recurringIndex_ = 0;
        recurringTextField_->setText(RecurringRows::frequencyName(0));
        currencyAmount_->setPlaceholder(kVaries);
        captionDueDate_->setText(L("First bill due on"));
        nativeAmount = "0.00";
        endDate = RecurringDateAnswer::newEntryEndDate();
        generateNow_ = true;
    } else {
        // No frequency applies to a single bill, and -1 lies outside the indexes that start at 0
        // for a series.
        recurringIndex_ = -1;
        hideRecurrenceRow();
        currencyAmount_->setText(BVAppSettings::getcFormatInitialValue());
        nativeAmount = BVAppSettings::getcFormatInitialValue();
    }
    nativeAmountField_->setText("");
}

void BillAddViewController::viewWillAppear(bool) { viewWillAppearInternal(); }

// Runs at each appearance, including the return from a payment form pushed by makePayment. The
// bill may have been paid in the meantime, so paid and expenseKey are read from the database
// instead of being taken from the copy. It also puts back the title that some handlers blank on a
// phone.
void BillAddViewController::viewWillAppearInternal() {
    switch (mode()) {
        case Mode::Bill: {
            billPaid_ = billValue(fnd::sql("SELECT paid FROM Bill WHERE key = %d;", bill->key)) == "Y";
            bill->paid = billPaid_;
            // An unpaid bill gets 0, so a key left from an earlier payment cannot be used to look
            // up an expense or a transfer.
            bill->expenseKey =
                billPaid_
                    ? fnd::intFromText(billValue(fnd::sql("SELECT expenseKey FROM Bill WHERE key = %d;", bill->key)))
                    : 0;
            setTitle(billPaid_ ? L("View Bill") : L("Update Bill"));
            // Stays set once the bill has been seen as paid. The editing controls then remain off
            // for the life of this form, even if a later appearance finds the bill unpaid, because
            // nothing here switches them on again. The title, the bin and the payment button
            // follow the current state instead.
            if (billPaid_) shownPaid_ = true;
            makePaymentButton_->setTitle(billPaid_ ? L("View Payment") : L("Make Payment"));
            trashCan_->setEnabled(!billPaid_);
            trashCan_->setHidden(billPaid_);
            additionalOptionsCaption_->setHidden(billPaid_);
            additionalOptionsButton_->setHidden(billPaid_);
            if (shownPaid_) showPaidState();
            break;
        }
        case Mode::RecurringBill:
            setTitle(L("Edit Recurring Bill"));
            trashCan_->setEnabled(true);
            trashCan_->setHidden(false);
            break;
        case Mode::NewRecurringBill:
            setTitle(L("Add Recurring Bill"));
            break;
        case Mode::NewBill:
            setTitle(L("Add Bill"));
            break;
    }
}

// Takes away the ways to change the bill, the Save button among them. The payment button is left
// alone, since it now opens the stored payment.
void BillAddViewController::showPaidState() {
    payeeButton_->setHidden(true);
    dueDateButton_->setHidden(true);
    currencyAmount_->setEnabled(false);
    selectAmountButton_->setEnabled(false);
    navigationItem().setRightBarButtonItem(nullptr);
    expenseOrTransfer_->setEnabled(false);
}

// ---- Children ----

void BillAddViewController::segmentedContolTapped() {
    // The old key has to go, because the same number would name an unrelated record once the type
    // changes between payee and account. With 0 in place, addUpdateBill asks for a new choice.
    payeeOrAccountKey_ = 0;
    payee_->setText("");
    // makePayment refuses while this is set, because it picks the payment form by the stored
    // bill's type and not by the segment.
    saveNeeded_ = true;
    captionPayee_->setText(billType() == 0 ? L("Payee") : L("Account"));
    // Until an account is chosen the bill's payment counts in the home currency.
    paymentCurrencyChosen(BVAppSettings::getNativeCurrency());
}

// Gives the pad both sides of the amount: the bill's own, as typed, and the one its payment counts
// in. nativeAmount may be empty here, after a currency change without a rate. The answer comes
// back in aiControllerDone.
void BillAddViewController::enterAmount() {
    auto pad = ScreenCatalogue::open<AmountInputController>("AmountInputController");
    if (!pad) return;
    pad->currencyButtonEnabled = true;
    pad->screentitle = L("Bill Amount");
    pad->nativeCurrency = nativeCurrency;
    pad->amount = nativeAmount;
    pad->currency = currency_->text();
    pad->currencyAmount = currencyAmount_->text();
    pad->forTransfer = false;
    pad->delegate = this;
    // viewWillAppearInternal sets the title again when the form next appears.
    if (isPhone()) setTitle("");
    children_.open(pad, *currencyAmount_);
}

// The segment decides which list opens. The delegateContext text is what childControllerDone
// compares to tell the answers apart, so the strings must stay the same in both places.
void BillAddViewController::selectPayee() {
    if (billType() == 0) {
        auto picker = ScreenCatalogue::open<PayeeViewController2>("PayeeViewController2");
        if (!picker) return;
        picker->selectOnly = true;
        picker->disableBlankPayee = true;
        picker->delegate = this;
        picker->delegateContext = "Payee";
        children_.open(picker, *payee_);
        return;
    }
    auto picker = ScreenCatalogue::open<AccountViewController>("AccountViewController");
    if (!picker) return;
    picker->selectOnly = true;
    picker->forTransfer = true;
    picker->delegate = this;
    picker->delegateContext = "Account";
    children_.open(picker, *payee_);
}

void BillAddViewController::selectDate() {
    // A series asks for start, end and generateNow_ together and is answered through the
    // childControllerDone with five values; a single bill asks for one date and is answered
    // through the one with three.
    if (recurringMode()) {
        if (auto picker = RecurringDateRequest::forForm(this, dueDate_->text(), endDate, generateNow_).open())
            children_.open(picker, *dueDate_);
        return;
    }
    auto picker = ScreenCatalogue::open<DatePickerViewController>("DatePickerViewController");
    if (!picker) return;
    picker->delegate = this;
    picker->delegateContext = "SelectDate";
    // Without a lower bound a due date in the past can be chosen.
    picker->minimumDate.reset();
    picker->labelString = L("Due Date");
    picker->date = Utilities::getNSDateFromMediumStringDate(dueDate_->text());
    children_.open(picker, *dueDate_);
}

// The answer arrives as a number that goes straight into recurringIndex_, so the order of
// getRecurringOptions has to agree with the indexes that RecurringRows::frequencyName takes.
void BillAddViewController::selectRecurring() {
    auto list = ScreenCatalogue::open<SelectViewController>("SelectViewController");
    if (!list) return;
    list->titleString = L("Recurring");
    list->items = Utilities::getRecurringOptions();
    list->delegate = this;
    list->delegateContext = "RecurringPeriod";
    if (isPhone()) navigationItem().setTitle("");
    children_.open(list, *recurringTextField_);
}

void BillAddViewController::additionalOptionsButtonPressed() {
    auto options = ScreenCatalogue::open<AdditionalBillOptions>("AdditionalBillOptions");
    if (!options) return;
    options->catKey = catKey_;
    options->subCatKey = subCatKey_;
    options->payFromAccountKey = payFromAccountKey_;
    options->notesText = notesText;
    // A transfer has no category to choose, but the keys are still handed over and kept, so they
    // are stored with the bill as they stand.
    options->hideCategory = billType() != 0;
    options->delegate = this;
    options->delegateContext = "AdditionalBillOptions";
    if (isPhone()) navigationItem().setTitle("");
    children_.open(options, *additionalOptionsCaption_);
}

void BillAddViewController::infoButtonPressed() {
    ui::AlertView::make(L("Bill Type"),
                        L("Most bills can be entered as Expenses. However, certains bills such as credit card "
                          "payments may need to be entered as account transfers.\nIf you already associated your "
                          "expenses with a credit card account in Brivane, then the corresponding credit card payment "
                          "will need to be entered as a Transfer to avoid double accounting your expenses."),
                        nullptr, L("OK"))
        ->show();
}

// Takes the pad's two amounts together: currencyAmount is in the bill's currency, amount in
// nativeCurrency. With 50 EUR and an amount of 55 in a native currency of USD, the side field
// reads "USD 55"; with equal currencies it is blank. A filled nativeAmount also ends the state
// that missingRate reports.
void BillAddViewController::aiControllerDone(AmountInputController&, const std::string& currency,
                                             const std::string& currencyAmount, const std::string& amount) {
    currencyAmount_->setText(currencyAmount);
    currency_->setText(currency);
    nativeAmount = amount;
    nativeAmountField_->setText(currency == nativeCurrency ? "" : fnd::format("%@ %@", nativeCurrency, amount));
    children_.close();
}

void BillAddViewController::childControllerDone(ui::ViewController&, bool, const fnd::Value& extraParam,
                                                const fnd::Value& extraParam2, const fnd::Value& extraParam3) {
    const std::string context = extraParam.asString();
    // A null value means that nothing was chosen: the form keeps what it has, and the child is
    // closed all the same.
    if (!extraParam2.isNull()) {
        if (context == "SelectDate" && extraParam2.isDate()) {
            dueDate_->setText(Utilities::getLocaleMediumDateFromNSDate(*extraParam2.date()));
        } else if (context == "Payee" || context == "Account") {
            payeeOrAccountKey_ = static_cast<int>(extraParam2.asInt());
            payee_->setText(extraParam3.asString());
            // Has to follow the assignment of the key, which accountChosen reads to find the
            // currency. A payee needs no such step, as switching to expense has already gone back
            // to the home currency.
            if (context == "Account") accountChosen();
        } else if (context == "RecurringPeriod") {
            recurringIndex_ = static_cast<int>(extraParam2.asInt());
            recurringTextField_->setText(RecurringRows::frequencyName(recurringIndex_));
        }
    }
    children_.close();
}

void BillAddViewController::childControllerDone(ui::ViewController&, bool, const fnd::Value& extraParam,
                                                const fnd::Value& extraParam2, const fnd::Value& extraParam3,
                                                const fnd::Value& extraParam4, const fnd::Value& extraParam5) {
    const std::string context = extraParam.asString();
    // Tried on every answer, before the context is known, so the branch below tests both the
    // context and whether dates came out. The end date is replaced even by none, which is how a
    // series becomes open-ended.
    const auto dates = RecurringDateAnswer::of(extraParam2, extraParam3, extraParam4);
    if (context == RecurringDateRequest::kContext && dates) {
        dueDate_->setText(Utilities::getLocaleMediumDateFromNSDate(dates->startDate));
        endDate = dates->endDate;
        generateNow_ = dates->generateNow;
    } else if (context == "AdditionalBillOptions" && !extraParam2.isNull()) {
        catKey_ = static_cast<int>(extraParam2.asInt());
        subCatKey_ = static_cast<int>(extraParam3.asInt());
        payFromAccountKey_ = static_cast<int>(extraParam4.asInt());
        notesText = extraParam5.asString();
    }
    children_.close();
}

// A bill paid into an account counts in the account's currency.
void BillAddViewController::accountChosen() { paymentCurrencyChosen(RecordRows::accountCurrency(payeeOrAccountKey_)); }

// The bill keeps the amount entered so far in its own currency, as typed; its native amount, in the
// currency its payment counts in, is that amount at the stored rates. An amount not entered yet (zero)
// is in the payment's currency. Without a known rate there is no native amount until the person enters
// the amount with the amount pad, which asks for the rate (missingRate). A payment that stays in its
// currency keeps the native amount it has (the one a bill was stored with, or the pad's).
void BillAddViewController::paymentCurrencyChosen(const std::string& currency) {
    // Leaving early keeps an amount that came from the pad or from the stored bill, instead of
    // working it out again at the stored rates.
    if (currency == nativeCurrency) return;
    nativeCurrency = currency;
    const Money amount = Money::fromStoredTextOrZero(shownAmount(), currency_->text());
    // With nothing entered there is nothing to convert, so the bill itself moves to the new
    // currency: an untouched USD form becomes a EUR form at zero once a EUR account is chosen. An
    // empty field stays empty, so a schedule of varying amounts keeps its placeholder.
    if (amount.isZero()) {
        const Money none = Money::zero(nativeCurrency);
        currency_->setText(nativeCurrency);
        if (!currencyAmount_->text().empty()) currencyAmount_->setText(none.plain());
        nativeAmount = none.plain();
        nativeAmountField_->setText("");
        return;
    }
    // The bill's own text and currency are left as they are. A bill of 100 USD moved to a EUR
    // account at a rate of 0.9 still reads 100 USD, and nativeAmount becomes 90.
    const auto native = BillValue::in(amount, nativeCurrency);
    if (!native) {
        // The empty string is the signal that missingRate looks for; keeping the old figure would
        // store an amount of the previous currency under the new one.
        nativeAmount.clear();
        nativeAmountField_->setText(L("No exchange rate"));
        return;
    }
    showNativeAmount(amount, native, *native);
}

// An empty result means that the save may go on. The check needs no rate lookup, because
// paymentCurrencyChosen has already left nativeAmount empty when it found none.
std::string BillAddViewController::missingRate() const {
    if (!nativeAmount.empty()) return "";
    return fnd::format(L("No exchange rate is known for %@ in %@: enter the amount with the amount pad."),
                       currency_->text(), nativeCurrency);
}

// The due date field has the same delegate, so the amount field is told apart by its address.
bool BillAddViewController::textFieldShouldBeginEditing(ui::TextField& field) {
    // A bill without an amount starts its amount afresh.
    if (&field == currencyAmount_.get() && mode() == Mode::Bill && bill->amount <= 0) field.setText("");
    return true;
}

bool BillAddViewController::textFieldShouldReturn(ui::TextField& field) {
    field.resignFirstResponder();
    return true;
}

// ---- Save ----

void BillAddViewController::say(const std::string& message) {
    statusMessage_->setText(message);
    statusMessage_->setHidden(false);
}

std::string BillAddViewController::payeeRequiredMessage() const {
    return fnd::format("%@", billType() == 0 ? L("Payee required") : L("Account required"));
}

// Outside a sync group each change is allowed. Inside one, the device key stored with the record
// decides, read from the database at the time of the call. New entries have no stored record and
// pass. Callers stop without adding a message of their own.
bool BillAddViewController::mayChange() const {
    if (!SyncServer::isInAGroup()) return true;
    if (mode() == Mode::Bill)
        return SyncServer::opOkayForSync(
            fnd::intFromText(billValue(fnd::sql("SELECT deviceIdKey FROM Bill WHERE key = %d;", bill->key))));
    if (mode() == Mode::RecurringBill)
        return SyncServer::opOkayForSync(fnd::intFromText(
            billValue(fnd::sql("SELECT deviceIdKey FROM RecurringBill WHERE key = %d;", recurringBill->key))));
    return true;
}

// A second check for a series inside a group. It is skipped when neither the stored series nor the
// form has generateNow set; if either has, as when generation is being switched on or off, the
// forced check decides.
bool BillAddViewController::mayChangeSeries() const {
    if (mode() != Mode::RecurringBill || !SyncServer::isInAGroup()) return true;
    if (!recurringBill->generateNow && !generateNow_) return true;
    return SyncServer::opOkayForSyncForced(fnd::intFromText(
        billValue(fnd::sql("SELECT deviceIdKey FROM RecurringBill WHERE key = %d;", recurringBill->key))));
}

void BillAddViewController::addUpdateBill() {
    // saving_ keeps a second tap from writing twice. It is cleared only after a failure, since a
    // successful save closes the form.
    if (saving_ || (bill && recurringBill)) return;
    if (!mayChange()) return;
    if (payeeOrAccountKey_ == 0) return say(payeeRequiredMessage());
    // Only a new single bill must have a positive amount; a stored bill or a series may be saved
    // with zero. The negated comparison also turns away a value that is not a number.
    if (mode() == Mode::NewBill && !(fnd::numberFromText(currencyAmount_->text()) > 0))
        return say(L("Amount needs to be > 0"));
    const std::string due = RecurringSchedule::savedDateText(dueDate_->text());
    if (due.empty()) return say(L("Due date required"));
    const std::string end = endDate ? RecurringSchedule::savedDateText(*endDate) : "";
    // The length of the span matters only when the bills are to be written at once. The called
    // method shows its own alert, so nothing more is said here.
    if (generateNow_ && recurringMode() && !RecurringSeries::spanAllowedOrAlert(recurringIndex_, due, end)) return;
    if (!mayChangeSeries()) return;
    if (const std::string missing = missingRate(); !missing.empty()) return say(missing);
    // Comes after the checks, so an unchanged form that lacks something required still says so
    // instead of closing.
    if (opened_.unchanged(fields())) return popSelf();  // nothing to store
    saving_ = true;
    if (saveButton_) saveButton_->setEnabled(false);
    if (!write(due, end, notesText)) {
        // Unlocks the form again so that the user can retry with everything still filled in.
        saving_ = false;
        if (saveButton_) saveButton_->setEnabled(true);
        return say(WriteRules::failureText(recurringMode() ? L("Couldn't save the recurring bill; no bill was written")
                                                           : L("Couldn't save the bill")));
    }
    // Nothing after this touches a member, because popping can release the navigation controller's
    // hold on this form.
    popSelf();
    DbSync::fireUpdates();
}

// Stores the form according to its mode and reports success as a bool. In the recurring modes the
// series and its bills share one WriteBatch, and commit is the last link of the && chain, so it is
// reached only when each step before it succeeded.
bool BillAddViewController::write(const std::string& due, const std::string& end, const std::string& notes) {
    const double amount = fnd::numberFromText(nativeAmount);
    const std::string currency = currency_->text();
    const std::string currencyAmount = shownAmount();
    switch (mode()) {
        case Mode::Bill:
            return BillSync::updateBill(*bill, payeeOrAccountKey_, amount, currency, currencyAmount, due, billType(),
                                        catKey_, subCatKey_, payFromAccountKey_, notes);
        case Mode::NewBill:
            // The 0 after currencyAmount is the recurring key, meaning that the bill belongs to no
            // series. A returned key of 0 means that the bill was not added.
            return BillSync::addBill(payeeOrAccountKey_, amount, currency, currencyAmount, 0, due, billType(), catKey_,
                                     subCatKey_, payFromAccountKey_, notes, true) != 0;
        case Mode::NewRecurringBill: {
            WriteBatch batch;
            // The series has to be written first, because its new key goes into each of its bills.
            // The false passed to addScheduleBills lets dates up to today be included, so a series
            // that starts in the past gets its earlier bills too.
            const int key = RecurringBillSync::addRecurringBill(
                payeeOrAccountKey_, nativeAmount, currency, currencyAmount, due, end, generateNow_, billType(),
                recurringIndex_, catKey_, subCatKey_, payFromAccountKey_, notes);
            return key != 0 && addScheduleBills(key, due, end, false, notes) && batch.commit();
        }
        case Mode::RecurringBill: {
            const RecurringBill& r = *recurringBill;
            // Stopping a series: the daily generation starts after the dates the form wrote.
            const std::string next =
                r.generateNow && !generateNow_ ? RecurringSeries::firstDateAfterToday(due, recurringIndex_) : due;
            // The stored modulus is kept only while both the next date and the frequency stay as
            // they were; a change to either one starts it again at 0.
            const int modulus = next == r.nextGenDate && recurringIndex_ == r.recurringIndex ? r.modulus : 0;
            WriteBatch batch;
            // The order matters. The unpaid future bills have to be gone before the new ones are
            // added, since addScheduleBills skips a date that already has a bill and would leave
            // the old amount there. Bills up to today are left alone.
            return RecurringBillSync::updateRecurringBill(r, payeeOrAccountKey_, nativeAmount, currency, currencyAmount,
                                                          next, end, generateNow_, billType(), recurringIndex_, modulus,
                                                          catKey_, subCatKey_, payFromAccountKey_, notes, true) &&
                   deleteUnpaidFutureBills(r.key) && addScheduleBills(r.key, next, end, true, notes) && batch.commit();
        }
    }
    return false;
}

std::string BillAddViewController::shownAmount() const {
    // A schedule of varying amounts shows none; it is stored as a zero amount.
    return currencyAmount_->text().empty() ? BVAppSettings::getcFormatInitialValue() : currencyAmount_->text();
}

bool BillAddViewController::deleteUnpaidFutureBills(int recurringKey) {
    // The rows are gathered first, and the inner scope ends the query before the deleting starts,
    // so the table is not changed while it is still being read.
    std::vector<Bill> future;
    {
        // Takes only bills due later than today in local time, so one due today stays. A null paid
        // counts as unpaid.
        fnd::SqlStatement rows(Utilities::theDateBase(),
                               fnd::sql("SELECT %@ FROM Bill WHERE recurringKey = %d and dueDate > date('now', "
                                        "'localtime') and ifnull(paid, 'N') != 'Y';",
                                        fnd::SqlFragment(RecordRows::kBillColumns), recurringKey));
        while (rows.step()) future.push_back(RecordRows::bill(rows));
        // A list cut short by an error would leave some old bills in place, so nothing is deleted
        // from it.
        if (!rows.ok() || rows.failed()) return false;
    }
    // Stops at the first failure; the callers then return without committing their batch.
    for (const Bill& b : future)
        if (!BillSync::deleteBill(b)) return false;
    return true;
}

bool BillAddViewController::addScheduleBills(int recurringKey, const std::string& due, const std::string& end,
                                             bool onlyAfterToday, const std::string& notes) {
    std::vector<std::string> dates;
    // Without generateNow_, or without an end date, exactly one bill is considered, on due itself,
    // and onlyAfterToday plays no part. Only a series with an end is spread out into its dates.
    if (generateNow_ && !end.empty())
        dates = RecurringSeries::dates(due, recurringIndex_, end, onlyAfterToday);
    else
        dates = {due};
    const double amount = fnd::numberFromText(nativeAmount);
    for (const std::string& date : dates) {
        // A date of the schedule keeps the one bill it has, paid or written by the daily generation.
        const std::string there = billValue(
            fnd::sql("SELECT count(*) FROM Bill WHERE recurringKey = %d and dueDate = %@;", recurringKey, date));
        // Makes adding repeatable: if a series gives three dates and the second already has its
        // bill, two are written. The test goes by series and date only, so a differing amount does
        // not lead to a second bill.
        if (fnd::intFromText(there) > 0) continue;
        if (BillSync::addBill(payeeOrAccountKey_, amount, currency_->text(), shownAmount(), recurringKey, date,
                              billType(), catKey_, subCatKey_, payFromAccountKey_, notes, true) == 0)
            return false;
    }
    return true;
}

void BillAddViewController::cancelAndReturn() { popSelf(); }

void BillAddViewController::popSelf() {
    // Pops only while this form is on top, so a call made when another screen covers it, or when
    // it has already gone, does not close the wrong one.
    auto* nav = navigationController();
    if (nav && nav->topViewController().get() == this) nav->popViewController(true);
}

// ---- Payment ----

void BillAddViewController::makePayment() {
    // Only a stored single bill can be paid; a series is paid through the bills written for it.
    if (mode() != Mode::Bill) return;
    // Looking at an existing payment changes nothing, so it skips the checks for unsaved changes
    // and for sync permission that follow.
    if (billPaid_) {
        if (bill->billType == 1)
            openTransferForm();
        else
            openPaidExpense();
        return;
    }
    if (saveNeeded_) return say(L("You need to save your changes"));
    if (!mayChange()) return;
    if (payeeOrAccountKey_ == 0) return say(payeeRequiredMessage());
    if (bill->billType == 1) return openTransferForm();
    // Whether the expense was really stored is not reported here; viewWillAppearInternal reads it
    // from the database when this form appears again.
    auto form = ExpenseFormRequest{.expense = std::nullopt, .delegate = this, .displayMonth = 0, .bill = *bill}.open();
    if (form && navigationController()) navigationController()->pushViewController(form, true);
}

void BillAddViewController::openTransferForm() {
    TransferFormRequest request{.bill = *bill};
    // For a paid transfer bill expenseKey holds the key of the transfer, refreshed by
    // viewWillAppearInternal. An unpaid bill leaves the transfer unset, so the form starts a new
    // one.
    if (billPaid_) request.transfer = TransferFormRequest::storedTransfer(bill->expenseKey);
    auto form = request.open();
    if (form && navigationController()) navigationController()->pushViewController(form, true);
}

void BillAddViewController::openPaidExpense() {
    const int key = fnd::intFromText(billValue(fnd::sql("SELECT expenseKey FROM Bill WHERE key = %d;", bill->key)));
    const auto expense = ExpenseRows::byKey(key);
    // The form is not opened when the expense is no longer found or has no category or subcategory
    // name.
    if (!expense || expense->catName.empty() || expense->subCatName.empty()) return;
    auto form = ExpenseFormRequest{.expense = *expense, .browseOnly = true}.open();
    if (form && navigationController()) navigationController()->pushViewController(form, true);
}

// ---- Delete ----

void BillAddViewController::deleteBill() {
    // A new entry has nothing stored to delete, and a save or delete under way blocks another.
    // This method only asks; the deleting happens in actionSheetClickedButtonAtIndex.
    if ((mode() != Mode::Bill && mode() != Mode::RecurringBill) || saving_) return;
    if (!mayChange() || !mayChangeSeries()) return;
    deleteSheet_->showInView(*view());
}

void BillAddViewController::actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet, int index) {
    // Button 0 goes ahead, and any other index leaves the bill alone. saving_ is shared with
    // addUpdateBill, so a save and a delete cannot overlap.
    if (&sheet != deleteSheet_.get() || index != 0 || saving_) return;
    saving_ = true;
    bool deleted = false;
    if (mode() == Mode::Bill) {
        deleted = BillSync::deleteBill(*bill);
    } else if (mode() == Mode::RecurringBill) {
        WriteBatch batch;
        // Deleting a series also removes its unpaid bills after today, in the same batch. Paid
        // bills and those due up to today remain in the ledger.
        deleted = deleteUnpaidFutureBills(recurringBill->key) &&
                  RecurringBillSync::deleteRecurringBill(*recurringBill) && batch.commit();
    }
    if (!deleted) {
        saving_ = false;
        return say(L("Couldn't delete the bill"));
    }
    // As after a save, the sync updates start only once the change is stored, and no member is
    // used after the pop.
    popSelf();
    DbSync::fireUpdates();
}
