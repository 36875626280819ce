/*
 * Shows one section per entry of items, so a row is identified by its section alone. A tap hands
 * that section number back to the delegate together with delegateContext, which lets the opener
 * tell which child is answering.
 */
#include "Classes/screens/exchange/AccountSelectVC.h"

#include "Classes/screens/look/ScreenLook.h"

AccountSelectVC::AccountSelectVC() : TableViewController(ui::TableViewStyle::Grouped) {}

void AccountSelectVC::viewDidLoad() {
    ScreenLook::tintNavigationBar(*this);
    setTitle(titleString);
}

bool AccountSelectVC::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    return ScreenLook::allowsOrientation(o);
}

int AccountSelectVC::numberOfSectionsInTableView(ui::TableView&) { return static_cast<int>(items.size()); }

ui::TableViewCellPtr AccountSelectVC::tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) {
    auto cell = t.dequeueReusableCell("AccountCell");
    if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::CellStyle::Subtitle, "AccountCell");
    const FIAccount& account = items.at(static_cast<std::size_t>(ip.section));
    cell->textLabel()->setText(account.acctId);
    cell->detailTextLabel()->setText(account.desc);
    return cell;
}

void AccountSelectVC::tableViewDidSelectRow(ui::TableView&, ui::IndexPath ip) {
    // Without a delegate, or with a section beyond items, the tap is ignored.
    if (!delegate || static_cast<std::size_t>(ip.section) >= items.size()) return;
    // Only the index is sent; the last value stays empty, so the opener must keep its own list in
    // the same order.
    delegate->childControllerDone(*this, false, delegateContext, fnd::Value(static_cast<long long>(ip.section)),
                                  fnd::Value());
}
