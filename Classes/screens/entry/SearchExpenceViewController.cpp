/*
 * Runs a live search over the ledger and shows the hits in one table. A change of text is saved
 * and handed to updateView, which splits it into words, builds one statement for expenses and one
 * for income, and appends the rows of both to the same list. Expenses go in first, and the count
 * taken while reading them is the border by which cells and taps tell the two kinds apart. Coming
 * back to the screen, or a form reporting a change, runs the saved text again, so the list follows
 * edits made in the forms.
 */
#include "Classes/screens/entry/SearchExpenceViewController.h"

#include <algorithm>
#include <sstream>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/RecordRows.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/entry/ExpenseFormRequest.h"
#include "Classes/screens/entry/ExpenseRows.h"
#include "Classes/screens/entry/ExpenseViewCell.h"
#include "Classes/screens/entry/IncomeFormRequest.h"
#include "Classes/screens/entry/IncomeRows.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Classes/screens/look/Theme.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlLike.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/NavigationController.h"

// Extraction with >> skips leading, trailing and repeated whitespace, so "  taxi   12 " gives
// "taxi" and "12".
std::vector<std::string> SearchExpenceViewController::wordsOf(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

namespace {

// How many word clauses stand side by side in one pair of parentheses. Grouping keeps the
// statement's expression tree shallow (SQLite refuses a tree deeper than 1,000) however many words
// a search has; the words stand in the statement as quoted literals, so their number meets no
// parameter limit either.
constexpr std::size_t kClausesPerGroup = 32;

// The clauses joined by "and", in nested groups of at most kClausesPerGroup.
std::string allOf(std::vector<std::string> clauses) {
    // Each pass packs the clauses into parenthesised groups until at most 32 remain: 70 clauses
    // become groups of 32, 32 and 6, while 1,100 become 35 groups and then 2.
    while (clauses.size() > kClausesPerGroup) {
        std::vector<std::string> groups;
        for (std::size_t i = 0; i < clauses.size(); i += kClausesPerGroup) {
            std::string group = "(" + clauses[i];
            // The upper bound is cut to the number of clauses because the last group may be short:
            // with 70 clauses it starts at 64 and stops at 69.
            for (std::size_t j = i + 1; j < std::min(clauses.size(), i + kClausesPerGroup); ++j)
                group += " and " + clauses[j];
            groups.push_back(group + ")");
        }
        clauses = std::move(groups);
    }
    // Each clause gets a leading "and", so the text must follow a condition already in the
    // statement. No clauses give an empty text, which leaves that statement valid.
    std::string all;
    for (const std::string& clause : clauses) all += "and " + clause + " ";
    return all;
}

// The outer percent signs are added after escaping, so they act as wildcards while those inside
// the word are matched literally. This works only together with the escape '\' that the like
// clauses name.
std::string contains(const std::string& word) { return "%" + fnd::likeEscaped(word) + "%"; }

}  // namespace

// Builds one clause per word, and a word may match by notes, subcategory name or amount. The words
// are joined by "and", so for "taxi 12" an expense may match the first by its notes and the second
// by its amount. The amount is compared with the plain word, without wildcards.
std::string SearchExpenceViewController::expenseQuery(const std::vector<std::string>& words) {
    std::vector<std::string> clauses;
    for (const std::string& word : words)
        clauses.push_back(
            fnd::sql("(notes like %@ escape '\\' or subCatKey in (select key from SubCategory "
                     "where name like %@ escape '\\') or Expense.amount = %@)",
                     contains(word), contains(word), word));
    // The column list and the joined clauses go in as SqlFragment because they are finished SQL,
    // with the words already quoted inside. The join also drops an expense whose category or
    // subcategory row does not exist.
    return fnd::sql(
        "select %@ from Expense, SubCategory s, Category C WHERE isDetailEntry = 'Y' %@ and Expense.catKey = C.key "
        "and subCatKey = S.key order by date desc;",
        fnd::SqlFragment(ExpenseRows::kColumnsWithReceipt), fnd::SqlFragment(allOf(std::move(clauses))));
}

// The condition key > 0 gives the word clauses, which start with "and", something to follow.
// searchIncome reads the selected columns by position, from key at 0 to currencyAmount at 8, so a
// change of their order must be made in both places.
std::string SearchExpenceViewController::incomeQuery(const std::vector<std::string>& words) {
    std::vector<std::string> clauses;
    for (const std::string& word : words)
        clauses.push_back(fnd::sql("(notes like %@ escape '\\' or name like %@ escape '\\' or amount = %@)",
                                   contains(word), contains(word), word));
    return fnd::sql(
        "SELECT key, date, name, amount, notes, masterKey, addIncomeTo, currency, currencyAmount from Income WHERE "
        "key > 0 %@ order by date desc;",
        fnd::SqlFragment(allOf(std::move(clauses))));
}

void SearchExpenceViewController::viewDidLoad() {
    ScreenLook::tintNavigationBar(*this);
    // updateView writes the net total into this view's second label, so it must exist before the
    // first search runs.
    titleView_ = std::make_shared<AccountNavBarView>(ui::Rect{69, 0, 182, 44});
    titleView_->label()->setText(L("Search"));
    navigationItem().setTitleView(titleView_);

    // The bar's own height, or 45 points on tablets.
    searchBar_ = std::make_shared<ui::SearchBar>(
        ui::Rect{0, 0, tableView()->bounds().width, ui::Device::isTablet() ? 45.0 : 0.0});
    searchBar_->setOutletName("searchBar");
    searchBar_->textField()->setAutocorrection(false);
    searchBar_->setDelegate(this);
    tableView()->setTableHeaderView(searchBar_);
    Theme::customizeTableView(*this);
}

void SearchExpenceViewController::viewWillAppear(bool animated) {
    TableViewController::viewWillAppear(animated);
    // On the first appearance no text is saved and nothing runs. Later this picks up changes made
    // in the income form, which gets no delegate to report them through.
    if (savedSearchText_ && !savedSearchText_->empty()) updateView();
}

bool SearchExpenceViewController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    return ScreenLook::allowsOrientation(o);
}

void SearchExpenceViewController::searchBarTextDidChange(ui::SearchBar&, const std::string& text) {
    // Clearing the bar keeps the last text and its results, so viewWillAppear goes on using the
    // last search that was not empty.
    if (text.empty()) return;
    savedSearchText_ = text;
    updateView();
}

// The results already follow the typing, so the button only has to give up the keyboard focus.
void SearchExpenceViewController::searchBarSearchButtonClicked(ui::SearchBar& bar) { bar.resignFirstResponder(); }

// Rows, net and expense count are reset together because the two searches add to them. With
// expenses of 20 and 5 and an income of 100, the count is 2, the net is 75, and row 2 is the
// income entry.
void SearchExpenceViewController::updateView() {
    searchResults_.clear();
    netTotal_ = 0;
    expenseCount_ = 0;
    const std::string text = savedSearchText_.value_or("");
    if (!text.empty()) {
        const auto words = wordsOf(text);
        // This order must stay: expenseCount_ marks the first income row only if the expenses are
        // already in the list.
        searchExpenses(words);
        searchIncome(words);
        titleView_->label2()->setText(BVAppSettings::getPrintStringForAmount(netTotal_));
    }
    tableView()->reloadData();
}

void SearchExpenceViewController::searchExpenses(const std::vector<std::string>& words) {
    const std::string query = expenseQuery(words);
    fnd::SqlStatement rows(Utilities::theDateBase(), query);
    const std::string home = BVAppSettings::getNativeCurrency();
    while (rows.step()) {
        searchResults_.push_back(ExpenseRows::read(rows, home));
        netTotal_ -= searchResults_.back().amount;
        ++expenseCount_;
    }
    // A failure is only logged; rows read before it stay in the list and in the net.
    if (rows.failed() || !rows.ok()) fnd::logf("Error in select statement %@ [%@].\n", query, rows.errorText());
}

// Carries each income entry in an Expense record so that one list and one cell type serve both
// kinds: the income's name goes into subCatName and addIncomeTo into payFrom. expenseCount_ is
// left alone, which is what marks these rows as income.
void SearchExpenceViewController::searchIncome(const std::vector<std::string>& words) {
    const std::string query = incomeQuery(words);
    fnd::SqlStatement rows(Utilities::theDateBase(), query);
    const std::string home = BVAppSettings::getNativeCurrency();
    while (rows.step()) {
        Expense e;
        e.key = rows.columnInt(0);
        e.date = rows.columnText(1);
        e.subCatName = rows.columnText(2);
        e.amount = rows.columnDouble(3);
        e.notes = rows.columnText(4);
        e.masterKey = rows.columnInt(5);
        e.payFrom = rows.columnInt(6);
        e.currency = RecordRows::currency(rows, 7, home);
        e.currencyAmount = RecordRows::currencyAmount(rows, 8, 3);
        netTotal_ += e.amount;
        searchResults_.push_back(std::move(e));
    }
    if (rows.failed() || !rows.ok()) fnd::logf("Error in select statement %@ [%@].\n", query, rows.errorText());
}

ui::TableViewCellPtr SearchExpenceViewController::tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) {
    auto cell = std::dynamic_pointer_cast<ExpenseViewCell>(t.dequeueReusableCell("ExpenseCell"));
    if (!cell) cell = std::make_shared<ExpenseViewCell>("ExpenseCell");
    cell->setAccessoryType(ui::AccessoryType::DisclosureIndicator);
    // A row outside the results gets a cell that is not filled here; the test for negative rows
    // must come before the cast to an unsigned index.
    if (ip.row >= 0 && ip.row < static_cast<int>(searchResults_.size())) {
        const bool isExpense = ip.row < expenseCount_;
        cell->setExpense(searchResults_[static_cast<std::size_t>(ip.row)], 0, !isExpense, isExpense);
    }
    return cell;
}

double SearchExpenceViewController::tableViewHeightForRow(ui::TableView&, ui::IndexPath) {
    return ui::Device::isTablet() ? 45 : 40;
}

// Also serves taps on the row itself. The form opened earlier is released first, even when the tap
// then leads nowhere.
void SearchExpenceViewController::tableViewAccessoryButtonTapped(ui::TableView&, ui::IndexPath ip) {
    eavc_.reset();
    if (ip.row < 0 || ip.row >= static_cast<int>(searchResults_.size()) || !navigationController()) return;
    const Expense& found = searchResults_[static_cast<std::size_t>(ip.row)];
    if (ip.row < expenseCount_) {
        // Passing this screen as delegate makes the expense form answer through
        // childControllerDone, which closes it.
        eavc_ = ExpenseFormRequest{.expense = found, .delegate = this}.open();
        if (eavc_) navigationController()->pushViewController(eavc_, true);
        return;
    }
    // The income form pops itself; the search reads its rows again when it reappears.
    const auto income = IncomeRows::byKey(found.key);
    // The income is read again by its key, since the list holds it in an Expense record; if no
    // such entry is found, no form opens.
    if (!income) return;
    if (auto form = IncomeFormRequest{.income = *income}.open()) navigationController()->pushViewController(form, true);
}

// Closes the expense form on each answer, whether or not it changed something; only a reported
// change runs the search from here.
void SearchExpenceViewController::childControllerDone(ui::ViewController&, bool parentNeedsReload, const fnd::Value&,
                                                      const fnd::Value&, const fnd::Value&) {
    if (navigationController()) navigationController()->popViewController(true);
    if (parentNeedsReload) updateView();
}
