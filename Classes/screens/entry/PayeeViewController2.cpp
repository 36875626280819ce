#include "Classes/screens/entry/PayeeViewController2.h"

#include <algorithm>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/entry/PayeeAddViewController.h"
#include "Classes/screens/entry/PaymentsViewController.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Classes/screens/home/SideMenuControls.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Classes/screens/look/UIColor_myadditions.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/NavigationController.h"

namespace {
constexpr const char* kPayeesQuery = "SELECT key, name, accountNum, phoneNum, webURL, notes FROM Payee order by name;";
}

void PayeeViewController2::viewDidLoad() {
    ScreenLook::tintNavigationBar(*this);
    setTitle(selectOnly ? L("Select Payee") : L("Payees"));
    navigationItem().setRightBarButtonItem(
        ui::BarButtonItem::withSystemItem(ui::SystemItem::Add, [this](ui::BarButtonItem&) { addPayee(); }));
    if (returnToMenu) SideMenuControls::install(*this);
}

void PayeeViewController2::setReturnToMenu(bool on) {
    returnToMenu = on;
    if (returnToMenu && isViewLoaded()) SideMenuControls::install(*this);
}

void PayeeViewController2::viewWillAppear(bool animated) {
    TableViewController::viewWillAppear(animated);
    BVAppSettings::setScreenMajor(4);
    setTitle(selectOnly ? L("Select Payee") : L("Payees"));
    setupItems();
    tableView()->reloadData();
}

bool PayeeViewController2::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    return ScreenLook::allowsOrientation(o);
}

void PayeeViewController2::setupItems() {
    items_.clear();
    fnd::SqlStatement rows(Utilities::theDateBase(), kPayeesQuery);
    while (rows.step()) {
        Payee payee;
        payee.key = rows.columnInt(0);
        payee.name = rows.columnText(1);
        payee.accountNumber = rows.columnText(2);
        payee.phoneNumber = rows.columnText(3);
        payee.webURL = rows.columnText(4);
        payee.notes = rows.columnText(5);
        items_.push_back(std::move(payee));
    }
    if (rows.failed() || !rows.ok())
        fnd::logf("Error in Payee select statement %@ [%@].\n", kPayeesQuery, rows.errorText());
    collation_ = std::make_unique<fnd::IndexedCollation>(BVAppSettings::getLocale());
    sectionsArray_.assign(collation_->sectionTitles().size(), {});
    for (const auto& payee : items_)
        sectionsArray_[static_cast<std::size_t>(collation_->sectionForName(payee.name))].push_back(payee);
    for (auto& section : sectionsArray_)
        std::stable_sort(section.begin(), section.end(),
                         [this](const Payee& a, const Payee& b) { return collation_->less(a.name, b.name); });
}

int PayeeViewController2::numberOfSectionsInTableView(ui::TableView&) {
    return static_cast<int>(sectionsArray_.size()) + (selectOnly ? 1 : 0);
}

int PayeeViewController2::tableViewNumberOfRowsInSection(ui::TableView&, int section) {
    const int letter = letterSection(section);
    if (letter < 0) return 1;
    return letter < static_cast<int>(sectionsArray_.size())
               ? static_cast<int>(sectionsArray_[static_cast<std::size_t>(letter)].size())
               : 0;
}

const Payee* PayeeViewController2::payeeAt(ui::IndexPath ip) const {
    const int letter = letterSection(ip.section);
    if (letter < 0 || letter >= static_cast<int>(sectionsArray_.size())) return nullptr;
    const auto& section = sectionsArray_[static_cast<std::size_t>(letter)];
    return ip.row >= 0 && ip.row < static_cast<int>(section.size()) ? &section[static_cast<std::size_t>(ip.row)]
                                                                    : nullptr;
}

ui::TableViewCellPtr PayeeViewController2::tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) {
    auto cell = t.dequeueReusableCell("PayeeCell");
    if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::CellStyle::Value1, "PayeeCell");
    const Payee* payee = payeeAt(ip);
    cell->textLabel()->setText(payee ? payee->name : L("Select No Payee"));
    if (selectOnly) {
        cell->detailTextLabel()->setText("");
        cell->setAccessoryType(ui::AccessoryType::None);
        cell->setSelectionStyle(ui::SelectionStyle::Default);
        return cell;
    }
    // All that was spent with the payee, in home-currency amounts.
    const std::string total = payee ? Utilities::getSingleValueFromSql(
                                          fnd::sql("SELECT sum(amount) FROM Expense WHERE isDetailEntry = 'Y' and "
                                                   "payeeKey = %d;",
                                                   payee->key),
                                          "Couldn't get payee total")
                                    : "";
    cell->textLabel()->setFont(ui::Font::system(17));
    cell->detailTextLabel()->setFont(ui::Font::system(17));
    cell->detailTextLabel()->setText(BVAppSettings::getPrintStringForAmount(std::atof(total.c_str())));
    cell->detailTextLabel()->setTextColor(UIColor_myadditions::appTextColor2());
    cell->setAccessoryType(ui::AccessoryType::DisclosureIndicator);
    cell->setSelectionStyle(ui::SelectionStyle::None);
    return cell;
}

std::optional<std::string> PayeeViewController2::tableViewTitleForHeaderInSection(ui::TableView&, int section) {
    const int letter = letterSection(section);
    if (letter < 0 || !collation_) return std::nullopt;
    return collation_->sectionTitles()[static_cast<std::size_t>(letter)];
}

double PayeeViewController2::tableViewHeightForHeaderInSection(ui::TableView& t, int section) {
    const int letter = letterSection(section);
    if (letter < 0) return 0;
    return tableViewNumberOfRowsInSection(t, section) > 0 ? 20 : 0;
}

double PayeeViewController2::tableViewHeightForRow(ui::TableView&, ui::IndexPath) {
    return ui::Device::isTablet() || !selectOnly ? 45 : 40;
}

std::vector<std::string> PayeeViewController2::sectionIndexTitlesForTableView(ui::TableView&) {
    return collation_ ? collation_->sectionIndexTitles() : std::vector<std::string>{};
}

int PayeeViewController2::tableViewSectionForSectionIndexTitle(ui::TableView&, const std::string&, int index) {
    return collation_->sectionForSectionIndexTitleAtIndex(index) + (selectOnly ? 1 : 0);
}

void PayeeViewController2::tableViewDidSelectRow(ui::TableView&, ui::IndexPath ip) {
    const Payee* payee = payeeAt(ip);
    if (selectOnly) {
        if (!delegate) return;
        if (payee)
            delegate->childControllerDone(*this, true, delegateContext, payee->key, payee->name);
        else
            delegate->childControllerDone(*this, true, delegateContext, 0, "");
        return;
    }
    if (!payee || !navigationController()) return;
    navigationItem().setTitle("");
    auto payments = ScreenCatalogue::open<PaymentsViewController>("PaymentsViewController");
    if (!payments) return;
    payments->payee = *payee;
    navigationController()->pushViewController(payments, true);
}

void PayeeViewController2::addPayee() {
    auto form = ScreenCatalogue::open<PayeeAddViewController>("PayeeAddViewController");
    if (!form || !navigationController()) return;
    if (selectOnly && ui::Device::isTablet()) form->setContentSizeForViewInPopover({320, 416});
    navigationController()->pushViewController(form, true);
}
