#pragma once
// "Institutions" to pick from: the institution directory, alphabetically indexed and filtered by a
// search text. The directory is kept in Documents/fiList.json for a day (Settings.future6 holds
// when it was stored) and downloaded again after that. A tap highlights a row; "Select" answers
// the opener with the highlighted institution's name and guid.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/ledger/exchange/Institution.h"
#include "Classes/screens/entry/ChildViewControllerDelegate.h"
#include "Classes/screens/exchange/FIFetch.h"
#include "Platform/foundation/IndexedCollation.h"
#include "Platform/ui/SearchBar.h"
#include "Platform/ui/TableViewController.h"

class InstitutionSelectVC : public ui::TableViewController, public ui::SearchBarDelegate, public FetchFIListDelegate {
public:
    static constexpr double kCacheSeconds = 86400;

    InstitutionSelectVC();

    ChildViewControllerDelegate* delegate = nullptr;  // not retained
    fnd::Value delegateContext;
    std::optional<std::string> savedSearchText;

    void viewDidLoad() override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override;

    void populateFIList();
    void filterItems();
    void SelectButtonPressed();
    const std::vector<Institution>& items() const { return items_; }

    void fiListFetchComplete(const std::optional<std::string>& text, bool success) override;
    void searchBarTextDidChange(ui::SearchBar&, const std::string& text) override;
    void searchBarSearchButtonClicked(ui::SearchBar&) override;

    int numberOfSectionsInTableView(ui::TableView&) override;
    int tableViewNumberOfRowsInSection(ui::TableView&, int section) override;
    ui::TableViewCellPtr tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) override;
    std::optional<std::string> tableViewTitleForHeaderInSection(ui::TableView&, int section) override;
    std::vector<std::string> sectionIndexTitlesForTableView(ui::TableView&) override;

private:
    void setAllItems(const std::string& json);
    void configureSections();
    bool cacheIsFresh() const;

    std::vector<Institution> allItems_, items_;
    std::vector<std::vector<Institution>> sectionsArray_;
    std::unique_ptr<fnd::IndexedCollation> collation_;
    std::shared_ptr<ui::SearchBar> searchBar_;
};
