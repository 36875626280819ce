/*
 * Shows and saves the form for one account, in two modes decided by whether `account` is set
 * before the view loads. viewDidLoad() fills the fields and, for an existing account, keeps a
 * snapshot that addUpdateAccount() later compares with, so an untouched form writes nothing. Child
 * screens open from the button actions and answer through the delegate methods, which put the
 * result back into the fields; nothing is stored until Save. The label currency_ holds the
 * currency used to read and save the balance, and currencyTextField_ is its visible twin, so a
 * currency choice has to set both.
 */
#include "Classes/screens/accounts/AccountAddViewController.h"

#include <unicode/unistr.h>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/AccountSync.h"
#include "Classes/ledger/sync/DbSync.h"
#include "Classes/ledger/sync/SyncServer.h"
#include "Classes/ledger/sync/WriteRules.h"
#include "Classes/screens/accounts/AccountIconSelectVC.h"
#include "Classes/screens/entry/AmountField.h"
#include "Classes/screens/entry/CurrencyCodePickerViewController.h"
#include "Classes/screens/entry/DatePickerViewController.h"
#include "Classes/screens/entry/ExchangeRateViewController.h"
#include "Classes/screens/entry/TypingBounds.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Classes/screens/look/ImageCache.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Classes/screens/look/Theme.h"
#include "Classes/screens/look/UIColor_myadditions.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"
#include "Platform/ui/AlertView.h"
#include "Platform/ui/BarButtonItem.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/Layout.h"
#include "Platform/ui/NavigationController.h"

namespace {

// Full Unicode case folding, so letters beyond ASCII compare equal too: "Straße" and "STRASSE"
// both become "strasse". The result is for comparing, not for showing or storing.
std::string folded(const std::string& text) {
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
    std::string out;
    u.foldCase().toUTF8String(out);
    return out;
}

void styleCaption(ui::Label& label) {
    label.setFont(ui::Font::system(14));
    label.setTextColor(UIColor_myadditions::bwTextColor());
    label.setShadowColor(UIColor_myadditions::shadowColor());
    label.setShadowOffset({0, 1});
}

}  // namespace

// The strings tie views and button actions of the layout to members and methods. viewDidLoad()
// uses the outlets without a null check, so an outlet name has to match the layout's.
AccountAddViewController::AccountAddViewController() : ViewController(ui::Layout::forDevice("AddAccountView")) {
    outlet("captionName", captionName_);
    outlet("captionType", captionType_);
    outlet("captionBalance", captionBalance_);
    outlet("captionCurrency", captionCurrency_);
    outlet("asOfCaption", asOfCaption_);
    outlet("includeAccountCaption", includeAccountCaption_);
    outlet("iconCaption", iconCaption_);
    outlet("statusMessage", statusMessage_);
    outlet("currency", currency_);
    outlet("name", name_);
    outlet("accountType", accountType_);
    outlet("balance", balance_);
    outlet("asOfDate", asOfDate_);
    outlet("currencyTextField", currencyTextField_);
    outlet("includeAccountSwitch", includeAccountSwitch_);
    outlet("trashCan", trashCan_);
    outlet("iconButton", iconButton_);
    outlet("innerView", innerView_);
    action("asOfButtonPressed", [this](ui::View&) { asOfButtonPressed(); });
    action("typeHelp", [this](ui::View&) { typeHelp(); });
    action("selectCurrency", [this](ui::View&) { selectCurrency(); });
    action("enterAmount", [this](ui::View&) { enterAmount(); });
    action("deleteAccount", [this](ui::View&) { deleteAccount(); });
    action("selectIcon", [this](ui::View&) { selectIcon(); });
}

bool AccountAddViewController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    return ScreenLook::allowsOrientation(o);
}

std::string AccountAddViewController::screenTitle() const { return editing() ? L("Update Account") : L("Add Account"); }

// Order matters here: the balance field is bound before an amount is shown in it, and the snapshot
// is taken once the fields hold their starting values.
void AccountAddViewController::viewDidLoad() {
    name_->setMaxLength(TypingBounds::kName);
    accountType_->setMaxLength(TypingBounds::kName);
    ScreenLook::tintNavigationBar(*this);
    captionName_->setText(L("Name"));
    captionType_->setText(L("Type"));
    captionBalance_->setText(L("Balance"));
    asOfCaption_->setText(L("As of"));
    includeAccountCaption_->setText(L("Include in Home page totals"));
    iconCaption_->setText(L("Icon"));
    for (const auto& label : {captionName_, captionType_, captionBalance_, asOfCaption_, includeAccountCaption_,
                              iconCaption_, captionCurrency_, statusMessage_})
        styleCaption(*label);
    // Without the image the button keeps what the layout gave it.
    if (auto garbage = ImageCache::getTemplateImage("Garbage.png")) {
        trashCan_->setImage(*garbage);
        trashCan_->setImage(*garbage, ui::ControlState::Highlighted);
    }
    for (const auto& field : {name_, accountType_, asOfDate_, currencyTextField_}) field->setFont(ui::Font::system(14));
    for (const auto& field : {name_, accountType_, asOfDate_, currencyTextField_, balance_})
        field->setBackgroundColor(ui::Color::rgb(250, 250, 250));

    balanceField_.bind(*balance_);
    if (editing()) {
        navigationItem().setTitle(screenTitle());
        name_->setText(account->name);
        balanceField_.show(Money::fromStored(account->balance, account->currency));
        accountType_->setText(account->accountType);
        if (const auto day = Utilities::getNSDateFromSQLiteDate(account->balanceDate))
            asOfDate_->setText(Utilities::getLocaleMediumDateFromNSDate(*day));
        // A failed read keeps the stored flag the account was read with.
        fnd::SqlStatement flag(Utilities::theDateBase(),
                               fnd::sql("SELECT includeAccount FROM Account WHERE key = %d;", account->key));
        // Only the text "Y" turns the switch on. step() is also false when no row has this key, so
        // the fallback covers a missing row as well as an error, while the log line below is for
        // errors.
        if (flag.step())
            includeAccountSwitch_->setOn(flag.columnText(0) == "Y");
        else
            includeAccountSwitch_->setOn(account->includeAccount);
        if (flag.failed() || !flag.ok()) fnd::logf("Couldn't get includeAccount flag [%@]", flag.errorText());
        currency_->setText(account->currency);
        currencyTextField_->setText(account->currency);
        // An account keeps the currency it was created with; selectCurrency() refuses the change
        // as well.
        currencyTextField_->setEnabled(false);
        // An account without an icon gets the default name here, before the snapshot, so the
        // default alone does not count as a change. Saving some other change passes "Bank.png" on
        // with it.
        iconName = account->icon.empty() ? "Bank.png" : account->icon;
    } else {
        setTitle(screenTitle());
        balanceField_.show(Money::zero(BVAppSettings::getNativeCurrency()));
        balance_->setClearsOnBeginEditing(true);
        trashCan_->setHidden(true);
        // 'localtime' comes before 'start of month' so that the month is the one on the person's
        // calendar, not the UTC one. On 17 May 2024 this gives 2024-05-01, which is then shown in
        // the locale's medium form.
        asOfDate_->setText(Utilities::getLocaleMediumDateFromDate(Utilities::getSingleValueFromSql(
            "SELECT date('now', 'localtime', 'start of month')", "Couldn't get this month start")));
        currency_->setText(BVAppSettings::getNativeCurrency());
        currencyTextField_->setText(BVAppSettings::getNativeCurrency());
        iconName = "Bank.png";
    }
    showIcon();
    navigationItem().setRightBarButtonItem(ui::BarButtonItem::withTitle(
        L("Save"), ui::BarButtonItemStyle::Done, [this](ui::BarButtonItem&) { addUpdateAccount(); }));
    for (const auto& field : {name_, accountType_}) {
        field->setAutocorrection(false);
        field->setReturnKeyType(ui::ReturnKeyType::Done);
        field->setAutocapitalizationType(ui::AutocapitalizationType::Words);
    }
    balance_->setFont(ui::Font::boldSystem(22));
    // Eight units are added at the bottom edge, which makes room for the 22-point font set above;
    // the other fields use 14.
    const ui::Rect f = balance_->frame();
    balance_->setFrame({f.x, f.y, f.width, f.height + 8});
    // Built once and kept, since deleteAccount() shows the same sheet each time. Its answer
    // arrives in actionSheetClickedButtonAtIndex().
    deleteAccountActionSheet_ = std::make_shared<ui::ActionSheet>(
        L("Delete this Account record? This will delete all transfer records associated with the account. Consider "
          "deactivating the account instead, from the Account Options screen."),
        this, L("Cancel"), L("Delete"), std::vector<std::string>{});
    // Taken after the fields are filled; any earlier, the form's own filling would look like an
    // edit. A new account has nothing stored to compare with, so no snapshot is kept for it.
    if (editing()) opened_.keep(fields());
    Theme::customizeFormView(*this, innerView_.get());
}

// The list that decides whether an edit has anything to store. A new editable field must be added
// here too, or a change to it alone would close the form without being saved. The currency is left
// out because it cannot change while editing.
OpenedFields::Fields AccountAddViewController::fields() const {
    return {name_->text(),    accountType_->text(), iconName,
            balance_->text(), asOfDate_->text(),    includeAccountSwitch_->isOn() ? "Y" : "N"};
}

// Restores the title whenever the form comes back: enterAmount() blanks it on a phone before
// pushing the pad, and leaving the pad without an answer would not pass through
// aiControllerDone().
void AccountAddViewController::viewWillAppear(bool) {
    if (editing())
        navigationItem().setTitle(screenTitle());
    else
        setTitle(screenTitle());
}

// An unknown image name leaves the button's previous picture in place, while iconName still holds
// the new name and is what gets saved.
void AccountAddViewController::showIcon() {
    if (auto image = ImageCache::getTemplateImage(iconName)) {
        iconButton_->setImage(*image);
        iconButton_->setImage(*image, ui::ControlState::Highlighted);
    }
    iconButton_->setTintColor(ui::Color::lightGray());
}

void AccountAddViewController::say(const std::string& message) { statusMessage_->setText(message); }

// Reads the typed text in the currency of currency_. A refusal is shown from here, so the caller
// only has to stop on nullopt.
std::optional<double> AccountAddViewController::balanceToSave() {
    const Money::Reading balance = balanceField_.read(currency_->text(), L("Balance must be a number"));
    if (!balance.money) {
        say(balance.refusal);
        return std::nullopt;
    }
    // The balance as shown keeps the stored value as it is.
    if (editing() && *balance.money == Money::fromStored(account->balance, account->currency)) return account->balance;
    // Reached for a new account or an amount that really differs from the stored one.
    return balance.money->value();
}

// Folds and compares in code because SQLite's built-in case-insensitive matching covers ASCII
// letters only. Both parts have to match: an existing "Visa" of type "Credit" blocks "VISA" /
// "credit" but not "Visa" / "Debit".
std::optional<bool> AccountAddViewController::nameAndTypeTaken(const std::string& name, const std::string& type) {
    const std::string wantedName = folded(name), wantedType = folded(type);
    fnd::SqlStatement rows(Utilities::theDateBase(), "SELECT name, accountType FROM Account;");
    while (rows.step())
        if (folded(rows.columnText(0)) == wantedName && folded(rows.columnText(1)) == wantedType) return true;
    // The loop also ends when a read breaks off midway. Answering false then would call a name
    // free after seeing only part of the table.
    if (rows.failed() || !rows.ok()) {
        fnd::logf("Couldn't get account key [%@]", rows.errorText());
        return std::nullopt;
    }
    return false;
}

// Checks run before any write, and each failed one leaves the form open with its message. Order:
// sync permission, required texts, unchanged form, balance, then the write itself. Updates are
// fired only after something was stored.
void AccountAddViewController::addUpdateAccount() {
    if (!SyncServer::primaryOpOkayForSync()) return;
    const std::string name = name_->text();
    const std::string type = accountType_->text();
    if (name.empty()) return say(L("Name required"));
    if (type.empty()) return say(L("Enter account type"));
    // Expects the medium date form that viewDidLoad() and the date picker's answer put in the
    // field. An empty result stops the save.
    const std::string balanceDate = Utilities::getSQLiteDateFromMediumDate(asOfDate_->text());
    if (balanceDate.empty()) return say(L("Balance date required"));
    // Comes before the balance is read and leaves without a write or fireUpdates().
    if (opened_.unchanged(fields())) {
        // Nothing to store.
        if (navigationController()) navigationController()->popViewController(true);
        return;
    }
    const std::optional<double> amount = balanceToSave();
    // Tests whether there is a value, not the value itself, so a balance of 0 is saved.
    if (!amount) return;
    const bool include = includeAccountSwitch_->isOn();

    if (editing()) {
        if (!AccountSync::updateAccount(*account, name, type, iconName, *amount, balanceDate, include))
            return say(WriteRules::failureText(L("Couldn't save the account")));
        // Changed only once the write has succeeded. After a failed one the form stays open, and
        // the next try must still compare with the balance that is really stored.
        account->balance = *amount;
        account->balanceDate = balanceDate;
    } else {
        // Three outcomes: a failed look-up stops the save instead of counting as a free name, and
        // has to be tested before the value is read.
        const std::optional<bool> taken = nameAndTypeTaken(name, type);
        if (!taken) return say(L("Couldn't get account key"));
        if (*taken) return say(L("An account with this name/type already exists"));
        // 0 is the failure answer; any other value is the new account's key, needed for the
        // setting below.
        const int key = AccountSync::addAccount(name, type, iconName, currency_->text(), *amount, balanceDate, include);
        if (key == 0) return say(WriteRules::failureText(L("Couldn't save the account")));
        // A side write whose result is not checked: the account is already stored, and a failure
        // here only gets logged.
        Utilities::runSql(fnd::sql("UPDATE Settings SET lastUsedAccount = %d;", key), "Couldn't set lastUsedAccount");
        // The account is already stored at this point, so updates are fired before the rate is
        // asked for. The early return keeps the form open beneath the rate screen; rateAnswered()
        // pops it later.
        if (!Utilities::rateToHome(currency_->text())) {
            DbSync::fireUpdates();
            return askForRate(currency_->text());
        }
    }
    if (navigationController()) navigationController()->popViewController(true);
    DbSync::fireUpdates();
}

// The account is saved; its currency's rate could not be fetched, so the person is asked for it.
// Until it is known, the home totals leave the account out and say so.
void AccountAddViewController::askForRate(const std::string& currency) {
    // "AccountRate" is the context by which childControllerDone() recognises the answer and hands
    // it to rateAnswered().
    auto rates = ExchangeRateViewController::askingForRateOf(currency, this, "AccountRate");
    if (!rates) return;
    rates->statusText = L("Couldn't get latest rate. Please enter manually.");
    say(fnd::format(L("The account is saved; %@ has no exchange rate yet."), currency));
    children_.open(rates, *currencyTextField_);
}

// Stores the rate, closes the rate screen, and only then pops the form that was hosting it. This
// finishes the save that askForRate() left waiting.
void AccountAddViewController::rateAnswered(const fnd::Value& currency, const fnd::Value& rate) {
    ExchangeRateViewController::storeAskedRate(currency, rate);
    children_.close();
    if (navigationController()) navigationController()->popViewController(true);
}

void AccountAddViewController::asOfButtonPressed() {
    auto picker = ScreenCatalogue::open<DatePickerViewController>("DatePickerViewController");
    if (!picker) return;
    picker->delegate = this;
    picker->delegateContext = "SelectAsOfDate";
    picker->labelString = L("Balance as of");
    // The picker starts on the day shown in the form; with an empty field it keeps its own
    // starting date.
    if (!asOfDate_->text().empty()) picker->date = Utilities::getNSDateFromMediumStringDate(asOfDate_->text());
    children_.open(picker, *asOfDate_);
}

void AccountAddViewController::typeHelp() {
    ui::AlertView::make(L("Account Type"), L("Enter one of Checking, Savings, Credit, Debit, Cash, etc."), nullptr,
                        L("OK"), {})
        ->show();
}

void AccountAddViewController::selectCurrency() {
    // Disabling the text field in viewDidLoad() does not cover this action, so the refusal is
    // repeated here with a message.
    if (editing()) return say(L("Currency cannot be edited"));
    auto picker = ScreenCatalogue::open<CurrencyCodePickerViewController>("CurrencyCodePickerViewController");
    if (!picker) return;
    picker->delegate = this;
    picker->delegateContext = "PickAccountCurrency";
    children_.open(picker, *currencyTextField_);
}

// The pad works in one currency here: native and account currency are set to the same code, both
// amounts start equal, and the currency button is off. A tablet shows the pad as a child at the
// balance field; a phone pushes it and blanks this form's title until it returns.
void AccountAddViewController::enterAmount() {
    auto pad = ScreenCatalogue::open<AmountInputController>("AmountInputController");
    if (!pad) return;
    pad->screentitle = L("Balance");
    pad->nativeCurrency = currency_->text();
    pad->currency = currency_->text();
    pad->amount = balanceField_.forPad(currency_->text());
    pad->currencyAmount = pad->amount;
    pad->forTransfer = false;
    pad->currencyButtonEnabled = false;
    pad->delegate = this;
    if (ui::Device::isTablet()) return children_.open(pad, *balance_);
    navigationItem().setTitle("");
    if (navigationController()) navigationController()->pushViewController(pad, true);
}

// currency_ must follow the amount, because balanceToSave() reads the balance text in that
// currency.
void AccountAddViewController::aiControllerDone(const std::string& currency, const std::string& currencyAmount) {
    balanceField_.showPadAnswer(currencyAmount, currency);
    currency_->setText(currency);
    if (!ui::Device::isTablet()) navigationItem().setTitle(screenTitle());
    children_.close();
}

// The last argument, the native amount, is ignored: enterAmount() gave the pad the same code for
// both currencies, so it has nothing to add.
void AccountAddViewController::aiControllerDone(AmountInputController&, const std::string& currency,
                                                const std::string& currencyAmount, const std::string&) {
    aiControllerDone(currency, currencyAmount);
}

// The context string each child was opened with tells the answers apart. An answer of the wrong
// kind, or an empty currency code, changes no field, but the child is still closed.
void AccountAddViewController::childControllerDone(ui::ViewController&, bool, const fnd::Value& extraParam,
                                                   const fnd::Value& extraParam2, const fnd::Value& extraParam3) {
    const std::string context = extraParam.asString();
    // Returns at once because rateAnswered() closes the child itself and then pops this form.
    if (context == "AccountRate") return rateAnswered(extraParam2, extraParam3);
    if (context == "SelectAsOfDate" && extraParam2.isDate())
        asOfDate_->setText(Utilities::getLocaleMediumDateFromNSDate(*extraParam2.date()));
    // Sets the visible field and the label used for saving together. The balance text is not
    // converted; it is read in the new currency at the next save or when the pad opens.
    if (context == "PickAccountCurrency" && extraParam2.isString() && !extraParam2.asString().empty()) {
        currencyTextField_->setText(extraParam2.asString());
        currency_->setText(extraParam2.asString());
    }
    children_.close();
}

void AccountAddViewController::selectIcon() {
    auto icons = ScreenCatalogue::open<AccountIconSelectVC>("AccountIconSelectVC");
    if (!icons || !navigationController()) return;
    icons->delegate = this;
    icons->currentIcon = iconName;
    navigationController()->pushViewController(icons, true);
}

// No icon means the choice was left as it was; the list is popped either way. The new name is
// stored only when the form is saved.
void AccountAddViewController::accountIconSelectVCDone(AccountIconSelectVC&, const fnd::Value&,
                                                       const std::optional<std::string>& icon, const fnd::Value&) {
    if (icon) {
        iconName = *icon;
        showIcon();
    }
    if (navigationController()) navigationController()->popViewController(true);
}

// Only asks for confirmation; the deletion happens in the sheet's answer below.
void AccountAddViewController::deleteAccount() {
    if (!SyncServer::primaryOpOkayForSync()) return;
    deleteAccountActionSheet_->showInView(*view());
}

void AccountAddViewController::actionSheetClickedButtonAtIndex(ui::ActionSheet&, int index) {
    // Index 0 is the Delete button; any other index leaves the account alone. The second test
    // covers a form that was opened to add an account, where there is nothing to delete.
    if (index != 0 || !account) return;
    AccountSync::deleteAccount(*account);
    if (navigationController()) navigationController()->popViewController(true);
}

// Return only puts the keyboard away; saving takes the Save button.
bool AccountAddViewController::textFieldShouldReturn(ui::TextField& field) {
    field.resignFirstResponder();
    return true;
}
