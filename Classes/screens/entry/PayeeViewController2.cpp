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

// A section reads only keys and names, which the name index holds alone (no visit to the table's
// rows); the other fields of a payee are read when its row is shown or chosen.
constexpr const char* kPayeeNames = "SELECT key, name FROM Payee ";
constexpr const char* kPayeeDetails = "SELECT accountNum, phoneNum, webURL, notes FROM Payee WHERE key = ?;";
// How many payees' names start with each character: the first character decides a name's section.
constexpr const char* kFirstCharacters = "SELECT substr(name, 1, 1), count(*) FROM Payee GROUP BY 1;";

// The names that start with `first`, as the name index holds them: from its bytes up to the same
// bytes with the last one raised by one (UTF-8 keeps the order of code points bytewise).
std::string upperBoundOf(std::string first) {
    first.back() = static_cast<char>(static_cast<unsigned char>(first.back()) + 1);
    return first;
}

void readPayeeNames(fnd::SqlStatement& rows, std::vector<Payee>& into) {
    while (rows.step()) {
        Payee payee;
        payee.key = rows.columnInt(0);
        payee.name = rows.columnText(1);
        into.push_back(std::move(payee));
    }
    if (rows.failed() || !rows.ok()) fnd::logf("Error in Payee select statement [%@].\n", rows.errorText());
}

void readPayeeDetails(Payee& payee) {
    fnd::SqlStatement row(Utilities::theDateBase(), kPayeeDetails);
    row.bind(1, payee.key);
    if (row.step()) {
        payee.accountNumber = row.columnText(0);
        payee.phoneNumber = row.columnText(1);
        payee.webURL = row.columnText(2);
        payee.notes = row.columnText(3);
    }
    if (row.failed() || !row.ok()) fnd::logf("Error in Payee select statement [%@].\n", row.errorText());
}

}  // namespace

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
    updateView();
}

void PayeeViewController2::updateView() {
    setupItems();
    tableView()->reloadData();
}

bool PayeeViewController2::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    return ScreenLook::allowsOrientation(o);
}

void PayeeViewController2::setupItems() {
    collation_ = std::make_unique<fnd::IndexedCollation>(fnd::Localize::deviceLocale());
    sections_.assign(collation_->sectionTitles().size(), {});
    fnd::SqlStatement firsts(Utilities::theDateBase(), kFirstCharacters);
    while (firsts.step()) {
        const std::string first = firsts.columnText(0);
        Section& section = sections_[static_cast<std::size_t>(collation_->sectionForName(first))];
        if (std::find(section.firstCharacters.begin(), section.firstCharacters.end(), first) ==
            section.firstCharacters.end())
            section.firstCharacters.push_back(first);
        section.count += firsts.columnInt(1);
    }
    if (firsts.failed() || !firsts.ok())
        fnd::logf("Error in Payee select statement %@ [%@].\n", kFirstCharacters, firsts.errorText());
    // A section is read in the names' stored order and put in the locale's as its rows are shown.
    for (Section& section : sections_) std::sort(section.firstCharacters.begin(), section.firstCharacters.end());
}

std::vector<Payee>& PayeeViewController2::payeesRead(Section& section) {
    if (section.payees) return *section.payees;
    std::vector<Payee> payees;
    payees.reserve(static_cast<std::size_t>(section.count));
    for (const std::string& first : section.firstCharacters) {
        if (first.empty()) {
            fnd::SqlStatement rows(Utilities::theDateBase(),
                                   std::string(kPayeeNames) + "WHERE name IS NULL or name = '' ORDER BY name;");
            readPayeeNames(rows, payees);
            continue;
        }
        fnd::SqlStatement rows(Utilities::theDateBase(),
                               std::string(kPayeeNames) + "WHERE name >= ? and name < ? ORDER BY name;");
        rows.bind(1, first);
        rows.bind(2, upperBoundOf(first));
        readPayeeNames(rows, payees);
    }
    section.ordered = 0;
    section.detailsRead.assign(payees.size(), false);
    return section.payees.emplace(std::move(payees));
}

// The locale's order, made total so that the rows stay where they are however far they were ordered:
// names the collation holds equal by their bytes, the same name by key.
bool PayeeViewController2::listedBefore(const Payee& a, const Payee& b) const {
    if (const auto order = collation_->compare(a.name, b.name); order != 0) return order < 0;
    if (a.name != b.name) return a.name < b.name;
    return a.key < b.key;
}

// Orders the section's rows up to `row` at least. Picking the next rows costs a comparison with every
// row still unordered, so each step at least doubles the ordered rows (a person scrolling asks for
// one row after another), and once more than half the rows would be picked the rest is sorted whole.
void PayeeViewController2::orderThrough(Section& section, std::size_t row) {
    constexpr std::size_t kFewestOrdered = 64;
    std::vector<Payee>& payees = *section.payees;
    if (row < section.ordered) return;
    const auto before = [this](const Payee& a, const Payee& b) { return listedBefore(a, b); };
    const auto unordered = payees.begin() + static_cast<std::ptrdiff_t>(section.ordered);
    const std::size_t wanted = std::max({row + 1, 2 * section.ordered, kFewestOrdered});
    if (wanted > payees.size() / 2) {
        std::sort(unordered, payees.end(), before);
        section.ordered = payees.size();
        return;
    }
    std::partial_sort(unordered, payees.begin() + static_cast<std::ptrdiff_t>(wanted), payees.end(), before);
    section.ordered = wanted;
}

int PayeeViewController2::numberOfSectionsInTableView(ui::TableView&) {
    return static_cast<int>(sections_.size()) + (selectOnly ? 1 : 0);
}

int PayeeViewController2::tableViewNumberOfRowsInSection(ui::TableView&, int section) {
    const int letter = letterSection(section);
    if (letter < 0) return 1;
    return letter < static_cast<int>(sections_.size()) ? sections_[static_cast<std::size_t>(letter)].count : 0;
}

const Payee* PayeeViewController2::payeeAt(ui::IndexPath ip) {
    const int letter = letterSection(ip.section);
    if (letter < 0 || letter >= static_cast<int>(sections_.size()) || ip.row < 0) return nullptr;
    Section& section = sections_[static_cast<std::size_t>(letter)];
    std::vector<Payee>& payees = payeesRead(section);
    const auto row = static_cast<std::size_t>(ip.row);
    if (row >= payees.size()) return nullptr;
    orderThrough(section, row);
    if (!section.detailsRead[row]) {
        readPayeeDetails(payees[row]);
        section.detailsRead[row] = true;
    }
    return &payees[row];
}

ui::TableViewCellPtr PayeeViewController2::tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) {
    auto cell = t.dequeueReusableCell("PayeeCell");
    if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::CellStyle::Value1, "PayeeCell");
    // A row past the payees read (the ledger changed since the counts) shows nothing until the next reload.
    const bool noPayeeRow = letterSection(ip.section) < 0;
    const Payee* payee = payeeAt(ip);
    cell->textLabel()->setText(noPayeeRow ? L("Select No Payee") : payee ? payee->name : "");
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
    if (!payee && letterSection(ip.section) >= 0) return;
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
