/*
 * Runs the form in which the user decides what one downloaded transaction becomes. The stored
 * choice is read from the FITrans row into five integers, which the pickers then change through
 * two delegate callbacks; the text fields only mirror them. Saving first checks that the chosen
 * action has what it needs, then writes the choice in one transaction to the row, to the account's
 * hint for that name and to similar rows still waiting. fit and fiInfo have to be set before the
 * view loads, since loading reads both.
 */
#include "Classes/screens/exchange/FITranReview.h"

#include <cstdlib>

#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/exchange/FIHintMatcher.h"
#include "Classes/ledger/exchange/FIStatementStore.h"
#include "Classes/ledger/sync/WriteTransaction.h"
#include "Classes/screens/entry/AccountViewController.h"
#include "Classes/screens/entry/PayeeViewController2.h"
#include "Classes/screens/entry/SelectViewController.h"
#include "Classes/screens/exchange/FITransListVC.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Classes/screens/look/Theme.h"
#include "Classes/screens/look/UIColor_myadditions.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Sql.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/Layout.h"
#include "Platform/ui/NavigationController.h"

namespace {

// The column name becomes part of the SQL text itself, so pass only names fixed in the code. atoi
// turns empty or non-numeric text into 0, which the form treats as "nothing chosen" for the keys
// and as expense for processAs.
int rowInt(const char* column, int key) {
    return std::atoi(
        Utilities::getSingleValueFromSql(
            fnd::sql("SELECT %@ from FITrans WHERE key = %d;", fnd::SqlFragment(column), key), "Couldn't read FITrans")
            .c_str());
}

std::string nameFromTable(const char* table, const char* column, int key) {
    return Utilities::getSingleValueFromSql(
        fnd::sql("SELECT %@ FROM %@ WHERE key = %d;", fnd::SqlFragment(column), fnd::SqlFragment(table), key),
        "Couldn't get name");
}

}  // namespace

// Ties the members to the layout's views and button actions by name. viewDidLoad uses the labels
// and fields without a null check, so a name changed here has to change in the layout too.
FITranReview::FITranReview() : ViewController(ui::Layout::forDevice("FITranReview")) {
    outlet("label1", label1);
    outlet("label2", label2);
    outlet("label3", label3);
    outlet("processAsCaption", processAsCaption);
    outlet("processAsTF", processAsTF);
    outlet("processSelectButton", processSelectButton);
    outlet("categoryCaption", categoryCaption);
    outlet("catTF", catTF);
    outlet("subCatTF", subCatTF);
    outlet("catSelectButton", catSelectButton);
    outlet("payeeCaption", payeeCaption);
    outlet("payeeTF", payeeTF);
    outlet("payeeSelectButton", payeeSelectButton);
    outlet("accountNameCaption", accountNameCaption);
    outlet("accountTF", accountTF);
    outlet("accountSelectButton", accountSelectButton);
    outlet("innerView", innerView);
    action("selectProcess", [this](ui::View&) { selectProcess(); });
    action("selectCategory", [this](ui::View&) { selectCategory(); });
    action("selectPayee", [this](ui::View&) { selectPayee(); });
    action("selectAccount", [this](ui::View&) { selectAccount(); });
}

const std::vector<std::string>& FITranReview::getProcessAsOptions() { return FITransListVC::getProcessAsOptions(); }

void FITranReview::viewDidLoad() {
    ScreenLook::tintNavigationBar(*this);
    setTitle(L("Review"));
    navigationItem().setRightBarButtonItem(
        ui::BarButtonItem::withSystemItem(ui::SystemItem::Save, [this](ui::BarButtonItem&) { saveTran(); }));
    label1->setText(fnd::format("%@ %@", FITransListVC::postingDay(fit.date), fit.type));
    label2->setText(FITransListVC::amountText(fit.amount, fiInfo ? fiInfo->accountKey : 0));
    label3->setText(fit.name);
    for (const auto& caption : {processAsCaption, categoryCaption, payeeCaption, accountNameCaption}) {
        caption->setFont(ui::Font::system(14));
        caption->setTextColor(UIColor_myadditions::bwTextColor());
        caption->setShadowColor(UIColor_myadditions::shadowColor());
        caption->setShadowOffset({0, 1});
    }
    // Typing is disabled because saving uses the keys, not the texts: an edited text would no
    // longer match the key stored for it.
    for (const auto& field : {processAsTF, catTF, subCatTF, payeeTF, accountTF}) {
        field->setFont(ui::Font::system(14));
        field->setEnabled(false);
    }
    payeeTF->setPlaceholder(L("Optional"));

    // The choice comes from the database row, not from fit, so the form opens with what is stored
    // at that moment. processAs has to be read before updateProcessAs, which shows or hides the
    // field groups by it.
    processAs = rowInt("processAs", fit.key);
    categoryKey = rowInt("catKey", fit.key);
    subCategoryKey = rowInt("subCatKey", fit.key);
    payeeKey = rowInt("payeeKey", fit.key);
    account2Key = rowInt("account2Key", fit.key);
    updateProcessAs();
    if (categoryKey > 0) catTF->setText(nameFromTable("Category", "name", categoryKey));
    if (subCategoryKey > 0) subCatTF->setText(nameFromTable("SubCategory", "name", subCategoryKey));
    if (payeeKey > 0) payeeTF->setText(nameFromTable("Payee", "name", payeeKey));
    if (account2Key > 0) accountTF->setText(nameFromTable("Account", "Name", account2Key));
    Theme::customizeFormView(*this, innerView.get());
}

void FITranReview::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // Puts back the title that openPicker empties on phones.
    setTitle(L("Review"));
    navigationItem().setTitle(L("Review"));
}

bool FITranReview::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    return ScreenLook::allowsOrientation(o);
}

// Shows the fields that belong to the action: category and payee for 0, the other account for 2
// and 3, neither for other values. Hiding clears nothing, so going from 0 to 2 and back to 0 shows
// the same category again.
void FITranReview::updateProcessAs() {
    const auto& options = getProcessAsOptions();
    // processAs indexes the options directly, so a stored value outside the list leaves the text
    // as it was instead of reading past the end.
    if (processAs >= 0 && processAs < static_cast<int>(options.size()))
        processAsTF->setText(options[static_cast<std::size_t>(processAs)]);
    const bool expense = processAs == 0;
    const bool transfer = processAs == 2 || processAs == 3;
    for (const auto& v : std::initializer_list<std::shared_ptr<ui::View>>{
             categoryCaption, catTF, subCatTF, catSelectButton, payeeCaption, payeeTF, payeeSelectButton})
        v->setHidden(!expense);
    for (const auto& v :
         std::initializer_list<std::shared_ptr<ui::View>>{accountNameCaption, accountTF, accountSelectButton})
        v->setHidden(!transfer);
    if (transfer) accountNameCaption->setText(processAs == 2 ? L("To Account") : L("From Account"));
}

void FITranReview::openPicker(std::shared_ptr<ui::ViewController> picker, ui::View& field) {
    if (!picker) return;
    // A pushed picker (phones) leaves the back button its room; the title comes back on the way
    // back. A popover (tablets) leaves the form's title as it is.
    if (!ui::Device::isTablet()) setTitle("");
    children_.open(std::move(picker), field);
}

void FITranReview::selectProcess() {
    auto picker = ScreenCatalogue::open<SelectViewController>("SelectViewController");
    if (!picker) return;
    picker->titleString = L("Action");
    picker->items = getProcessAsOptions();
    picker->delegate = this;
    // childControllerDone chooses its branch by this text, so the two have to change together; the
    // same holds for "Payee" and "SelectAccount".
    picker->delegateContext = "ProcessAs";
    openPicker(picker, *processAsTF);
}

// Sets no delegateContext, because the answer arrives through
// categorySelectControllerSelectedCategory and needs no tag.
void FITranReview::selectCategory() {
    auto picker = ScreenCatalogue::open<CategoryViewController>("CategoryViewController");
    if (!picker) return;
    picker->currentSelectedCategory = catTF->text();
    picker->currentSelectedSubcategory = subCatTF->text();
    picker->delegate = this;
    openPicker(picker, *subCatTF);
}

void FITranReview::selectPayee() {
    auto picker = ScreenCatalogue::open<PayeeViewController2>("PayeeViewController2");
    if (!picker) return;
    picker->selectOnly = true;
    picker->delegate = this;
    picker->delegateContext = "Payee";
    openPicker(picker, *payeeTF);
}

void FITranReview::selectAccount() {
    auto picker = ScreenCatalogue::open<AccountViewController>("AccountViewController");
    if (!picker) return;
    picker->selectOnly = true;
    picker->delegate = this;
    picker->delegateContext = "SelectAccount";
    openPicker(picker, *accountTF);
}

void FITranReview::childControllerDone(ui::ViewController&, bool, const fnd::Value& extraParam,
                                       const fnd::Value& extraParam2, const fnd::Value& extraParam3) {
    const std::string tag = extraParam.asString();
    // A null value means nothing was picked: the earlier choice stays, and the picker is still
    // closed below.
    if (!extraParam2.isNull()) {
        const int value = static_cast<int>(extraParam2.asInt());
        if (tag == "ProcessAs") {
            processAs = value;
            updateProcessAs();
        } else if (tag == "SelectAccount") {
            account2Key = value;
            accountTF->setText(extraParam3.asString());
        } else if (tag == "Payee") {
            payeeKey = value;
            payeeTF->setText(extraParam3.asString());
        }
    }
    children_.close();
}

// Names and keys are replaced together, so the fields show what will be stored.
void FITranReview::categorySelectControllerSelectedCategory(const std::string& category, const std::string& subCategory,
                                                            int newCategoryKey, int newSubCategoryKey) {
    catTF->setText(category);
    subCatTF->setText(subCategory);
    categoryKey = newCategoryKey;
    subCategoryKey = newSubCategoryKey;
    children_.close();
}

// Checks only what the action uses. With processAs 0, category 5 and subcategory 0 the save is
// refused; a missing payee is accepted, and a value such as 1 needs nothing further.
std::string FITranReview::missingChoice() const {
    if (processAs == 0 && (categoryKey == 0 || subCategoryKey == 0))
        return L("Please choose the category and subcategory of the expense.");
    if (processAs == 2 || processAs == 3) {
        if (account2Key == 0) return L("Please choose the other account of the transfer.");
        // Without fiInfo the own account is unknown, so this comparison is skipped.
        if (fiInfo && account2Key == fiInfo->accountKey)
            return L("The other account of a transfer must be another account.");
    }
    return {};
}

// The row, the hint and the similar rows change together or not at all. The similar rows are those of
// the same account and type still needing review whose name begins with the first importMatchLength
// characters of this name, compared as the parsers compare hints.
bool FITranReview::storeReview() {
    const int account = fiInfo ? fiInfo->accountKey : 0;
    WriteTransaction tx;
    // Addressed by key, so the row is updated whatever its state, and a reviewed one can be
    // changed again. It is now 'R', which keeps it out of the last update below.
    tx.execWith(
        "UPDATE FITrans SET processState = 'R', processAs = ?, catKey = ?, subCatKey = ?, payeeKey = ?, "
        "account2Key = ? WHERE key = ?;",
        "Couldn't udpate FITrans", processAs, categoryKey, subCategoryKey, payeeKey, account2Key, fit.key);
    // A hint is looked up by account, type and full name, then updated if found and inserted
    // otherwise, so saving the same name again adds no second hint.
    const long long hint = tx.queryIntWith("SELECT key from FIHints WHERE accountKey = ? and trnType = ? and name = ?;",
                                           "Couldn't udpate FIHints", account, fit.type, fit.name);
    if (hint >= 1)
        tx.execWith(
            "UPDATE FIHints SET processAs = ?, catKey = ?, subCatKey = ?, payeeKey = ?, account2Key = ? WHERE "
            "key = ?;",
            "Couldn't udpate FIHints", processAs, categoryKey, subCategoryKey, payeeKey, account2Key, hint);
    else
        tx.execWith(
            "INSERT INTO FIHints (key, accountKey, trnType, name, processAs, catKey, subCatKey, payeeKey, "
            "account2Key) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?);",
            "Couldn't udpate FIHints", tx.newKey("FIHints"), account, fit.type, fit.name, processAs, categoryKey,
            subCategoryKey, payeeKey, account2Key);
    // With a match length of 6, "COFFEE SHOP 12" also reaches "COFFEE ROASTERS". The pattern and
    // the ESCAPE clause below have to agree on the backslash, or a "%" or "_" within a name would
    // act as a wildcard.
    const std::string pattern =
        FIHintMatcher::likePattern(FIHintMatcher::namePrefix(fit.name, FIStatementStore::matchLength()));
    // Limited to state 'U', so rows already reviewed keep their own choice.
    tx.execWith(
        "UPDATE FITrans SET processState = 'R', processAs = ?, catKey = ?, subCatKey = ?, payeeKey = ?, "
        "account2Key = ? WHERE accountKey = ? and processState = 'U' and trnType = ? and name LIKE ? "
        "ESCAPE '\\';",
        "Couldn't udpate FITrans", processAs, categoryKey, subCategoryKey, payeeKey, account2Key, account, fit.type,
        pattern);
    return tx.commit();
}

void FITranReview::saveTran() {
    const std::string missing = missingChoice();
    // storeReview runs only when nothing is missing, so an empty text inside this branch means
    // that storing failed. Either way the form stays open with its choices intact.
    if (!missing.empty() || !storeReview()) {
        alert_ =
            ui::AlertView::make(L("Cannot save the review"),
                                missing.empty() ? L("The review could not be stored.") : missing, nullptr, L("OK"));
        alert_->show();
        return;
    }
    if (auto* nav = navigationController()) nav->popViewController(true);
}
