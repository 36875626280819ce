/*
 * Shows the opener's texts as a plain list and reports the tapped row's index to the delegate. The
 * opener sets the title, items, delegate and context before showing it, as the title is read once
 * on loading.
 */
#include "Classes/screens/entry/SelectViewController.h"

#include "Classes/screens/look/AppPalette.h"
#include "Classes/screens/look/ScreenLook.h"

void SelectViewController::viewDidLoad() {
    ScreenLook::tintNavigationBar(*this);
    setTitle(titleString);
}

bool SelectViewController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    return ScreenLook::allowsOrientation(o);
}

int SelectViewController::tableViewNumberOfRowsInSection(ui::TableView&, int) { return static_cast<int>(items.size()); }

ui::TableViewCellPtr SelectViewController::tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) {
    auto cell = t.dequeueReusableCell("Cell");
    if (!cell) {
        cell = std::make_shared<ui::TableViewCell>(ui::CellStyle::Default, "Cell");
        // The font is set only on a new cell, since a reused one keeps it; the text must be set
        // each time.
        cell->textLabel()->setFont(ui::Font::named(AppPalette::systemFontNameRegular(), 17));
    }
    cell->textLabel()->setText(items[static_cast<std::size_t>(ip.row)]);
    cell->textLabel()->setTextAlignment(ui::TextAlignment::Center);
    return cell;
}

void SelectViewController::tableViewDidSelectRow(ui::TableView&, ui::IndexPath ip) {
    // Without a delegate a tap has no effect.
    if (delegate) delegate->childControllerDone(*this, false, delegateContext, ip.row, nullptr);
}
