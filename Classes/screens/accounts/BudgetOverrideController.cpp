/*
 * Gives one cycle of a subcategory's budget an amount of its own. Loading reads the subcategory's
 * budget setting and unrolls it into parallel lists of start and end dates; from then on a picker
 * row is the index into both. Choosing a row shows the amount that applies to it, the amount pad
 * puts its answer into the same field, and saving reads that field back, compares it and stores it
 * under the cycle's dates. The owner has to fill in category and subCategory before the view
 * loads, because the query and the captions use them.
 */
#include "Classes/screens/accounts/BudgetOverrideController.h"

#include <array>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/BudgetCalc.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/BudgetSync.h"
#include "Classes/ledger/sync/SyncServer.h"
#include "Classes/ledger/sync/WriteRules.h"
#include "Classes/screens/accounts/BudgetAmountPad.h"
#include "Classes/screens/entry/AmountField.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Classes/screens/look/Theme.h"
#include "Classes/screens/look/UIColor_myadditions.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Sql.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/Layout.h"

namespace {

// Cycles listed by cycle code: two years of months, half a year of weeks, 60 days, ...
constexpr std::array<int, 11> kOverrideCycleCounts{24, 12, 8, 6, 6, 5, 26, 26, 26, 60, 24};

// Reads one column of one settings row as text; callers convert the numeric ones. The column goes
// in as an SQL fragment because a column name cannot be passed as a quoted value, so it must be a
// fixed name from the code, as in the calls here.
std::string overrideSetting(const char* column, int key) {
    return Utilities::getSingleValueFromSql(
        fnd::sql("SELECT %@ FROM BudgetSettings WHERE key=%d;", fnd::SqlFragment(column), key),
        "Couldn't get budget setting");
}

}  // namespace

BudgetOverrideController::BudgetOverrideController() : ViewController(ui::Layout::forDevice("BudgetOverride")) {
    outlet("catName", catName_);
    outlet("subCatName", subCatName_);
    outlet("budgetCycleCaption", budgetCycleCaption_);
    outlet("cycleStartDateCaption", cycleStartDateCaption_);
    outlet("amountCaption", amountCaption_);
    outlet("cycleDatePicker", cycleDatePicker_);
    outlet("budgetAmount", budgetAmount_);
    outlet("budgetAmountButton", budgetAmountButton_);
    outlet("currency", currency_);
    outlet("saveButton", saveButton_);
    outlet("statusMessage", statusMessage_);
    outlet("innerView", innerView_);
    action("enterAmount", [this](ui::View&) { enterAmount(); });
    action("saveButtonPressed", [this](ui::View&) { saveButtonPressed(); });
    setTitle(L("Budget Override"));
}

// A code outside the table gives 0, so cyclesFrom lists nothing for it instead of reading past the
// end. Code 0 gives 24 and code 9 gives 60.
int BudgetOverrideController::cycleCount(int cycle) {
    return cycle >= 0 && cycle < static_cast<int>(kOverrideCycleCounts.size())
               ? kOverrideCycleCounts[static_cast<std::size_t>(cycle)]
               : 0;
}

std::vector<BudgetOverrideController::Cycle> BudgetOverrideController::cyclesFrom(
    const BudgetCalc::PeriodSetting& setting) {
    std::vector<Cycle> cycles;
    BudgetCalc::PeriodSetting period = setting;
    // The count depends on the setting passed in, while the period moves on by one each round. An
    // empty start date ends the list early, so a setting without one gives no cycles at all.
    for (int i = 0; i < cycleCount(setting.cycle) && !period.startDate.empty(); ++i) {
        cycles.push_back({period.startDate, BudgetCalc::periodEnd(period)});
        period = BudgetCalc::nextPeriod(period);
    }
    return cycles;
}

void BudgetOverrideController::viewDidLoad() {
    ScreenLook::tintNavigationBar(*this);
    const int key = fnd::intFromText(Utilities::getSingleValueFromSql(
        fnd::sql("SELECT key from BudgetSettings WHERE budgetType = 'E' and catKey = %d and subCatKey = %d;",
                 subCategory.catKey, subCategory.key),
        "Couldn't get budgetSettingsKey"));
    // Key 0 stands for no budget setting. The date lists then stay empty, the picker has no rows,
    // the amount shows as 0 and saving returns before it writes.
    if (key != 0) {
        budgetCycle_ = fnd::intFromText(overrideSetting("cycle", key));
        for (const Cycle& c :
             cyclesFrom({overrideSetting("startDate", key), budgetCycle_,
                         fnd::intFromText(overrideSetting("modulus", key)), overrideSetting("scheduleStart", key)})) {
            // Both lists grow together, which is why the range checks elsewhere test startDates_
            // alone before they index either list.
            startDates_.push_back(c.startDate);
            endDates_.push_back(c.endDate);
        }
    }
    catName_->setText(category.name);
    catName_->setTextColor(UIColor_myadditions::appTextColor2());
    subCatName_->setText(subCategory.name);
    const auto& cycles = Utilities::getBudgetCycleOptions();
    // A cycle code without a name leaves the part after the colon empty.
    budgetCycleCaption_->setText(fnd::format("%@: %@", L("Budget Cycle"),
                                             budgetCycle_ >= 0 && budgetCycle_ < static_cast<int>(cycles.size())
                                                 ? cycles[static_cast<std::size_t>(budgetCycle_)]
                                                 : std::string()));
    cycleStartDateCaption_->setText(L("Cycle Start Date"));
    amountCaption_->setText(L("Amount"));
    saveButton_->setTitle(L("Save"));
    currency_->setText(BVAppSettings::getNativeCurrency());
    for (const auto& label :
         {catName_, subCatName_, budgetCycleCaption_, cycleStartDateCaption_, amountCaption_, statusMessage_})
        label->setFont(ui::Font::system(14));
    for (const auto& label : {budgetCycleCaption_, cycleStartDateCaption_, amountCaption_, statusMessage_})
        label->setTextColor(UIColor_myadditions::bwTextColor());
    currency_->setFont(ui::Font::system(9));
    budgetAmount_->setFont(ui::Font::boldSystem(20));
    // The field is not typed into directly: a new amount comes from the pad, through enterAmount
    // and aiControllerDone.
    budgetAmount_->setEnabled(false);
    statusMessage_->setHidden(true);
    // The date lists must be filled before this, since the picker takes its row count and titles
    // from them.
    cycleDatePicker_->reloadAllComponents();
    cycleDatePicker_->selectRow(0, 0);
    // Binding has to come before showBudgetOf, which shows its amount through budgetField_.
    budgetField_.bind(*budgetAmount_);
    showBudgetOf(0);
    saveButton_->setEnabled(false);
    Theme::customizeFormView(*this, innerView_.get());
}

void BudgetOverrideController::viewWillAppear(bool) { setTitle(L("Budget Override")); }

bool BudgetOverrideController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    return ScreenLook::allowsOrientation(o);
}

// Centres the form on a tablet. In a view 768 wide, a form 320 wide moves to x = (768 - 320) / 2 =
// 224; a form wider than the view stays at 0 instead of starting off the left edge.
void BudgetOverrideController::didRotateFromInterfaceOrientation(ui::InterfaceOrientation) {
    if (!ui::Device::isTablet() || !innerView_) return;
    ui::Rect frame = innerView_->frame();
    frame.x = std::max(0.0, (view()->bounds().width - frame.width) / 2);
    innerView_->setFrame(frame);
}

// Asks BudgetCalc again on each call, for the cycle's first to last day. A row out of range, such
// as row 0 of an empty list, counts as a budget of 0.
double BudgetOverrideController::budgetOf(int row) const {
    if (row < 0 || row >= static_cast<int>(startDates_.size())) return 0;
    return BudgetCalc::getBudget(subCategory.key, startDates_[static_cast<std::size_t>(row)],
                                 endDates_[static_cast<std::size_t>(row)]);
}

void BudgetOverrideController::showBudgetOf(int row) {
    budgetField_.show(Money::fromStored(budgetOf(row), BVAppSettings::getNativeCurrency()));
}

// The message stays up until another message replaces it or a picker row is chosen.
void BudgetOverrideController::say(const std::string& message) {
    statusMessage_->setText(message);
    statusMessage_->setHidden(false);
}

int BudgetOverrideController::pickerViewNumberOfRowsInComponent(ui::PickerView&, int) {
    return static_cast<int>(startDates_.size());
}

std::string BudgetOverrideController::pickerViewTitleForRow(ui::PickerView&, int row, int) {
    if (row < 0 || row >= static_cast<int>(startDates_.size())) return {};
    return Utilities::getLocaleMediumDateFromDate(startDates_[static_cast<std::size_t>(row)]);
}

// Choosing a row drops an amount entered for the previous one: the field returns to the new row's
// budget, and Save stays off until the pad gives another answer.
void BudgetOverrideController::pickerViewDidSelectRow(ui::PickerView&, int row, int) {
    statusMessage_->setHidden(true);
    showBudgetOf(row);
    saveButton_->setEnabled(false);
}

void BudgetOverrideController::enterAmount() {
    BudgetAmountPad::open(children_, *this, *this, L("Budget"), currency_->text(),
                          budgetField_.forPad(currency_->text()), *budgetAmount_);
}

// Takes the pad's answer as entered, in the currency chosen there, and leaves the native amount
// unused. This is the one place that enables Save.
void BudgetOverrideController::aiControllerDone(AmountInputController&, const std::string& currency,
                                                const std::string& currencyAmount, const std::string&) {
    budgetField_.showPadAnswer(currencyAmount, currency);
    currency_->setText(currency);
    saveButton_->setEnabled(true);
    children_.close();
}

void BudgetOverrideController::saveButtonPressed() {
    if (!SyncServer::primaryOpOkayForSync()) return;
    const int row = cycleDatePicker_->selectedRowInComponent(0);
    if (row < 0 || row >= static_cast<int>(startDates_.size())) return;
    const std::string home = BVAppSettings::getNativeCurrency();
    // Text that cannot be read as an amount ends the save with the reader's message; Save stays
    // enabled, so the person can correct the amount and try again.
    const Money::Reading amount = budgetField_.read(home, L("The amount is not a number"));
    if (!amount.money) return say(amount.refusal);
    // The stored budget is turned into Money in the home currency first, so the comparison is
    // between two Money values and not between raw doubles. If 200 applies and 200 is entered, the
    // write is skipped; with 250, setBudgetFuture runs, and only its failure leads to the error
    // message.
    const std::string text = amount.money->plain();
    // An amount the cycle has already (as shown) needs no override.
    if (*amount.money != Money::fromStored(budgetOf(row), home) &&
        !BudgetSync::setBudgetFuture(subCategory.catKey, subCategory.key, budgetCycle_,
                                     startDates_[static_cast<std::size_t>(row)],
                                     endDates_[static_cast<std::size_t>(row)], text))
        return say(WriteRules::failureText(L("Couldn't save the override")));
    // Reached after a write and also when none was needed. Disabling Save means the next save
    // needs a new answer from the pad.
    say(L("Saved"));
    saveButton_->setEnabled(false);
}
