/*
 * The cells and the final answer both find their table entry through shownRow, so what is marked
 * and what is sent cannot drift apart. viewDidLoad takes the row count from skipDefault, which
 * therefore has to be set before the view loads. A tap just moves selectedIndex_; the delegate
 * hears nothing until a bar button is pressed.
 */
#include "Classes/screens/entry/CurrencyCodePickerViewControllerMaster.h"

#include "Classes/screens/look/AppPalette.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Platform/foundation/Localize.h"

void CurrencyCodePickerViewControllerMaster::viewDidLoad() {
    ScreenLook::tintNavigationBar(*this);
    // One row fewer matches the shift in shownRow: with skipDefault the last list row,
    // kCurrencyCount - 2, reads table entry kCurrencyCount - 1, so the index stays inside the
    // table.
    numItems_ = static_cast<int>(kCurrencyCount) - (skipDefault ? 1 : 0);
    setTitle(L("Select Currency"));
    navigationItem().setRightBarButtonItem(ui::BarButtonItem::withTitle(
        L("Select"), ui::BarButtonItemStyle::Done, [this](ui::BarButtonItem&) { saveCurrency(); }));
    navigationItem().setLeftBarButtonItem(ui::BarButtonItem::withTitle(
        L("Cancel"), ui::BarButtonItemStyle::Bordered, [this](ui::BarButtonItem&) { returnToPrevious(); }));
}

bool CurrencyCodePickerViewControllerMaster::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    return ScreenLook::allowsOrientation(o);
}

const BuiltInCurrency& CurrencyCodePickerViewControllerMaster::shownRow(int row) const {
    return builtInCurrencies()[static_cast<std::size_t>(row + (skipDefault ? 1 : 0))];
}

ui::TableViewCellPtr CurrencyCodePickerViewControllerMaster::tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) {
    auto cell = t.dequeueReusableCell("CurrencyCell");
    if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::CellStyle::Default, "CurrencyCell");
    cell->textLabel()->setText(L(shownRow(ip.row).name));
    cell->textLabel()->setFont(ui::Font::named(AppPalette::systemFontNameRegular(), 14));
    return cell;
}

void CurrencyCodePickerViewControllerMaster::saveCurrency() {
    if (!delegate) return;
    // selectedIndex_ starts at 0, so "Select" without a tap answers the first row shown: table
    // entry 0, or entry 1 with skipDefault.
    const BuiltInCurrency& row = shownRow(selectedIndex_);
    delegate->childControllerDone(*this, false, delegateContext, row.code, row.locale, row.name, nullptr);
}

void CurrencyCodePickerViewControllerMaster::returnToPrevious() {
    if (delegate) delegate->childControllerDone(*this, false, delegateContext, nullptr, nullptr, nullptr, nullptr);
}
