/*
 * Fills a searchable, sectioned table from a JSON directory, read from the cached file or fetched
 * when that will not do. Both routes pass through setAllItems and then filterItems, which narrows
 * allItems_ to items_ and has configureSections spread the result over sectionsArray_. The table
 * callbacks and the Select button read only sectionsArray_, so any change to the data or the
 * search text must run filterItems again before it shows.
 */
#include "Classes/screens/exchange/InstitutionSelectVC.h"

#include <unicode/unistr.h>

#include <algorithm>

#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/exchange/SecureDB.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Localize.h"
#include "Platform/ui/BarButtonItem.h"
#include "Platform/ui/Device.h"

namespace {

constexpr const char* kCellId = "InstitutionRow";

// Full case folding on both the search text and the name, so "STRASSE" finds "Straße"; accents
// still count.
icu::UnicodeString foldedCase(const std::string& text) { return icu::UnicodeString::fromUTF8(text).foldCase(); }

std::string cachePath() { return fnd::Files::documentsPath(SecureDB::kDirectoryCacheFile); }

}  // namespace

InstitutionSelectVC::InstitutionSelectVC() : TableViewController(ui::TableViewStyle::Plain) {}

void InstitutionSelectVC::viewDidLoad() {
    ScreenLook::tintNavigationBar(*this);
    setTitle(L("Institutions"));
    const double height = ui::Device::isTablet() ? 45 : 44;
    searchBar_ = std::make_shared<ui::SearchBar>(ui::Rect{0, 0, tableView()->frame().width, height});
    searchBar_->textField()->setAutocorrection(false);
    searchBar_->setDelegate(this);
    searchBar_->setAccessibilityLabel(L("Search institutions"));
    tableView()->setTableHeaderView(searchBar_);
    auto select = ui::BarButtonItem::withTitle(L("Select"), ui::BarButtonItemStyle::Done,
                                               [this](ui::BarButtonItem&) { SelectButtonPressed(); });
    navigationItem().setRightBarButtonItem(select);
    // Comes last because a usable cache fills and reloads the table at once, within this call.
    populateFIList();
}

bool InstitutionSelectVC::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    return ScreenLook::allowsOrientation(o);
}

// Subtracts two local times in seconds, matching the local time that fiListFetchComplete stores,
// so the zone offset cancels out. Stored at 10:00:00 and asked at 12:30:00, the age is 9000, below
// 86400, hence fresh. No stored time gives an empty answer and counts as stale.
bool InstitutionSelectVC::cacheIsFresh() const {
    const std::string age = Utilities::getSingleValueFromSql(
        "SELECT strftime('%s', 'now', 'localtime') - strftime('%s', future6) FROM Settings WHERE future6 != '';",
        "Couldn't get fiListFetchTime");
    if (age.empty()) return false;
    const double seconds = std::atof(age.c_str());
    // A negative age, as after the clock was set back, counts as stale, and so does exactly 86400.
    return seconds >= 0 && seconds < kCacheSeconds;
}

void InstitutionSelectVC::populateFIList() {
    if (cacheIsFresh()) {
        // A recent time alone is not enough: if the file is missing or does not parse, control
        // falls through to the download.
        if (auto text = fnd::Files::read(cachePath()); text && fnd::Value::fromJson(*text)) {
            setAllItems(*text);
            filterItems();
            return;
        }
    }
    Utilities::showLoadingIndicatorLabel(L("Loading..."), *view());
    // The result arrives in fiListFetchComplete, which also takes down the loading indicator.
    FIFetch::fetchFIList(delegateOf<FetchFIListDelegate>(*this));
}

void InstitutionSelectVC::fiListFetchComplete(const std::optional<std::string>& text, bool success) {
    // Done before the checks, so a failed download clears the indicator too.
    Utilities::hideLoadingIndicators();
    // On failure the list, the cached file and its stored time all stay as they were.
    if (!success || !text || !fnd::Value::fromJson(*text)) return;
    setAllItems(*text);
    filterItems();
    // The time is stored only once the file is written, so it never vouches for a directory that
    // was not saved. The list is shown either way.
    if (fnd::Files::writeAtomically(cachePath(), *text))
        Utilities::runSql("UPDATE Settings SET future6 = datetime('now', 'localtime');",
                          "Couldn't update fiListFetchTime");
}

// Anything but a JSON list leaves allItems_ empty, and entries that are not dictionaries are
// skipped.
void InstitutionSelectVC::setAllItems(const std::string& json) {
    allItems_.clear();
    const auto parsed = fnd::Value::fromJson(json);
    if (const fnd::ValueList* list = parsed ? parsed->list() : nullptr)
        for (const auto& entry : *list)
            if (entry.isDict()) allItems_.push_back(Institution::ObjectFromDictionary(entry));
}

// Starts from allItems_ each time, so shortening the search text brings rows back. The match may
// lie anywhere in the name: "ank" finds "Bank". No search text keeps every institution.
void InstitutionSelectVC::filterItems() {
    items_.clear();
    const icu::UnicodeString wanted = foldedCase(savedSearchText.value_or(""));
    for (const auto& institution : allItems_)
        if (wanted.isEmpty() || foldedCase(institution.name).indexOf(wanted) >= 0) items_.push_back(institution);
    // This order survives within a section between names the collation holds equal, since the sort
    // there is stable as well.
    std::stable_sort(items_.begin(), items_.end(),
                     [](const Institution& a, const Institution& b) { return a.compare(b); });
    configureSections();
    tableView()->reloadData();
}

// Makes one section per collation title, empty ones included, so an index into sectionsArray_ is
// also an index into sectionTitles().
void InstitutionSelectVC::configureSections() {
    collation_ = std::make_unique<fnd::IndexedCollation>(fnd::Localize::deviceLocale());
    sectionsArray_.assign(collation_->sectionTitles().size(), {});
    for (const auto& institution : items_)
        sectionsArray_[static_cast<std::size_t>(collation_->sectionForName(institution.name))].push_back(institution);
    for (auto& section : sectionsArray_)
        std::stable_sort(section.begin(), section.end(), [this](const Institution& a, const Institution& b) {
            return collation_->less(a.name, b.name);
        });
}

void InstitutionSelectVC::SelectButtonPressed() {
    const auto selected = tableView()->indexPathForSelectedRow();
    // Without a highlighted row or an opener to answer, the button does nothing.
    if (!selected || !delegate) return;
    const auto& section = sectionsArray_.at(static_cast<std::size_t>(selected->section));
    const Institution& chosen = section.at(static_cast<std::size_t>(selected->row));
    // delegateContext goes back untouched, for the opener to tell which request this answers.
    delegate->childControllerDone(*this, false, delegateContext, chosen.name, chosen.guid);
}

void InstitutionSelectVC::searchBarTextDidChange(ui::SearchBar&, const std::string& text) {
    // An emptied search field is stored as no value, which filterItems treats like "".
    savedSearchText = text.empty() ? std::nullopt : std::optional<std::string>(text);
    filterItems();
}

// The filter already follows each change of the text, so the search button only gives up the
// keyboard focus.
void InstitutionSelectVC::searchBarSearchButtonClicked(ui::SearchBar& bar) { bar.resignFirstResponder(); }

// Zero until the first directory is in, as sectionsArray_ is filled only by configureSections.
int InstitutionSelectVC::numberOfSectionsInTableView(ui::TableView&) { return static_cast<int>(sectionsArray_.size()); }

int InstitutionSelectVC::tableViewNumberOfRowsInSection(ui::TableView&, int section) {
    return static_cast<int>(sectionsArray_.at(static_cast<std::size_t>(section)).size());
}

ui::TableViewCellPtr InstitutionSelectVC::tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) {
    auto cell = t.dequeueReusableCell(kCellId);
    if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::CellStyle::Subtitle, kCellId);
    const Institution& institution =
        sectionsArray_.at(static_cast<std::size_t>(ip.section)).at(static_cast<std::size_t>(ip.row));
    cell->textLabel()->setText(institution.name);
    cell->detailTextLabel()->setText(institution.subTitle);
    return cell;
}

std::optional<std::string> InstitutionSelectVC::tableViewTitleForHeaderInSection(ui::TableView&, int section) {
    // Sections left empty by the filter get no header, though they still exist and hold their
    // place in the numbering.
    if (!collation_ || sectionsArray_.at(static_cast<std::size_t>(section)).empty()) return std::nullopt;
    return collation_->sectionTitles().at(static_cast<std::size_t>(section));
}

std::vector<std::string> InstitutionSelectVC::sectionIndexTitlesForTableView(ui::TableView&) {
    return collation_ ? collation_->sectionIndexTitles() : std::vector<std::string>{};
}
