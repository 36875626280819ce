/*
 * Runs the form that makes, edits or deletes a transfer, or pays a bill. takeRequest has to come
 * before viewDidLoad, which fills the form from the bill, the log row of a paid bill, the stored
 * transfer or blank values. Pickers, rate form and amount pad answer through childControllerDone
 * and aiControllerDone, which change the account keys and sides_; doTransfer checks these and
 * writes them through TransferSync. opened_ holds the fields as first shown, to spot a save
 * without changes, and saved_ keeps a finished form from being enabled again.
 */
#include "Classes/screens/entry/TransferViewController.h"

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/BillValue.h"
#include "Classes/ledger/core/RecordRows.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/DbSync.h"
#include "Classes/ledger/sync/SyncServer.h"
#include "Classes/ledger/sync/TransferSync.h"
#include "Classes/ledger/sync/WriteRules.h"
#include "Classes/screens/entry/DatePickerViewController.h"
#include "Classes/screens/entry/EntryFormLook.h"
#include "Classes/screens/entry/ExchangeRateViewController.h"
#include "Classes/screens/entry/RateQuestion.h"
#include "Classes/screens/entry/TypingBounds.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Classes/screens/look/Theme.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Sql.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/Layout.h"
#include "Platform/ui/NavigationController.h"

namespace {

constexpr double kNotesLift = 135;

std::string singleValue(const std::string& sql) { return Utilities::getSingleValueFromSql(sql, ""); }

}  // namespace

TransferViewController::TransferViewController() : ViewController(ui::Layout::forDevice("TransferView")) {
    outlet("transDateCaption", transDateCaption_);
    outlet("fromAccountCaption", fromAccountCaption_);
    outlet("toAccountCaption", toAccountCaption_);
    outlet("amountCaption", amountCaption_);
    outlet("notesCaption", notesCaption_);
    outlet("transDateTextField", transDateTextField_);
    outlet("fromAccountTextField", fromAccountTextField_);
    outlet("toAccountTextField", toAccountTextField_);
    outlet("currencyAmount", currencyAmount_);
    outlet("currency", currency_);
    outlet("nativeAmountField", nativeAmountField_);
    outlet("statusMessage", statusMessage_);
    outlet("notes", notes_);
    outlet("selectTransDateButton", selectTransDateButton_);
    outlet("selectFromDateButton", selectFromDateButton_);
    outlet("selectToDateButton", selectToDateButton_);
    outlet("selectAmountButton", selectAmountButton_);
    outlet("doTransferButton", doTransferButton_);
    outlet("trashButton", trashButton_);
    outlet("innerView", innerView_);
    action("selectTransDate", [this](ui::View&) { selectTransDate(); });
    // Despite their names, selectFromDate and selectToDate open account pickers; only
    // selectTransDate deals with a date.
    action("selectFromDate", [this](ui::View&) { selectFromDate(); });
    action("selectToDate", [this](ui::View&) { selectToDate(); });
    action("enterAmount", [this](ui::View&) { enterAmount(); });
    action("doTransfer", [this](ui::View&) { doTransfer(); });
    action("deleteTransfer", [this](ui::View&) { deleteTransfer(); });
}

void TransferViewController::takeRequest(const TransferFormRequest& request) {
    // The form works on its own copies, and each request replaces both, so an absent part clears
    // the one held before.
    transfer = request.transfer ? std::make_shared<Transfer>(*request.transfer) : nullptr;
    bill = request.bill ? std::make_shared<Bill>(*request.bill) : nullptr;
}

bool TransferViewController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    return ScreenLook::allowsOrientation(o);
}

// ---- Loading ----

void TransferViewController::viewDidLoad() {
    notes_->setMaxLength(TypingBounds::kNotes);
    setTitle(L("Transfer"));
    ScreenLook::tintNavigationBar(*this);
    transDateCaption_->setText(L("Date"));
    fromAccountCaption_->setText(L("From Account"));
    toAccountCaption_->setText(L("To Account"));
    amountCaption_->setText(L("Amount"));
    notesCaption_->setText(L("Notes"));
    for (auto state : {ui::ControlState::Normal, ui::ControlState::Highlighted, ui::ControlState::Disabled})
        doTransferButton_->setTitle(L("Transfer"), state);
    styleControls();
    // sides_ works through these controls, so it is bound before any of the fill methods below
    // uses it.
    sides_.bind(*currencyAmount_, *currency_, *nativeAmountField_);
    // Until a to account is chosen the home currency stands in; fillNew and fillFromAccountLog use
    // it for both sides.
    sides_.nativeCurrency = BVAppSettings::getNativeCurrency();
    transDateTextField_->setText(Utilities::getLocaleTodaysDate());
    EntryFormLook::notes(*notes_, this);
    deleteTransferActionSheet_ = std::make_shared<ui::ActionSheet>(L("Delete Transfer Record?"), this, L("Cancel"),
                                                                   L("OK"), std::vector<std::string>{});
    // A transfer wins over a bill: a request holding both is filled from the transfer. A bill
    // alone is either still to pay or shown from its log row.
    if (bill && !bill->paid && !transfer)
        fillForBill();
    else if (bill && bill->paid && !transfer)
        fillFromAccountLog();
    else if (transfer)
        fillFromTransfer();
    // Runs after both bill cases too, since it hides the trash button and locks the amount button.
    if (!transfer) fillNew();
    // Taken once the fields are filled, so that saving an untouched transfer compares equal. A new
    // transfer has no stored state to compare with.
    if (transfer) opened_.keep(fields());
    Theme::customizeFormView(*this, innerView_.get());
}

void TransferViewController::viewWillAppear(bool) { setTitle(L("Transfer")); }

void TransferViewController::styleControls() {
    for (const auto& caption :
         {transDateCaption_, fromAccountCaption_, toAccountCaption_, amountCaption_, notesCaption_})
        EntryFormLook::caption(*caption, 14, true);
    for (const auto& button : {selectTransDateButton_, selectFromDateButton_, selectToDateButton_})
        EntryFormLook::arrowButton(*button);
    EntryFormLook::buttonImage(*trashButton_, "Garbage.png", true);
    for (const auto& field : {transDateTextField_, fromAccountTextField_, toAccountTextField_})
        field->setFont(ui::Font::system(14));
    statusMessage_->setFont(ui::Font::system(14));
    EntryFormLook::amountField(*currencyAmount_);
}

void TransferViewController::fillForBill() {
    toAccountKey_ = bill->payeeKey;
    toAccountTextField_->setText(TransferSides::accountName(toAccountKey_));
    // The payee fixes the to account, so it can't be picked.
    selectToDateButton_->setHidden(true);
    // Account keys count from 1 here; 0 or less means that none is chosen.
    if (bill->fromAccountKey > 0) {
        fromAccountKey_ = bill->fromAccountKey;
        fromAccountTextField_->setText(TransferSides::accountName(fromAccountKey_));
    }
    // Reads both account keys, so it follows their assignment.
    showBillPayment();
    if (!bill->notes.empty()) notes_->setText(bill->notes);
}

// The bill arrives in the to account as it is worth there; it leaves the paying account, whichever it
// is, as itself when the account is in the bill's currency (converting it there and back could change
// it by a cent), else as what arrives at the stored rates. A side no rate tells stays unknown.
void TransferViewController::showBillPayment() {
    const Money value = BillValue::of(*bill);
    const std::string toCurrency = RecordRows::accountCurrency(toAccountKey_);
    const auto arriving = BillValue::inPayment(*bill, toCurrency);
    sides_.showBill(value, toCurrency, arriving);
    // With no paying account yet, the from side stays the bill in its own currency.
    if (fromAccountKey_ <= 0) return;
    const std::string code = RecordRows::accountCurrency(fromAccountKey_);
    // For a EUR bill paid from a USD account into a USD account, the from side is counted from the
    // arriving USD amount, not from the bill. If the arriving amount is unknown, the bill itself
    // is converted.
    if (code != value.currency()) sides_.showFrom(code, BillValue::in(arriving.value_or(value), code));
}

void TransferViewController::askForBillRate(const std::string& lacking) {
    // The callback gets the form as its argument instead of capturing this; the cast relies on
    // that argument being the controller passed here.
    RateQuestion::ask(lacking, BVAppSettings::getNativeCurrency(), shared_from_this(),
                      [lacking](ui::ViewController& shown) {
                          auto& form = static_cast<TransferViewController&>(shown);
                          if (auto rates = ExchangeRateViewController::askingForRateOf(lacking, &form, "BillRate"))
                              form.openChild(rates, *form.currencyAmount_);
                      });
}

// The currency whose unknown rate into the home currency keeps the bill from being paid: from being
// counted in the to account's currency or in the paying account's; "" when nothing lacks a rate.
std::string TransferViewController::billRateToAsk() const {
    // Needs a bill; doTransfer makes sure of one before it calls.
    const Money value = BillValue::of(*bill);
    // The to side comes first, because the from side may be counted from what arrives there.
    for (const std::string& code : {sides_.nativeCurrency, RecordRows::accountCurrency(fromAccountKey_)}) {
        if (BillValue::in(value, code)) continue;
        const std::string lacking = BillValue::withoutRate(value, code);
        // Only a currency that really has no stored rate is returned, so the user isn't asked for
        // one already given.
        if (!Utilities::rateToHome(lacking)) return lacking;
    }
    return "";
}

void TransferViewController::fillFromAccountLog() {
    // The bill's expenseKey is the key of its AccountLog row. In that row transKey gives the from
    // account and accountKey the to account.
    const int key = bill->expenseKey;
    transDateTextField_->setText(Utilities::getLocaleMediumDateFromDate(
        singleValue(fnd::sql("SELECT transDate FROM AccountLog WHERE key = %d", key))));
    fromAccountKey_ = fnd::intFromText(singleValue(fnd::sql("SELECT transKey FROM AccountLog WHERE key = %d", key)));
    toAccountKey_ = fnd::intFromText(singleValue(fnd::sql("SELECT accountKey FROM AccountLog WHERE key = %d", key)));
    fromAccountTextField_->setText(TransferSides::accountName(fromAccountKey_));
    toAccountTextField_->setText(TransferSides::accountName(toAccountKey_));
    const double amount =
        fnd::numberFromText(singleValue(fnd::sql("SELECT transAmount FROM AccountLog WHERE key = %d", key)));
    // Both sides get the same amount in the same currency, so the converted label stays blank.
    sides_.show(sides_.nativeCurrency, Money::fromStored(amount, sides_.nativeCurrency).plain(), sides_.nativeCurrency,
                amount);
    // A paid bill is for viewing only: its buttons go and the amount field is locked. The amount
    // button is disabled afterwards by fillNew.
    for (const auto& button : {selectTransDateButton_, selectFromDateButton_, selectToDateButton_, doTransferButton_})
        button->setHidden(true);
    currencyAmount_->setEnabled(false);
}

void TransferViewController::fillFromTransfer() {
    transDateTextField_->setText(Utilities::getLocaleMediumDateFromDate(transfer->transferDate));
    fromAccountKey_ = transfer->fromAccount;
    toAccountKey_ = transfer->toAccount;
    fromAccountTextField_->setText(TransferSides::accountName(fromAccountKey_));
    toAccountTextField_->setText(TransferSides::accountName(toAccountKey_));
    // The from side comes from the transfer as recorded, while the to side's currency is read from
    // the account.
    sides_.show(transfer->currency, transfer->currencyAmount, RecordRows::accountCurrency(toAccountKey_),
                transfer->amount);
    notes_->setText(transfer->notes);
    trashButton_->setHidden(false);
    doTransferButton_->setTitle(L("Update"));
}

void TransferViewController::fillNew() {
    trashButton_->setHidden(true);
    // Stays off until both accounts are chosen, since the pad needs the currencies they bring.
    selectAmountButton_->setEnabled(false);
    // The bill's sides are already filled, and the zero amounts set below would overwrite them.
    if (bill) {
        if (!bill->paid) enableWhenBothChosen();  // the bill may name its paying account
        return;
    }
    sides_.show(sides_.nativeCurrency, Money::zero(sides_.nativeCurrency).plain(), sides_.nativeCurrency, 0);
}

// ---- Children ----

bool TransferViewController::sitsInAPopover() const { return ui::Device::isTablet() && !transfer && !bill; }

void TransferViewController::openChild(std::shared_ptr<ui::ViewController> child, ui::View& field) {
    // Only a new transfer without a bill on a tablet pushes its children onto its own navigation
    // stack, at popover size; in the other cases the child host opens them.
    if (!sitsInAPopover() || !navigationController()) return children_.open(std::move(child), field);
    child->setContentSizeForViewInPopover({320, 416});
    navigationController()->pushViewController(child, true);
}

void TransferViewController::closeChild() {
    if (!sitsInAPopover()) return children_.close();
    // Pops only while a child is on top; otherwise the form itself would leave the stack.
    if (auto* nav = navigationController(); nav && nav->topViewController().get() != this) nav->popViewController(true);
}

void TransferViewController::selectTransDate() {
    auto picker = ScreenCatalogue::open<DatePickerViewController>("DatePickerViewController");
    if (!picker) return;
    picker->delegate = this;
    picker->delegateContext = "SelectTransDate";
    // Clears the lower bound, so that earlier dates can be picked.
    picker->minimumDate.reset();
    picker->labelString = L("Transfer Date");
    // The picker opens on the date shown; with an empty field its own date is left alone.
    if (!transDateTextField_->text().empty())
        picker->date = Utilities::getNSDateFromMediumStringDate(transDateTextField_->text());
    openChild(picker, *transDateTextField_);
}

void TransferViewController::selectFromDate() {
    if (auto picker = TransferSides::accountPicker(this, "selectFromDate")) openChild(picker, *fromAccountTextField_);
}

void TransferViewController::selectToDate() {
    if (auto picker = TransferSides::accountPicker(this, "selectToDate")) openChild(picker, *toAccountTextField_);
}

void TransferViewController::enterAmount() {
    auto pad = sides_.amountPad(this);
    if (!pad) return;
    // viewWillAppear puts the title back when the form returns.
    if (!ui::Device::isTablet()) setTitle("");
    openChild(pad, *currencyAmount_);
}

void TransferViewController::childControllerDone(ui::ViewController&, bool, const fnd::Value& extraParam,
                                                 const fnd::Value& extraParam2, const fnd::Value& extraParam3) {
    // The first value names the question being answered, as set in delegateContext or given to the
    // rate form. A null account or a value that isn't a date changes nothing, yet the child is
    // still closed below.
    const std::string context = extraParam.asString();
    if (context == "selectFromDate" && !extraParam2.isNull())
        fromAccountChosen(static_cast<int>(extraParam2.asInt()), extraParam3.asString());
    else if (context == "selectToDate" && !extraParam2.isNull())
        toAccountChosen(static_cast<int>(extraParam2.asInt()), extraParam3.asString());
    else if (context == "SelectTransDate" && extraParam2.isDate())
        transDateTextField_->setText(Utilities::getLocaleMediumDateFromNSDate(*extraParam2.date()));
    else if (context == "BillRate" && bill) {
        // The rate is stored first because showBillPayment counts with the stored rates. Nothing
        // is saved here: the user has to press the transfer button again.
        ExchangeRateViewController::storeAskedRate(extraParam2, extraParam3);
        showBillPayment();
    }
    closeChild();
}

void TransferViewController::fromAccountChosen(int key, const std::string& name) {
    fromAccountKey_ = key;
    fromAccountTextField_->setText(name);
    statusMessage_->setText("");
    // With a bill the amounts are worked out afresh from the bill, so choosing one account after
    // another doesn't pile up rounding. Without one, the from side is converted from the to side.
    if (bill)
        showBillPayment();
    else
        sides_.fromCurrencyChosen(RecordRows::accountCurrency(key));
    enableWhenBothChosen();
}

void TransferViewController::toAccountChosen(int key, const std::string& name) {
    toAccountKey_ = key;
    toAccountTextField_->setText(name);
    statusMessage_->setText("");
    // Only the to side is recounted; the from amount stays as it was entered.
    sides_.toCurrencyChosen(RecordRows::accountCurrency(key));
    enableWhenBothChosen();
}

void TransferViewController::enableWhenBothChosen() {
    // After a save the pickers can still answer, and without the saved_ test that would enable the
    // button and let the same new transfer be added twice.
    if (saved_ || fromAccountKey_ <= 0 || toAccountKey_ <= 0) return;
    doTransferButton_->setEnabled(true);
    selectAmountButton_->setEnabled(true);
}

void TransferViewController::aiControllerDone(AmountInputController&, const std::string& currency,
                                              const std::string& currencyAmount, const std::string& amount) {
    // The pad answers both sides at once, so this also settles a side left unknown for want of a
    // rate.
    sides_.amountPadAnswered(currency, currencyAmount, amount);
    closeChild();
}

// ---- Save and delete ----

void TransferViewController::say(const std::string& message) {
    statusMessage_->setText(message);
    statusMessage_->setHidden(false);
}

bool TransferViewController::mayChange() const {
    // Outside a sync group any change may be made. Within one, the device key stored with the
    // transfer decides, or that of the bill when there is no transfer; a new transfer without a
    // bill goes by the primary check.
    if (transfer) {
        if (!SyncServer::isInAGroup()) return true;
        return SyncServer::opOkayForSync(
            fnd::intFromText(singleValue(fnd::sql("SELECT deviceIdKey FROM Transfer WHERE key = %d;", transfer->key))));
    }
    if (bill) {
        if (!SyncServer::isInAGroup()) return true;
        return SyncServer::opOkayForSync(
            fnd::intFromText(singleValue(fnd::sql("SELECT deviceIdKey FROM Bill WHERE key = %d;", bill->key))));
    }
    return SyncServer::primaryOpOkayForSync();
}

std::string TransferViewController::checkFields() const {
    // Zero is refused only when both sides are known. An unknown side also reads as zero, and it
    // should lead doTransfer to the missing rate instead of this message.
    if (sides_.known() && sides_.fromAmount().isZero()) return L("Amount cannot be 0");
    if (fromAccountKey_ <= 0) return L("Select from account");
    if (toAccountKey_ <= 0) return L("Select to account");
    if (fromAccountKey_ == toAccountKey_) return L("From and To accounts are same");
    // Catches a currency changed on the amount pad: for an account in EUR, a from side in USD
    // stops here.
    if (!sides_.matchAccounts(fromAccountKey_, toAccountKey_)) return L("Currency does not match account");
    if (Utilities::getSQLiteDateFromMediumDate(transDateTextField_->text()).empty()) return L("Transfer date required");
    return "";
}

OpenedFields::Fields TransferViewController::fields() const {
    // The date is compared in its stored form, while amounts are taken as text, so 5 and 5.00 are
    // different values here.
    return {Utilities::getSQLiteDateFromMediumDate(transDateTextField_->text()),
            std::to_string(fromAccountKey_),
            std::to_string(toAccountKey_),
            sides_.nativeAmount,
            currency_->text(),
            currencyAmount_->text(),
            notes_->text()};
}

void TransferViewController::doTransfer() {
    if (!doTransferButton_->isEnabled() || !mayChange()) return;
    // The accounts are checked before the rates, so billRateToAsk can count on both keys being
    // set.
    if (const std::string problem = checkFields(); !problem.empty()) return say(problem);
    // Both ways out of this block leave the button enabled, so that the user can try again once
    // the rate or the amounts are given.
    if (!sides_.known()) {
        // A bill is paid at what it is worth: the rate it lacks is asked for, and kept.
        const std::string lacking = bill ? billRateToAsk() : std::string();
        if (lacking.empty()) return say(sides_.missingRate());
        return askForBillRate(lacking);
    }
    // Off while saving and afterwards; only a failed save turns it on again.
    doTransferButton_->setEnabled(false);
    const std::string date = Utilities::getSQLiteDateFromMediumDate(transDateTextField_->text());
    bool saved = false;
    // An untouched transfer counts as saved without a write, and still ends with the same message.
    if (opened_.unchanged(fields()))
        saved = true;  // nothing changed: nothing to store
    else if (transfer)
        saved = TransferSync::updateTransfer(*transfer, date, fromAccountKey_, toAccountKey_, sides_.nativeAmount,
                                             currency_->text(), currencyAmount_->text(), notes_->text());
    else
        saved = TransferSync::addTransfer(date, fromAccountKey_, toAccountKey_, sides_.nativeAmount, currency_->text(),
                                          currencyAmount_->text(), 0, notes_->text(), bill.get(), true) != 0;
    if (!saved) {
        doTransferButton_->setEnabled(true);
        return say(WriteRules::failureText(L("Couldn't save the transfer")));
    }
    saved_ = true;
    say(L("Transfer Complete"));
    // Reached only after success, so a failed save sends out no updates.
    DbSync::fireUpdates();
}

void TransferViewController::deleteTransfer() {
    if (!transfer || !mayChange()) return;
    // Only asks; the deletion itself waits for the sheet's answer in
    // actionSheetClickedButtonAtIndex.
    deleteTransferActionSheet_->showInView(*view());
}

void TransferViewController::actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet, int index) {
    // Index 0 of this form's own sheet confirms; any other answer leaves the transfer alone.
    if (&sheet != deleteTransferActionSheet_.get() || index != 0 || !transfer) return;
    say(L("Deleting"));
    // On failure the form stays open with the message, so that the deletion can be tried again.
    if (!TransferSync::deleteTransfer(*transfer)) return say(L("Couldn't delete the transfer"));
    statusMessage_->setHidden(true);
    popSelf();
}

void TransferViewController::popSelf() {
    auto* nav = navigationController();
    // Pops only when this form is on top, so that no other screen is removed in its place.
    if (nav && nav->topViewController().get() == this) nav->popViewController(true);
}

// ---- Notes ----

bool TransferViewController::textViewShouldBeginEditing(ui::TextView&) {
    // The sign of y tells whether the view is already lifted, so editing that begins twice doesn't
    // raise it twice.
    if (!ui::Device::isTablet() && view()->frame().y >= 0) moveViewUp(true);
    return true;
}

bool TransferViewController::textViewShouldEndEditing(ui::TextView&) {
    // Lowers only a lifted view, undoing the single lift.
    if (!ui::Device::isTablet() && view()->frame().y < 0) moveViewUp(false);
    return true;
}

bool TransferViewController::textViewShouldChangeText(ui::TextView& textView, ui::TextRange,
                                                      const std::string& replacement) {
    // A lone return ends the editing and isn't put into the notes. A longer text that contains a
    // line break is let through.
    if (replacement != "\n") return true;
    textView.resignFirstResponder();
    return false;
}

void TransferViewController::moveViewUp(bool up) {
    ui::Rect f = view()->frame();
    const double by = up ? kNotesLift : -kNotesLift;
    // The top moves while the bottom edge stays: a view at y 0 and 416 high goes to y -135 and 551
    // high, and lowering it gives 0 and 416 again.
    f.y -= by;
    f.height += by;
    view()->setFrame(f);
}
