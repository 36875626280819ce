/*
 * Runs the form as a chain of asynchronous steps that share one working FIInfo. Saving checks the
 * fields, then either asks the institution for its accounts or goes straight to a statement
 * download; a listed account, whether the single one or one picked in a pushed chooser, leads to
 * the same download. A downloaded statement is followed by storing the link and then by parsing,
 * whose completion closes the screen. inFlight_ holds off a second save while a request runs, and
 * accountNumbersFetched_ decides whether the typed account number is used or a list is requested
 * first.
 */
#include "Classes/screens/exchange/AddInstitutionVC.h"

#include <algorithm>

#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/exchange/SecureDB.h"
#include "Classes/screens/entry/AccountViewController.h"
#include "Classes/screens/entry/SelectViewController.h"
#include "Classes/screens/exchange/AccountSelectVC.h"
#include "Classes/screens/exchange/InstitutionSelectVC.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Classes/screens/look/ImageCache.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Classes/screens/look/Theme.h"
#include "Classes/screens/look/UIColor_myadditions.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Sql.h"
#include "Platform/ui/BarButtonItem.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/Layout.h"
#include "Platform/ui/NavigationController.h"

namespace {

// Each tag goes out as a child's delegateContext and comes back as extraParam in
// childControllerDone, where it selects the branch, so both ends must use the same constant.
constexpr const char* kAccountTag = "Account";
constexpr const char* kInstitutionTag = "SelectInstitution";
constexpr const char* kAccountTypeTag = "AccountType";
constexpr const char* kAccountSelectTag = "AccountSelect";

// atoll reads leading digits and gives 0 when there are none, so an empty text, "0" and "abc" all
// count as no institution, while "12ab" passes as 12.
bool isZeroGuid(const std::string& guid) { return guid.empty() || std::atoll(guid.c_str()) == 0; }

// Turns a stored type back into its position in the values list: the third value gives 2. An empty
// or unknown type gives 0, the same index a new form starts with.
int indexOfStoredType(const std::string& stored) {
    if (stored.empty()) return 0;
    const auto& values = Utilities::getAccountTypesValues();
    const auto it = std::find(values.begin(), values.end(), stored);
    return it == values.end() ? 0 : static_cast<int>(it - values.begin());
}

}  // namespace

AddInstitutionVC::AddInstitutionVC() : ViewController(ui::Layout::forDevice("AddInstitutionVC")) {
    // The form's code dereferences these views without a null check, so the layout has to supply
    // them under exactly these names before viewDidLoad runs.
    outlet("accountName", accountName_);
    outlet("institutionName", institutionName_);
    outlet("username", username_);
    outlet("password", password_);
    outlet("accountNumber", accountNumber_);
    outlet("routingNumber", routingNumber_);
    outlet("accountType", accountType_);
    outlet("accountCaption", accountCaption_);
    outlet("institutionNameCaption", institutionNameCaption_);
    outlet("userCaption", userCaption_);
    outlet("passwordCaption", passwordCaption_);
    outlet("accountNumberCaption", accountNumberCaption_);
    outlet("routingNumberCaption", routingNumberCaption_);
    outlet("accountTypeCaption", accountTypeCaption_);
    outlet("forBanksOnlyCaption", forBanksOnlyCaption_);
    outlet("forBanksOnlyCaption2", forBanksOnlyCaption2_);
    outlet("status", status_);
    outlet("selectAccountButon", selectAccountButon_);
    outlet("selectInstitutionButon", selectInstitutionButon_);
    outlet("selectAccountTypeButton", selectAccountTypeButton_);
    outlet("selectAccountTypeButton2", selectAccountTypeButton2_);
    outlet("trashcanButon", trashcanButon_);
    outlet("innerView", innerView_);
    action("selectAccount", [this](ui::View&) { selectAccount(); });
    action("selectInstitution", [this](ui::View&) { selectInstitution(); });
    action("selectAccountType", [this](ui::View&) { selectAccountType(); });
    action("deleteInstitution", [this](ui::View&) { deleteInstitution(); });
}

void AddInstitutionVC::viewDidLoad() {
    ScreenLook::tintNavigationBar(*this);
    setTitle(L("Direct Connect"));
    saveButton_ =
        ui::BarButtonItem::withSystemItem(ui::SystemItem::Save, [this](ui::BarButtonItem&) { saveInstitution(); });
    navigationItem().setRightBarButtonItem(saveButton_);

    for (const auto& caption :
         {accountCaption_, institutionNameCaption_, userCaption_, passwordCaption_, accountNumberCaption_,
          routingNumberCaption_, accountTypeCaption_, forBanksOnlyCaption_, forBanksOnlyCaption2_, status_}) {
        const bool note = caption == forBanksOnlyCaption_ || caption == forBanksOnlyCaption2_;
        caption->setFont(ui::Font::system(note ? 9 : caption == status_ ? 10 : 14));
        caption->setTextColor(UIColor_myadditions::bwTextColor());
        caption->setShadowColor(UIColor_myadditions::shadowColor());
        caption->setShadowOffset({0, 1});
    }
    for (const auto& field :
         {accountName_, institutionName_, username_, password_, accountNumber_, routingNumber_, accountType_})
        field->setFont(ui::Font::system(14));
    // The picked values are chosen, not typed.
    for (const auto& field : {accountName_, institutionName_, accountType_}) field->setEnabled(false);
    // As their delegate, this screen receives the editing callbacks that slide the form up and
    // back and that put the keyboard away on Return.
    for (const auto& field : {username_, password_, accountNumber_, routingNumber_}) {
        field->setAutocorrection(false);
        field->setDelegate(this);
    }
    password_->setSecureTextEntry(true);
    if (auto trash = ImageCache::getImage("Garbage.png")) {
        trashcanButon_->setImage(trash->asTemplate());
        trashcanButon_->setImage(trash->asTemplate(), ui::ControlState::Highlighted);
    }
    status_->setHidden(true);
    trashcanButon_->setHidden(true);
    Theme::customizeFormView(*this, innerView_.get());

    // A working copy that already has a guid wins over the link being edited, so its values are
    // the ones shown.
    const std::shared_ptr<FIInfo> link = fiInfoP && !fiInfoP->guid.empty() ? fiInfoP : account;
    if (link && !link->guid.empty()) {
        fillFromLink(*link);
    } else {
        // With no link to show, the bank fields stay hidden until a list request ends without
        // accounts, and the first save makes that request.
        accountNumbersFetched_ = false;
        showAccountNumberFields(false);
    }
}

// Loads a link into the form and sets accountNumbersFetched_, so the next save goes directly to
// the statement download unless the account number has been emptied.
void AddInstitutionVC::fillFromLink(const FIInfo& link) {
    accountNumbersFetched_ = true;
    institutionTypeVal = link.accountType;
    accountName_->setText(link.name);
    accountKey_ = link.accountKey;
    institutionName_->setText(link.fiName);
    username_->setText(link.user);
    password_->setText(link.password);
    accountNumber_->setText(link.account);
    routingNumber_->setText(link.routingNumber);
    accountType_->setText(link.bankAccountType);
    guid = link.guid;
    for (const auto& field : {username_, password_, accountNumber_, routingNumber_, accountType_})
        field->setSecureTextEntry(true);
    bankAccountTypeVal_ = indexOfStoredType(link.bankAccountType);
    // The whole group is shown first and then thinned out by type; in the reverse order this call
    // would bring the hidden views back.
    showAccountNumberFields(true);
    // A bank link keeps its routing number and type on view but loses the notes and both type
    // buttons. The other types lose the routing number and type fields as well.
    if (institutionTypeVal == 1) {
        accountType_->setEnabled(false);
        for (const auto& v : std::initializer_list<std::shared_ptr<ui::View>>{
                 forBanksOnlyCaption_, forBanksOnlyCaption2_, selectAccountTypeButton_, selectAccountTypeButton2_})
            v->setHidden(true);
    } else {
        for (const auto& v : std::initializer_list<std::shared_ptr<ui::View>>{
                 routingNumberCaption_, routingNumber_, accountTypeCaption_, accountType_, forBanksOnlyCaption_,
                 forBanksOnlyCaption2_, selectAccountTypeButton_})
            v->setHidden(true);
    }
    trashcanButon_->setHidden(false);
    // The sheet is made only when a link is shown, and deleteInstitution does nothing without it.
    deleteInstitutionActionSheet_ =
        std::make_shared<ui::ActionSheet>(L("Delete Institution?"), this, L("Cancel"), L("OK"));
}

void AddInstitutionVC::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // Restores the title after a child screen, because showPicker on phones and the account
    // chooser blank it before they open.
    setTitle(L("Direct Connect"));
}

bool AddInstitutionVC::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    return ScreenLook::allowsOrientation(o);
}

void AddInstitutionVC::showAccountNumberFields(bool shown) {
    for (const auto& v : std::initializer_list<std::shared_ptr<ui::View>>{
             accountNumberCaption_, accountNumber_, routingNumberCaption_, routingNumber_, accountTypeCaption_,
             accountType_, forBanksOnlyCaption_, forBanksOnlyCaption2_, selectAccountTypeButton_})
        v->setHidden(!shown);
    // The field-wide button answers a tap on the account type where the type can be picked.
    selectAccountTypeButton2_->setHidden(!shown);
}

void AddInstitutionVC::showStatus(const std::string& text) {
    status_->setText(text);
    status_->setHidden(false);
}

// The flag and the button change together. saveInstitution tests the flag itself, so a call that
// does not come from the button is held off too. The null check allows for the button not existing
// before viewDidLoad.
void AddInstitutionVC::setInFlight(bool on) {
    inFlight_ = on;
    if (saveButton_) saveButton_->setEnabled(!on);
}

// Creates the copy on first use and returns the same object from then on, so what one step writes,
// such as the login, is still there for the next. FIFetch is given the shared pointer to this
// object.
FIInfo& AddInstitutionVC::workingCopy() {
    if (!fiInfoP) fiInfoP = std::make_shared<FIInfo>();
    return *fiInfoP;
}

// Only the first failed check is reported, since the tests form one else-if chain. The account and
// duplicate checks apply to a new link only: an edited one already has its own row, which the
// duplicate query would find. That query runs last, when accountKey_ is known to be nonzero.
void AddInstitutionVC::saveInstitution() {
    if (inFlight_) return;
    const char* problem = nullptr;
    if (isZeroGuid(guid))
        problem = "Institution required";
    else if (username_->text().empty())
        problem = "User Name required";
    else if (password_->text().empty())
        problem = "Password required";
    else if (!editMode() && accountKey_ == 0)
        problem = "Account required";
    else if (!editMode() && !SecureDB::getSingleValueFromSql(
                                 fnd::sql("SELECT key FROM SecureAccount WHERE accountKey = %d LIMIT 1;", accountKey_),
                                 "Couldn't check for duplicate")
                                 .empty())
        problem = "Duplicate Setting for Account";
    if (problem) return showStatus(L(problem));

    // An emptied account number drops the earlier result, so the institution is asked for its list
    // again.
    if (accountNumber_->text().empty()) {
        accountNumbersFetched_ = false;
        return fetchAccountNumbers();
    }
    // A typed number counts only once the flag is set, which happens when a link is loaded or when
    // a list request has ended with nothing to choose from.
    if (!accountNumbersFetched_) return fetchAccountNumbers();

    // The routing number alone decides the kind here: any text makes the account a bank account
    // (1), none makes it a credit card (2), and a card is stored with an empty routing number.
    institutionTypeVal = routingNumber_->text().empty() ? 2 : 1;
    showStatus(L("Validating Account..."));
    FIInfo& info = workingCopy();
    info.accountType = institutionTypeVal;
    info.fiName = institutionName_->text();
    info.guid = guid;
    info.user = username_->text();
    info.password = password_->text();
    info.account = accountNumber_->text();
    // The index was picked from getAccountTypes but is used on getAccountTypesValues, so the two
    // lists must match in order and length. at() throws if the index lies beyond the values.
    info.bankAccountType = Utilities::getAccountTypesValues().at(static_cast<std::size_t>(bankAccountTypeVal_));
    info.routingNumber = institutionTypeVal == 1 ? routingNumber_->text() : std::string();
    fetchStatement();
}

// Sends the institution and login to ask which accounts exist; the answer arrives in
// accountListFetchComplete. Text in the account number and routing number fields is not copied on
// this path.
void AddInstitutionVC::fetchAccountNumbers() {
    showStatus(L("Validating Account..."));
    FIInfo& info = workingCopy();
    info.accountType = institutionTypeVal;
    info.fiName = institutionName_->text();
    info.guid = guid;
    info.user = username_->text();
    info.password = password_->text();
    // The flag is raised before the call, so that a completion arriving during the call is the one
    // that has the last word on it.
    setInFlight(true);
    FIFetch::getAccountList(fiInfoP, delegateOf<FetchAccountsListDelegate>(*this));
}

// Chooses by the type in the working copy, not by institutionTypeVal, because takeAccount updates
// only the copy. Whatever is not 1 is fetched as a credit card, so callers must turn away type 0
// beforehand.
void AddInstitutionVC::fetchStatement() {
    setInFlight(true);
    if (fiInfoP->accountType == 1)
        FIFetch::fetchBankAccountTransactions(fiInfoP, delegateOf<FetchAccountDataDelegate>(*this));
    else
        FIFetch::fetchCreditCardTransactions(fiInfoP, delegateOf<FetchAccountDataDelegate>(*this));
}

// Replaces only what belongs to the chosen account and leaves the login and institution written by
// fetchAccountNumbers in place. The listed bankId serves as the routing number.
void AddInstitutionVC::takeAccount(const FIAccount& chosen) {
    FIInfo& info = workingCopy();
    info.account = chosen.acctId;
    info.accountType = chosen.accountType;
    info.bankAccountType = chosen.bankAccountType;
    info.brokerId = chosen.brokerId;
    info.routingNumber = chosen.bankId;
}

void AddInstitutionVC::accountListFetchComplete(const std::shared_ptr<FIInfo>&,
                                                const std::optional<std::vector<FIAccount>>& list, bool success) {
    // Lowered for every outcome, so the person can save again after a message; fetchStatement
    // raises it anew when the chain goes on.
    setInFlight(false);
    // A failed request, a missing list and an empty list are treated alike: the number fields
    // appear, and the flag lets the next save use what is typed there.
    if (!success || !list || list->empty()) {
        showStatus(L("Please enter account number"));
        showAccountNumberFields(true);
        accountNumbersFetched_ = true;
        return;
    }
    if (list->size() == 1) {
        takeAccount(list->front());
        // Type 0 has to stop here, before any download or stored row, because fetchStatement would
        // take it for a credit card.
        if (fiInfoP->accountType == 0) return showStatus(L("Brokerage accounts currently not supported."));
        return fetchStatement();
    }
    // The chooser answers with an index only, so the list is kept here for childControllerDone to
    // look the account up. The chooser works on its own copy.
    accountList_ = *list;
    auto chooser = ScreenCatalogue::open<AccountSelectVC>("AccountSelectVC");
    if (!chooser || !navigationController()) return;
    chooser->titleString = L("Select Account");
    chooser->items = accountList_;
    chooser->delegate = this;
    chooser->delegateContext = kAccountSelectTag;
    setTitle("");
    navigationController()->pushViewController(chooser, true);
}

// Writes the working copy to the credentials store, as an update of the edited link's row or as a
// new row, and returns whether that succeeded. It needs fiInfoP to be set, which holds because a
// statement download has come before it.
bool AddInstitutionVC::storeLink() {
    const FIInfo& info = *fiInfoP;
    // These eight values follow the column order shared by both statements, from fiName to
    // fiBrokerId. The update binds the type, these eight and the key; the insert binds the key,
    // the type and these eight. Each makes ten arguments for ten placeholders, so a new column
    // must be added to the list and to both statements at the same position.
    const std::vector<SecureDB::Argument> texts{info.fiName,          info.guid,    info.user,
                                                info.password,        info.account, info.routingNumber,
                                                info.bankAccountType, info.brokerId};
    if (editMode()) {
        std::vector<SecureDB::Argument> arguments{std::int64_t{info.accountType}};
        arguments.insert(arguments.end(), texts.begin(), texts.end());
        arguments.emplace_back(std::int64_t{account->accountKey});
        return SecureDB::runBoundSql(
            "UPDATE SecureAccount SET accountType=?, fiName=?, guid=?, fiUser=?, fiPassword=?, fiAccount=?, "
            "fiRoutingNumber=?, fiBankAccountType=?, fiBrokerId=?, lastFetchDate=datetime('now', 'localtime') "
            "WHERE accountKey = ?;",
            arguments, "Couldn't update Account");
    }
    std::vector<SecureDB::Argument> arguments{std::int64_t{accountKey_}, std::int64_t{info.accountType}};
    arguments.insert(arguments.end(), texts.begin(), texts.end());
    return SecureDB::runBoundSql(
        "INSERT INTO SecureAccount(accountKey, accountType, fiName, guid, fiUser, fiPassword, fiAccount, "
        "fiRoutingNumber, fiBankAccountType, fiBrokerId, lastFetchDate) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
        "datetime('now', 'localtime'));",
        arguments, "Couldn't add Account");
}

// A statement that arrives proves the login, so the link is stored first and the statement parsed
// after. Save stays off from the download through the parse, and ofxProcessComplete turns it on
// again.
void AddInstitutionVC::accountDataFetchComplete(const std::shared_ptr<FIInfo>& info, bool success) {
    if (!success) {
        setInFlight(false);
        showStatus(L("Account validation failed."));
        Utilities::hideLoadingIndicators();
        return;
    }
    if (!info || !info->ofx) return setInFlight(false);
    if (!storeLink()) {
        // Without a stored link the rows would belong to no download: nothing is parsed.
        setInFlight(false);
        Utilities::hideLoadingIndicators();
        // No parse will use the statement any more, so it is released.
        info->ofx.reset();
        return showStatus(L("The institution could not be saved."));
    }
    // The parse gets the same key storeLink wrote the row under: the link's own key when editing,
    // the picked ledger account otherwise.
    info->accountKey = editMode() ? account->accountKey : accountKey_;
    FIFetch::processOFXAsync(info, delegateOf<ProcessOFXDelegate>(*this));
    Utilities::showLoadingIndicatorLabel(L("Loading..."), *view());
    showStatus(L("Success. Fetching transactions.."));
}

// The link is already stored by now, so the form closes whatever the parse reported. The statement
// is released first, as the working copy would otherwise hold on to it.
void AddInstitutionVC::ofxProcessComplete(bool) {
    Utilities::hideLoadingIndicators();
    if (fiInfoP) fiInfoP->ofx.reset();
    setInFlight(false);
    if (navigationController()) navigationController()->popViewController(true);
}

template <typename Picker>
void AddInstitutionVC::showPicker(const std::shared_ptr<Picker>& picker, const char* tag, ui::View& field) {
    // A screen that could not be opened leaves the form as it was, title included. Callers may
    // therefore pass null and need a check only around their own settings.
    if (!picker) return;
    picker->delegate = this;
    picker->delegateContext = tag;
    if (!ui::Device::isTablet()) setTitle("");
    children_.open(picker, field);
}

void AddInstitutionVC::selectAccount() {
    auto picker = ScreenCatalogue::open<AccountViewController>("AccountViewController");
    if (picker) {
        picker->selectOnly = true;
        picker->forTransfer = true;
    }
    showPicker(picker, kAccountTag, *accountName_);
}

void AddInstitutionVC::selectInstitution() {
    showPicker(ScreenCatalogue::open<InstitutionSelectVC>("InstitutionSelectVC"), kInstitutionTag, *institutionName_);
}

void AddInstitutionVC::selectAccountType() {
    auto picker = ScreenCatalogue::open<SelectViewController>("SelectViewController");
    if (picker) {
        picker->titleString = L("Account Type");
        // The answer comes back as an index into this same list, which childControllerDone uses to
        // find the name to show.
        picker->items = Utilities::getAccountTypes();
    }
    showPicker(picker, kAccountTypeTag, *accountType_);
}

// Handles two kinds of children. The account chooser was pushed directly, so it is popped here and
// its branch returns early; the pickers were opened through children_ and are closed at the end,
// even when their answer had an unexpected type and changed nothing.
void AddInstitutionVC::childControllerDone(ui::ViewController&, bool, const fnd::Value& extraParam,
                                           const fnd::Value& extraParam2, const fnd::Value& extraParam3) {
    const std::string tag = extraParam.asString();
    if (tag == kAccountSelectTag) {
        if (navigationController()) navigationController()->popViewController(true);
        // With -1 as the fallback, an answer without an index fails the same range test as a bad
        // one. For three accounts, 0 to 2 pass.
        const auto index = extraParam2.asInt(-1);
        if (index < 0 || static_cast<std::size_t>(index) >= accountList_.size()) return;
        takeAccount(accountList_[static_cast<std::size_t>(index)]);
        if (fiInfoP->accountType == 0) return showStatus(L("Brokerage accounts currently not supported."));
        // The indicator put up here is taken down when the download fails, when the link cannot be
        // stored or when the parse completes.
        Utilities::showLoadingIndicatorLabel(L("Loading..."), *view());
        showStatus(L("Attempting to fetch transactions.."));
        return fetchStatement();
    }
    if (tag == kAccountTag && extraParam2.isInt()) {
        accountKey_ = static_cast<int>(extraParam2.asInt(0));
        accountName_->setText(extraParam3.asString());
    } else if (tag == kInstitutionTag && extraParam3.string()) {
        institutionName_->setText(extraParam2.asString());
        guid = extraParam3.asString();
    } else if (tag == kAccountTypeTag && extraParam2.isInt()) {
        bankAccountTypeVal_ = static_cast<int>(extraParam2.asInt(0));
        const auto& shown = Utilities::getAccountTypes();
        // An index outside the list falls back to 0, and index 0 leaves the field blank. With five
        // types, 3 shows the fourth name, while 7 and -1 both end as a blank field.
        if (bankAccountTypeVal_ < 0 || static_cast<std::size_t>(bankAccountTypeVal_) >= shown.size())
            bankAccountTypeVal_ = 0;
        accountType_->setText(bankAccountTypeVal_ > 0 ? shown[static_cast<std::size_t>(bankAccountTypeVal_)] : "");
    }
    children_.close();
}

void AddInstitutionVC::deleteInstitution() {
    if (deleteInstitutionActionSheet_) deleteInstitutionActionSheet_->showInView(*view());
}

void AddInstitutionVC::actionSheetClickedButtonAtIndex(ui::ActionSheet&, int index) {
    // Index 0 is the answer that deletes; others leave the link alone. Edit mode is required
    // because account supplies the key of the row.
    if (index != 0 || !editMode()) return;
    showStatus(L("Deleting"));
    SecureDB::runSql(fnd::sql("DELETE FROM SecureAccount WHERE accountKey = %d;", account->accountKey),
                     "Couldn't delete insititution");
    if (navigationController()) navigationController()->popViewController(true);
}

// How far a phone's form moves up while a field is edited. Both editing callbacks ask here, so the
// way down equals the way up; 0 means the field needs no move, as on tablets.
double AddInstitutionVC::slideFor(const ui::TextField& field) const {
    if (ui::Device::isTablet()) return 0;
    if (&field == password_.get()) return 20;
    if (&field == accountNumber_.get()) return 75;
    if (&field == routingNumber_.get()) return 132;
    return 0;
}

void AddInstitutionVC::textFieldDidBeginEditing(ui::TextField& field) {
    const double slide = slideFor(field);
    ui::Rect frame = view()->frame();
    // A negative y means the form is already raised, so it is not raised twice. From y 0 and
    // height 460, the password field gives y -20 and height 480: the bottom edge stays where it
    // was.
    if (slide == 0 || frame.y < 0) return;
    frame.y -= slide;
    frame.height += slide;
    view()->setFrame(frame);
}

void AddInstitutionVC::textFieldDidEndEditing(ui::TextField& field) {
    const double slide = slideFor(field);
    ui::Rect frame = view()->frame();
    // A form that is not raised has nothing to undo. After the account number field, y -75 returns
    // to 0 and the height shrinks by the same 75.
    if (slide == 0 || frame.y > 44 || frame.y >= 0) return;
    frame.y += slide;
    frame.height -= slide;
    view()->setFrame(frame);
}

bool AddInstitutionVC::textFieldShouldReturn(ui::TextField& field) {
    // Giving up focus ends the editing, which brings textFieldDidEndEditing and with it the slide
    // back.
    field.resignFirstResponder();
    return true;
}
