/*
 * Shows one row per field and opens a picker for the selected row, with this screen as the
 * picker's delegate and the row's tag as its context. The picker hands that tag back to
 * childControllerDone, which finds the field by it, stores the answer's text, reloads the row and
 * closes the picker. The date and the split months are also kept as values, so that their pickers
 * reopen on the last choice. The month offset drives both the title view and the earliest date the
 * date picker accepts.
 */
#include "PickerFieldsScreen.h"

#include "Classes/ledger/core/AccountBalanceCache.h"
#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/entry/AccountViewController.h"
#include "Classes/screens/entry/DatePickerViewController.h"
#include "Classes/screens/entry/GetName.h"
#include "Classes/screens/entry/SelectViewController.h"
#include "Classes/screens/entry/SplitOptions.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Sql.h"

namespace {

using Field = PickerFieldsScreen::Field;

// Each field's caption and the context tag its picker hands back.
struct FieldInfo {
    const char* caption;
    const char* tag;
};
// The position in this table is the Field value, the row number and the index into answers_, so
// the order must match the enum. Tags must differ from one another, because fieldTagged returns
// the first match.
constexpr std::array<FieldInfo, PickerFieldsScreen::kFields> kFieldInfo{{
    {"Repeat", "RecurringPeriod"},
    {"Email", "Email"},
    {"Split", "AdditionalOption"},
    {"Date", "SelectDate"},
    {"Account", "PayFrom"},
    {"Transfer from", "TransferFrom"},
}};

std::size_t indexOf(Field field) { return static_cast<std::size_t>(field); }

// Turns a tag back into its field by a linear search. An unknown tag gives nullopt, which
// childControllerDone takes as an answer that is not for this screen's fields.
std::optional<Field> fieldTagged(const std::string& tag) {
    for (std::size_t i = 0; i < kFieldInfo.size(); ++i)
        if (tag == kFieldInfo[i].tag) return static_cast<Field>(i);
    return std::nullopt;
}

// The modifier is pasted into the SQL as it stands, so it must bring its own leading comma and
// quotes, or be empty for the first day of the month. Going to the start of the month before
// shifting matters: SQLite would turn January 31 plus one month into a day in March. In December
// 2026, offset -1 with the modifiers '+1 months' and '-1 days' goes from November 1 to December 1
// and back to November 30.
std::string pickerMonthDay(int offset, const char* modifier) {
    return Utilities::getSingleValueFromSql(
        fnd::sql("select date('now', 'localtime', 'start of month', '%d months'%@);", offset,
                 fnd::SqlFragment(modifier)),
        "Couldn't get the month's days");
}

}  // namespace

PickerFieldsScreen::PickerFieldsScreen() : TableViewController(ui::TableViewStyle::Grouped) { setTitle(L("Pickers")); }

std::string PickerFieldsScreen::answerText(Field field) const { return answers_[indexOf(field)]; }

// Creates the two views that showMonth and showTotal write to, so neither may run before this has.
void PickerFieldsScreen::viewDidLoad() {
    ScreenLook::tintNavigationBar(*this);
    monthView_ = std::make_shared<BudgetNavBarView>(ui::Rect{69, 0, 182, 44});
    monthView_->prevButton()->addTarget([this](ui::Control&) { stepMonth(-1); });
    monthView_->nextButton()->addTarget([this](ui::Control&) { stepMonth(1); });
    navigationItem().setTitleView(monthView_);
    showMonth();
    auto header = std::make_shared<ui::View>(ui::Rect{0, 0, tableView()->bounds().width, 50});
    // Centres the view in the header: a table 320 points wide gives (320 - 182) / 2 = 69, the same
    // x as the month view has.
    totalView_ = std::make_shared<AccountNavBarView>(ui::Rect{(header->bounds().width - 182) / 2, 4, 182, 44});
    // Flexible margins on both sides keep it centred when the table's width changes.
    totalView_->setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleRightMargin);
    totalView_->label()->setText(L("Accounts"));
    header->addSubview(totalView_);
    tableView()->setTableHeaderView(header);
}

// The total is read again on each appearance, not just once at load.
void PickerFieldsScreen::viewWillAppear(bool animated) {
    TableViewController::viewWillAppear(animated);
    showTotal();
}

// The offset has no limits. An open date picker keeps the minimum date it was given; the new month
// counts from the next time it is opened.
void PickerFieldsScreen::stepMonth(int by) {
    monthOffset_ += by;
    showMonth();
}

void PickerFieldsScreen::showMonth() {
    monthView_->label()->setText(Utilities::getMonthAsMMMYYYY(monthOffset_));
    monthView_->label2()->setText(Utilities::getStartEndStringForStart2(
        pickerMonthDay(monthOffset_, ""), pickerMonthDay(monthOffset_, ", '+1 months', '-1 days'")));
}

void PickerFieldsScreen::showTotal() {
    totalView_->label2()->setText(BVAppSettings::getPrintStringForAmount(AccountBalanceCache::getAccountTotal()));
}

ui::TableViewCellPtr PickerFieldsScreen::tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) {
    // A reused cell may come from another row, so the texts, the outlet name and the accessory are
    // all set again below.
    auto cell = t.dequeueReusableCell("Field");
    if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::CellStyle::Value1, "Field");
    const auto i = static_cast<std::size_t>(ip.row);
    cell->textLabel()->setText(L(kFieldInfo[i].caption));
    cell->detailTextLabel()->setText(answers_[i]);
    cell->detailTextLabel()->setOutletName(kFieldInfo[i].tag);
    cell->setAccessoryType(ui::AccessoryType::DisclosureIndicator);
    return cell;
}

void PickerFieldsScreen::tableViewDidSelectRow(ui::TableView& t, ui::IndexPath ip) {
    t.deselectRow(ip);
    // The table may have no cell for the row, and then no picker opens. The value label serves as
    // the anchor for the picker.
    if (auto cell = t.cellForRow(ip)) open(static_cast<Field>(ip.row), *cell->detailTextLabel());
}

// Each case fills in its picker completely, delegate and context included, before the host shows
// it at the end.
void PickerFieldsScreen::open(Field field, ui::View& anchor) {
    const fnd::Value tag = kFieldInfo[indexOf(field)].tag;
    std::shared_ptr<ui::ViewController> child;
    switch (field) {
        case Field::Choice: {
            auto select = ScreenCatalogue::open<SelectViewController>("SelectViewController");
            select->titleString = L("Repeat");
            select->items = Utilities::getRecurringOptions();
            select->delegate = this;
            select->delegateContext = tag;
            child = select;
            break;
        }
        case Field::Email: {
            auto name = ScreenCatalogue::open<GetName>("GetName");
            name->titleString = L("Email");
            name->captionString = L("Email Address");
            name->isEmail = true;
            name->delegate = this;
            name->delegateContext = tag;
            child = name;
            break;
        }
        case Field::Split: {
            auto split = ScreenCatalogue::open<SplitOptions>("SplitOptions");
            // Starts at 1 and then follows the last answer, so saving again without a change
            // answers the same months.
            split->selectedOption = splitMonths_;
            split->delegate = this;
            split->delegateContext = tag;
            child = split;
            break;
        }
        case Field::Date: {
            auto picker = ScreenCatalogue::open<DatePickerViewController>("DatePickerViewController");
            picker->labelString = L("Expense Date");
            // Empty until a date has been answered.
            picker->date = date_;
            // Not before the first day of the month the title view shows.
            picker->minimumDate = Utilities::getNSDateFromSQLiteDate(pickerMonthDay(monthOffset_, ""));
            picker->delegate = this;
            picker->delegateContext = tag;
            child = picker;
            break;
        }
        // Both fields use the same picker; just forTransfer and the tag tell them apart.
        case Field::Account:
        case Field::TransferAccount: {
            auto picker = ScreenCatalogue::open<AccountViewController>("AccountViewController");
            picker->selectOnly = true;
            picker->forTransfer = field == Field::TransferAccount;
            picker->delegate = this;
            picker->delegateContext = tag;
            child = picker;
            break;
        }
    }
    children_.open(child, anchor);
}

// Here extraParam is the tag, extraParam2 the answer, and extraParam3 the text shown for an
// account.
void PickerFieldsScreen::childControllerDone(ui::ViewController&, bool, const fnd::Value& extraParam,
                                             const fnd::Value& extraParam2, const fnd::Value& extraParam3) {
    const auto field = fieldTagged(extraParam.asString());
    // Leaves before the close below, so an unknown tag changes nothing and closes no picker.
    if (!field) return;
    std::string& answer = answers_[indexOf(*field)];
    switch (*field) {
        case Field::Choice: {
            // The same list the picker was given, so its row number is valid as an index here. The
            // -1 fallback fails the range check, and the field then keeps its text.
            const auto& items = Utilities::getRecurringOptions();
            const auto row = extraParam2.asInt(-1);
            if (row >= 0 && row < static_cast<std::int64_t>(items.size()))
                answer = items[static_cast<std::size_t>(row)];
            break;
        }
        case Field::Email:
            answer = extraParam2.asString();
            break;
        case Field::Split:
            // strtol gives 0 for text that does not start with a number; "6" gives 6.
            splitMonths_ = static_cast<int>(std::strtol(extraParam2.asString().c_str(), nullptr, 10));
            answer = extraParam2.asString();
            break;
        case Field::Date:
            // No date (Cancel) keeps the field as it was.
            if (const fnd::Date* date = extraParam2.date()) {
                date_ = *date;
                answer = Utilities::getLocaleMediumDateFromNSDate(*date);
            }
            break;
        case Field::Account:
        case Field::TransferAccount:
            answer = extraParam3.asString();
            break;
    }
    // Reached also when the answer was left unchanged, since a cancelled date picker must be
    // closed too.
    tableView()->reloadRows({{0, static_cast<int>(indexOf(*field))}});
    children_.close();
}
