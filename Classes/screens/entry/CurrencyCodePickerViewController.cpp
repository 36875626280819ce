/*
 * Lists the stored currencies and answers a tap with the code and locale of the one chosen.
 * Editing mode adds a last row that pushes a second picker, whose answer returns through
 * childControllerDone and becomes a new Currency record. The table callbacks index items_, which
 * viewWillAppear reads again, and that is also how an added currency reaches the list. The class
 * is therefore a child to its own opener and the opener of the second picker.
 */
#include "Classes/screens/entry/CurrencyCodePickerViewController.h"

#include "Classes/ledger/core/HomeCurrency.h"
#include "Classes/ledger/core/RowKeys.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/entry/CurrencyCodePickerViewControllerMaster.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/NavigationController.h"

namespace {
// The column order has to match the indexes 0 to 3 in setupItems. Without an ORDER BY, the row
// order is left to the database.
constexpr const char* kCurrenciesQuery = "SELECT key, name, code, locale from Currency;";
}

void CurrencyCodePickerViewController::viewDidLoad() {
    ScreenLook::tintNavigationBar(*this);
    setTitle(L("Select Currency"));
    navigationItem().setRightBarButtonItem(editButtonItem());
    // The add row answers a tap while editing, as its insert control does.
    tableView()->setAllowsSelectionDuringEditing(true);
}

void CurrencyCodePickerViewController::viewWillAppear(bool animated) {
    TableViewController::viewWillAppear(animated);
    setupItems();
    tableView()->reloadData();
}

// Starts from an empty list, so a failed query leaves just the rows read before the error, and the
// error goes to the log.
void CurrencyCodePickerViewController::setupItems() {
    items_.clear();
    fnd::SqlStatement rows(Utilities::theDateBase(), kCurrenciesQuery);
    while (rows.step()) {
        Currency currency;
        currency.key = rows.columnInt(0);
        currency.name = rows.columnText(1);
        currency.code = rows.columnText(2);
        currency.locale = rows.columnText(3);
        items_.push_back(std::move(currency));
    }
    if (rows.failed() || !rows.ok())
        fnd::logf("Error in getting currencies: %@ [%@].\n", kCurrenciesQuery, rows.errorText());
}

// The add row comes or goes with the mode, so the table must count its rows again, after the base
// class has switched isEditing().
void CurrencyCodePickerViewController::setEditing(bool editing, bool animated) {
    TableViewController::setEditing(editing, animated);
    tableView()->reloadData();
}

bool CurrencyCodePickerViewController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    return ScreenLook::allowsOrientation(o);
}

int CurrencyCodePickerViewController::tableViewNumberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(items_.size()) + (isEditing() ? 1 : 0);
}

ui::TableViewCellPtr CurrencyCodePickerViewController::tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) {
    auto cell = t.dequeueReusableCell("CurrencyCell");
    if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::CellStyle::Default, "CurrencyCell");
    const auto row = static_cast<std::size_t>(ip.row);
    // An index past the records is the add row. One cell identifier serves both kinds because they
    // differ in nothing but this text.
    cell->textLabel()->setText(row < items_.size() ? items_[row].name : L("Add a Currency"));
    cell->textLabel()->setFont(ui::Font::system(14));
    return cell;
}

void CurrencyCodePickerViewController::tableViewDidSelectRow(ui::TableView&, ui::IndexPath ip) {
    const auto row = static_cast<std::size_t>(ip.row);
    if (isEditing()) {
        // With four currencies, rows 0 to 3 are records and row 4 is the add row; a tap on a
        // record while editing does nothing.
        if (row == items_.size()) addCurrency();
        return;
    }
    // A negative row turns into a very large unsigned number in the cast above, so this one
    // comparison covers both ends of the range.
    if (row >= items_.size() || !delegate) return;
    delegate->childControllerDone(*this, false, delegateContext, items_[row].code, items_[row].locale);
}

ui::EditingStyle CurrencyCodePickerViewController::tableViewEditingStyleForRow(ui::TableView&, ui::IndexPath ip) {
    return static_cast<std::size_t>(ip.row) < items_.size() ? ui::EditingStyle::Delete : ui::EditingStyle::Insert;
}

void CurrencyCodePickerViewController::tableViewCommitEditingStyle(ui::TableView& t, ui::EditingStyle style,
                                                                   ui::IndexPath ip) {
    const auto row = static_cast<std::size_t>(ip.row);
    if (style == ui::EditingStyle::Delete && row < items_.size()) {
        // Its stored rate no longer counts: its accounts and bills count at rate 1 now.
        if (Utilities::runSql(fnd::sql("DELETE FROM Currency WHERE key = %d", items_[row].key),
                              "Couldn't delete currency"))
            HomeCurrency::ratesChanged();
        // The vector shrinks before the table is told: with four currencies in editing mode, the
        // count drops from 5 to 4, which matches the one deleted row.
        items_.erase(items_.begin() + ip.row);
        t.deleteRows({ip}, ui::RowAnimation::Right);
        return;
    }
    if (style == ui::EditingStyle::Insert) addCurrency();
}

void CurrencyCodePickerViewController::addCurrency() {
    auto table =
        ScreenCatalogue::open<CurrencyCodePickerViewControllerMaster>("CurrencyCodePickerViewControllerMaster");
    if (!table || !navigationController()) return;
    table->delegate = this;
    // The second picker hands this tag back, and childControllerDone compares it with the same
    // text, so the two must change together.
    table->delegateContext = "PickPaidCurrency";
    table->skipDefault = true;
    if (ui::Device::isTablet()) table->setContentSizeForViewInPopover({320, 416});
    navigationController()->pushViewController(table, true);
}

void CurrencyCodePickerViewController::childControllerDone(ui::ViewController&, bool, const fnd::Value& context,
                                                           const fnd::Value& code, const fnd::Value& locale,
                                                           const fnd::Value& name, const fnd::Value&) {
    // A null value is no choice and fails the type checks; nothing is stored then, yet the picker
    // still closes below.
    if (context.asString() == "PickPaidCurrency" && code.isString() && locale.isString() && name.isString()) {
        fnd::logf("%@, %@, %@", code.asString(), locale.asString(), name.asString());
        // The insert needs a key of its own, so without one from RowKeys it is skipped.
        if (const auto key = RowKeys::next("Currency"))
            Utilities::runSql(fnd::sql("INSERT INTO Currency (key, code, locale, name) values (%d, %@, %@, %@);", *key,
                                       code.asString(), locale.asString(), name.asString()),
                              "Could insert currency");
    }
    // Popping brings this list back on screen, and viewWillAppear then reads the new row, so
    // items_ is not touched here.
    if (navigationController()) navigationController()->popViewController(true);
}
