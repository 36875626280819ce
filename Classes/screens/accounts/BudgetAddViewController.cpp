/*
 * Edits the budget setting of one expense subcategory: amount, cycle, start date and rollover.
 * viewDidLoad fills the form from the BudgetSettings row that settingKey finds, or with defaults
 * when there is none, so category and subCategory must be set before the view loads. The child
 * screens for cycle, date and amount answer through childControllerDone and aiControllerDone,
 * which update the form and enable Save. updateBudget then checks the form field by field, passes
 * it to SubCategorySync and tells the delegate whether anything was stored.
 */
#include "Classes/screens/accounts/BudgetAddViewController.h"

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/DbSync.h"
#include "Classes/ledger/sync/SubCategorySync.h"
#include "Classes/ledger/sync/SyncServer.h"
#include "Classes/ledger/sync/WriteRules.h"
#include "Classes/screens/accounts/BudgetAmountPad.h"
#include "Classes/screens/accounts/BudgetHistoryViewController.h"
#include "Classes/screens/accounts/BudgetOverrideController.h"
#include "Classes/screens/entry/AmountField.h"
#include "Classes/screens/entry/DatePickerViewController.h"
#include "Classes/screens/entry/SelectViewController.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Classes/screens/look/Theme.h"
#include "Classes/screens/look/UIColor_myadditions.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/Sql.h"
#include "Platform/ui/AlertView.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/Layout.h"
#include "Platform/ui/NavigationController.h"

namespace {

// Valid cycle indexes run from 0 to 10, the same numbers as the cases in earliestStartDate. The
// list from getBudgetCycleOptions is indexed with them directly, so it needs at least this many
// entries.
constexpr int kCycles = 11;

// The column name goes into the statement as raw SQL, so callers must pass fixed column names and
// no typed text. Each call is a query of its own.
std::string setting(const char* column, int key) {
    return Utilities::getSingleValueFromSql(
        fnd::sql("SELECT %@ FROM BudgetSettings WHERE key=%d;", fnd::SqlFragment(column), key),
        "Couldn't get budget setting");
}

// A stored home amount.
Money homeAmount(const std::string& stored) {
    return Money::fromStored(fnd::numberFromText(stored), BVAppSettings::getNativeCurrency());
}

// When today's date is not available, the date limits and defaults are counted from 1 January
// 1970.
LedgerDate todayOrEpoch() { return LedgerDate::today().value_or(LedgerDate::fromDaysSince1970(0)); }

}  // namespace

// The outlet and action names must match those in the BudgetAddView layout. The segment control
// and the switch only enable Save when changed; their values are read from the controls when the
// form is saved.
BudgetAddViewController::BudgetAddViewController() : ViewController(ui::Layout::forDevice("BudgetAddView")) {
    outlet("catLabel1", catLabel1_);
    outlet("catLabel2", catLabel2_);
    outlet("expenseTypeCaption", expenseTypeCaption_);
    outlet("expenseTypeSegControl", expenseTypeSegControl_);
    outlet("expenseTypeInfo", expenseTypeInfo_);
    outlet("amountCaption", amountCaption_);
    outlet("currency", currency_);
    outlet("budgetAmount", budgetAmount_);
    outlet("enterAmountButton", enterAmountButton_);
    outlet("budgetCycleCaption", budgetCycleCaption_);
    outlet("budgetCycle", budgetCycle_);
    outlet("budgetCycleButton", budgetCycleButton_);
    outlet("startDateCaption", startDateCaption_);
    outlet("startDate", startDate_);
    outlet("startDateButton", startDateButton_);
    outlet("rolloverCaption", rolloverCaption_);
    outlet("rolloverSwitch", rolloverSwitch_);
    outlet("rolloverBalanceCaption", rolloverBalanceCaption_);
    outlet("rolloverCurrency", rolloverCurrency_);
    outlet("rolloverBalance", rolloverBalance_);
    outlet("budgetHistoryButton", budgetHistoryButton_);
    outlet("budgetFutureButton", budgetFutureButton_);
    outlet("statusMessage", statusMessage_);
    outlet("innerView", innerView_);
    action("enterAmount", [this](ui::View&) { enterAmount(); });
    action("selectBudgetCycle", [this](ui::View&) { selectBudgetCycle(); });
    action("selectStartDate", [this](ui::View&) { selectStartDate(); });
    action("showExpenseTypeInfo", [this](ui::View&) { showExpenseTypeInfo(); });
    action("showBudgetHistory", [this](ui::View&) { showBudgetHistory(); });
    action("showBudgetFutures", [this](ui::View&) { showBudgetFutures(); });
    action("expenseTypeChanged", [this](ui::View&) { enableSave(); });
    action("rolloverChanged", [this](ui::View&) { enableSave(); });
    setTitle(L("Set Budget"));
}

// Goes back one cycle from today and then forward one day, which gives the earliest start whose
// first cycle still includes today. For case 6 with today the 15th, seven days back is the 8th and
// the result is the 9th: seven days counted from the 9th end on the 15th. The picker's minimum and
// the check in updateBudget both use this limit.
LedgerDate BudgetAddViewController::earliestStartDate(int cycle, LedgerDate today) {
    LedgerDate oneCycleBack = today;
    switch (cycle) {
        case 0:
            oneCycleBack = today.plusMonths(-1);
            break;
        case 1:
            oneCycleBack = today.plusMonths(-2);
            break;
        case 2:
            oneCycleBack = today.plusMonths(-3);
            break;
        case 3:
            oneCycleBack = today.plusMonths(-4);
            break;
        case 4:
            oneCycleBack = today.plusMonths(-6);
            break;
        case 5:
            oneCycleBack = today.plusYears(-1);
            break;
        case 6:
            oneCycleBack = today.plusDays(-7);
            break;
        case 7:
            oneCycleBack = today.plusDays(-14);
            break;
        case 8:
            oneCycleBack = today.plusDays(-28);
            break;
        case 9:
            oneCycleBack = today.plusDays(-1);
            break;
        case 10:
            oneCycleBack = today.plusDays(-15);
            break;
        // An unknown index is treated like cycle 0.
        default:
            oneCycleBack = today.plusMonths(-1);
            break;
    }
    return oneCycleBack.plusDays(1);
}

// Callers take 0 to mean that the subcategory has no budget setting yet. The key is queried at
// each call and not cached, so a setting stored in the meantime is found.
int BudgetAddViewController::settingKey() const {
    return fnd::intFromText(Utilities::getSingleValueFromSql(
        fnd::sql("SELECT key from BudgetSettings WHERE budgetType = 'E' and catKey = %d and subCatKey = %d;",
                 category.key, subCategory.key),
        "Couldn't get budgetSettingsKey"));
}

void BudgetAddViewController::viewDidLoad() {
    ScreenLook::tintNavigationBar(*this);
    navigationItem().setLeftBarButtonItem(ui::BarButtonItem::withTitle(L("Cancel"), ui::BarButtonItemStyle::Bordered,
                                                                       [this](ui::BarButtonItem&) { cancel(); }));
    updateButton_ = ui::BarButtonItem::withTitle(L("Save"), ui::BarButtonItemStyle::Done,
                                                 [this](ui::BarButtonItem&) { updateBudget(); });
    // Save stays off until something calls enableSave.
    updateButton_->setEnabled(false);
    navigationItem().setRightBarButtonItem(updateButton_);

    catLabel1_->setText(category.name);
    catLabel1_->setTextColor(UIColor_myadditions::appTextColor2());
    catLabel2_->setText(subCategory.name);
    expenseTypeCaption_->setText(L("Expense Type"));
    amountCaption_->setText(L("Default Budget Amount"));
    budgetCycleCaption_->setText(L("Budget Cycle"));
    startDateCaption_->setText(L("Cycle Start Date"));
    rolloverCaption_->setText(L("Rollover"));
    rolloverBalanceCaption_->setText(L("Initial Rollover"));
    expenseTypeSegControl_->setSelectedSegmentIndex(subCategory.expenseType);
    currency_->setText(BVAppSettings::getNativeCurrency());
    rolloverCurrency_->setText(BVAppSettings::getCurrencySymbol());
    // The amount comes only from the pad; the rollover is typed.
    budgetAmount_->setEnabled(false);
    budgetCycle_->setEnabled(false);
    startDate_->setEnabled(false);
    rolloverBalance_->setKeyboardType(ui::KeyboardType::NumbersAndPunctuation);
    statusMessage_->setHidden(true);
    // The fields are bound before loadSetting because it shows its amounts through them.
    budgetField_.bind(*budgetAmount_);
    rolloverField_.bind(*rolloverBalance_);
    loadSetting();
    // Remembers the form as loaded, so that updateBudget can recognise an existing setting that
    // was not changed. It has to come after loadSetting, or it would capture the form before its
    // values were filled in. No snapshot is kept for a new budget.
    if (settingKey() != 0) opened_.keep(fields());

    for (const auto& label : {catLabel1_, catLabel2_}) label->setFont(ui::Font::boldSystem(14));
    for (const auto& label : {expenseTypeCaption_, amountCaption_, budgetCycleCaption_, startDateCaption_,
                              rolloverCaption_, rolloverBalanceCaption_, rolloverCurrency_, statusMessage_}) {
        label->setFont(ui::Font::system(14));
        // The status message is left out here and keeps its own colour.
        if (label != statusMessage_) label->setTextColor(UIColor_myadditions::bwTextColor());
    }
    currency_->setFont(ui::Font::system(9));
    budgetAmount_->setFont(ui::Font::boldSystem(22));
    const ui::Color field = ui::Color::rgb(250, 250, 250);
    for (const auto& f : {budgetAmount_, startDate_, rolloverBalance_}) f->setBackgroundColor(field);
    Theme::customizeFormView(*this, innerView_.get());
}

// Fills the form from the stored row, or with zero amounts, cycle 0 and no rollover when no row
// exists.
void BudgetAddViewController::loadSetting() {
    const int key = settingKey();
    if (key != 0) {
        budgetField_.show(homeAmount(setting("amount", key)));
        // A stored cycle outside the list is pulled to the nearest valid index, so 14 becomes 10
        // and -1 becomes 0; the text lookup at the end relies on this.
        budgetCycleIndex_ = std::clamp(fnd::intFromText(setting("cycle", key)), 0, kCycles - 1);
        showStartDay(setting("startDate", key));
        rolloverSwitch_->setOn(setting("rolloverOnOff", key) == "Y");
        rolloverField_.show(homeAmount(setting("rolloverBalance", key)));
        // On a tablet a stored rollover stays in the field when editing starts; on a phone it is
        // cleared for retyping. The default zero of a new budget is cleared on both.
        rolloverBalance_->setClearsOnBeginEditing(!ui::Device::isTablet());
    } else {
        budgetField_.show(homeAmount("0"));
        rolloverField_.show(homeAmount("0"));
        rolloverBalance_->setClearsOnBeginEditing(true);
        budgetCycleIndex_ = 0;
        rolloverSwitch_->setOn(false);
        const LedgerDate today = todayOrEpoch();
        // A new budget starts on the first of the current month. On 20 May that is 1 May, which is
        // later than the limit of 21 April for cycle 0.
        showStartDay(LedgerDate::fromCivil(today.year(), today.month(), 1)->text());
        // The future amounts need a stored setting to belong to; showBudgetFutures makes the same
        // test.
        budgetFutureButton_->setHidden(true);
    }
    budgetCycle_->setText(Utilities::getBudgetCycleOptions()[static_cast<std::size_t>(budgetCycleIndex_)]);
}

// Text that does not parse as a date is dropped, so startDay_ holds either a valid day or nothing.
// The methods here set startDay_ only through this one, and updateBudget depends on that when it
// dereferences the parsed date without a test.
void BudgetAddViewController::showStartDay(std::optional<std::string> day) {
    if (day && !LedgerDate::fromText(*day)) day.reset();
    startDay_ = std::move(day);
    startDate_->setText(startDay_ ? Utilities::getLocaleMediumDateFromDate(*startDay_) : "");
}

// Puts back the title that showBudgetHistory and showBudgetFutures blank before they push their
// screens.
void BudgetAddViewController::viewWillAppear(bool) { setTitle(L("Set Budget")); }

bool BudgetAddViewController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    return ScreenLook::allowsOrientation(o);
}

bool BudgetAddViewController::saveEnabled() const { return updateButton_ && updateButton_->isEnabled(); }

// Save is not disabled again after this, even if the user restores the old values; updateBudget
// finds out by comparing the form with the snapshot. The null test covers calls made before
// viewDidLoad has created the button.
void BudgetAddViewController::enableSave() {
    if (updateButton_) updateButton_->setEnabled(true);
}

void BudgetAddViewController::say(const std::string& message) {
    statusMessage_->setText(message);
    statusMessage_->setHidden(false);
}

// The false tells the delegate that nothing was stored.
void BudgetAddViewController::cancel() {
    if (delegate) delegate->childControllerDone(*this, false, nullptr, nullptr, nullptr);
}

// The context string must be the one childControllerDone tests for. The chosen position is used as
// the cycle number, so the order of the options has to agree with the cases in earliestStartDate.
void BudgetAddViewController::selectBudgetCycle() {
    auto list = ScreenCatalogue::open<SelectViewController>("SelectViewController");
    if (!list) return;
    list->setTitle(L("Budget Cycle"));
    list->titleString = L("Budget Cycle");
    list->items = Utilities::getBudgetCycleOptions();
    list->delegate = this;
    list->delegateContext = "BudgetCycle";
    children_.open(list, *budgetCycle_);
}

void BudgetAddViewController::selectStartDate() {
    auto picker = ScreenCatalogue::open<DatePickerViewController>("DatePickerViewController");
    if (!picker) return;
    picker->delegate = this;
    picker->delegateContext = "SelectDate";
    // The limit depends on the cycle currently chosen. It binds only what is picked here: a start
    // date loaded from the database may be older, so updateBudget checks again.
    picker->minimumDate =
        Utilities::getNSDateFromSQLiteDate(earliestStartDate(budgetCycleIndex_, todayOrEpoch()).text());
    picker->labelString = L("Start Date");
    // After a change of cycle there is no start day, and the picker is opened without a date set
    // by this screen.
    if (startDay_) picker->date = Utilities::getNSDateFromSQLiteDate(*startDay_);
    children_.open(picker, *startDate_);
}

// The pad's answer comes back through aiControllerDone.
void BudgetAddViewController::enterAmount() {
    BudgetAmountPad::open(children_, *this, *this, L("Budget"), currency_->text(),
                          budgetField_.forPad(currency_->text()), *budgetAmount_);
}

// Receives the answers of both the cycle list and the date picker, told apart by tag. The type of
// the value is tested too, so an answer without a usable value changes nothing. The child is
// closed in every case.
void BudgetAddViewController::childControllerDone(ui::ViewController&, bool, const fnd::Value& tag,
                                                  const fnd::Value& value, const fnd::Value&) {
    if (tag.asString() == "BudgetCycle" && value.isNumber()) {
        const int index = static_cast<int>(value.asInt());
        // An index outside 0 to 10 is ignored, which keeps the lookup in the options list within
        // range.
        if (index >= 0 && index < kCycles) {
            budgetCycleIndex_ = index;
            budgetCycle_->setText(Utilities::getBudgetCycleOptions()[static_cast<std::size_t>(index)]);
            showStartDay(std::nullopt);  // a new cycle needs a new start
            enableSave();
        }
    } else if (tag.asString() == "SelectDate" && value.isDate()) {
        // The date is not compared with the limit at this point; updateBudget does that on saving.
        // Any message left from an earlier attempt is hidden, as it may have asked for this very
        // date.
        showStartDay(Utilities::getSQLiteDateFromNSDate(*value.date()));
        statusMessage_->setHidden(true);
        enableSave();
    }
    children_.close();
}

// The text field itself is disabled, so once the form is loaded this is the one way its amount
// changes. The label follows the pad's currency, while updateBudget reads the field for the home
// currency and shows the refusal if that fails.
void BudgetAddViewController::aiControllerDone(AmountInputController&, const std::string& currency,
                                               const std::string& currencyAmount, const std::string&) {
    budgetField_.showPadAnswer(currencyAmount, currency);
    currency_->setText(currency);
    enableSave();
    children_.close();
}

// Starting to edit is enough to enable Save, even if nothing is typed. On a phone the view also
// moves up while the rollover field is edited. It grows by the same 125, so its bottom edge stays
// put: y 0 with height 400 becomes y -125 with height 525, still ending at 400. movedUp_ prevents
// a second shift.
void BudgetAddViewController::textFieldDidBeginEditing(ui::TextField& field) {
    enableSave();
    if (&field != rolloverBalance_.get() || ui::Device::isTablet() || movedUp_) return;
    ui::Rect frame = view()->frame();
    frame.y -= 125;
    frame.height += 125;
    view()->setFrame(frame);
    movedUp_ = true;
}

// Undoes the shift with the same numbers, and only if it was made; the two amounts must stay equal
// or the view would drift with each edit.
void BudgetAddViewController::textFieldDidEndEditing(ui::TextField& field) {
    if (&field != rolloverBalance_.get() || !movedUp_) return;
    ui::Rect frame = view()->frame();
    frame.y += 125;
    frame.height -= 125;
    view()->setFrame(frame);
    movedUp_ = false;
}

bool BudgetAddViewController::textFieldShouldReturn(ui::TextField& field) { return field.resignFirstResponder(); }

void BudgetAddViewController::showExpenseTypeInfo() {
    ui::AlertView::make(
        L("Expense Type"),
        L("1. Brivane classifies expenses into: (i) essential, and (ii) non-essential.\n\n2. Essential expenses are "
          "further classified into: (i) fixed (e.g. Rent), and (ii) variable (e.g. Electricity). It is assumed that "
          "you have little or no control over fixed expenses, and you have some control over variable expenses. "
          "Non-essential expenses (e.g. Entertainment) are called discretionary. It is assumed that you have full "
          "control over discretionary expenses.\n"),
        nullptr, L("OK"), {})
        ->show();
}

// Nothing on this screen changes unless the history can be both opened and pushed. The title is
// blanked just before the push, and viewWillAppear restores it.
void BudgetAddViewController::showBudgetHistory() {
    auto history = ScreenCatalogue::open<BudgetHistoryViewController>("BudgetHistoryViewController");
    if (!history || !navigationController()) return;
    history->category = category;
    history->subCategory = subCategory;
    setTitle("");
    navigationController()->pushViewController(history, true);
}

void BudgetAddViewController::showBudgetFutures() {
    // Overrides belong to a stored setting, so there is nothing to open before the first save.
    if (settingKey() == 0) return;
    auto overrides = ScreenCatalogue::open<BudgetOverrideController>("BudgetOverrideController");
    if (!overrides || !navigationController()) return;
    overrides->category = category;
    overrides->subCategory = subCategory;
    setTitle("");
    navigationController()->pushViewController(overrides, true);
}

// The form's values as text, used both for the snapshot at loading and for the comparison at
// saving. A value added to the save in updateBudget must be added here too, or an edit to it alone
// would be taken for no change.
OpenedFields::Fields BudgetAddViewController::fields() const {
    return {std::to_string(expenseTypeSegControl_->selectedSegmentIndex()),
            budgetAmount_->text(),
            std::to_string(budgetCycleIndex_),
            startDay_.value_or(""),
            rolloverSwitch_->isOn() ? "Y" : "N",
            rolloverBalance_->text()};
}

// Each failed check shows its message and returns with the form still open, so the first problem
// found is the one reported. Nothing is written until all of them pass.
void BudgetAddViewController::updateBudget() {
    if (!SyncServer::primaryOpOkayForSync()) return;
    // Ends any edit in progress before the fields are read, which also lets textFieldDidEndEditing
    // move the view back down.
    view()->endEditing(true);
    if (!startDay_) return say(L("Start date required"));
    const LedgerDate start = *LedgerDate::fromText(*startDay_);
    // Needed besides the picker's minimum, because a loaded date was never limited by the picker
    // and today may have moved on since the date was chosen.
    if (start < earliestStartDate(budgetCycleIndex_, todayOrEpoch())) return say(L("Invalid date for budget cycle"));
    const std::string home = BVAppSettings::getNativeCurrency();
    const Money::Reading amount = budgetField_.read(home, L("The budget amount is not a number"));
    if (!amount.money) return say(amount.refusal);
    // An empty rollover counts as zero. It is filled in before the field is read, and so also
    // before the form is compared with the snapshot.
    if (rolloverBalance_->text().empty()) rolloverBalance_->setText("0");
    const Money::Reading rollover = rolloverField_.read(home, L("The initial rollover is not a number"));
    if (!rollover.money) return say(rollover.refusal);
    // An unchanged setting is closed like a cancel, without a write or a round of updates.
    if (opened_.unchanged(fields())) {
        // Nothing to store.
        if (delegate) delegate->childControllerDone(*this, false, nullptr, nullptr, nullptr);
        return;
    }
    // With no segment selected the index is negative, and 0 is stored instead.
    const int expenseType = std::max(0, expenseTypeSegControl_->selectedSegmentIndex());
    // On failure the form stays open with the reason shown, and the delegate is not called, so the
    // user can try again.
    if (!SubCategorySync::setBudget2(subCategory.catKey, subCategory.key, expenseType, amount.money->plain(),
                                     budgetCycleIndex_, *startDay_, rolloverSwitch_->isOn(), rollover.money->plain(),
                                     "E", 0, true, true))
        return say(WriteRules::failureText(L("Couldn't save the budget")));
    statusMessage_->setHidden(true);
    // The delegate hears of the save before the updates are fired. No member of this screen is
    // read after this call.
    if (delegate) delegate->childControllerDone(*this, true, nullptr, nullptr, nullptr);
    DbSync::fireUpdates();
}
