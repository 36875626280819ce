#pragma once
// The payees, alphabetically in letter sections with an index. As a screen ("Payees") each row
// shows what has been spent with the payee in all (home-currency amounts) and opens the payments to
// it; as a picker ("Select Payee", selectOnly) it offers "Select No Payee" first and answers
// (self, YES, the context tag, the payee's key, its name), or 0 and "" for no payee. "+" opens the
// payee form. Each time the list appears it reads how many payees each letter has (one query); a
// section's payees are read when the table first asks for one of its rows. Opened by the phone's
// side menu (returnToMenu) it carries the menu's button and gestures.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/ledger/core/Payee.h"
#include "Classes/screens/entry/ChildViewControllerDelegate.h"
#include "Classes/screens/home/ReturnsToMenu.h"
#include "Classes/screens/home/UpdatableScreen.h"
#include "Platform/foundation/IndexedCollation.h"
#include "Platform/ui/TableViewController.h"

class PayeeViewController2 : public ui::TableViewController, public ReturnsToMenu, public UpdatableScreen {
public:
    PayeeViewController2() : TableViewController(ui::TableViewStyle::Plain) {}

    bool selectOnly = false;
    ChildViewControllerDelegate* delegate = nullptr;  // not retained
    fnd::Value delegateContext;
    bool disableBlankPayee = false;  // kept; the no-payee row is offered all the same
    bool returnToMenu = false;       // phones: the side menu's button and gestures instead of Back
    void setReturnToMenu(bool on) override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void updateView() override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override;
    void addPayee();

    int numberOfSectionsInTableView(ui::TableView&) override;
    int tableViewNumberOfRowsInSection(ui::TableView&, int section) override;
    ui::TableViewCellPtr tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) override;
    std::optional<std::string> tableViewTitleForHeaderInSection(ui::TableView&, int section) override;
    double tableViewHeightForHeaderInSection(ui::TableView&, int section) override;
    double tableViewHeightForRow(ui::TableView&, ui::IndexPath) override;
    std::vector<std::string> sectionIndexTitlesForTableView(ui::TableView&) override;
    int tableViewSectionForSectionIndexTitle(ui::TableView&, const std::string& title, int index) override;
    void tableViewDidSelectRow(ui::TableView&, ui::IndexPath ip) override;

private:
    void setupItems();
    // The letter section of a table section, or -1 for the no-payee section.
    int letterSection(int section) const { return section - (selectOnly ? 1 : 0); }
    // The payee shown at a row, with all its fields; nullptr past the payees read.
    const Payee* payeeAt(ui::IndexPath ip);

    // A letter's payees are read (keys and names) when one of them is first asked for, and put in
    // the locale's order only as far as rows are asked for: a letter may hold a whole ledger's payees.
    struct Section {
        std::vector<std::string> firstCharacters;  // of its names as stored; "" for names NULL or empty
        int count = 0;
        std::optional<std::vector<Payee>> payees;  // the first `ordered` in their final rows, the rest as read
        std::size_t ordered = 0;                   // and no payee after them comes before any of them
        std::vector<bool> detailsRead;             // by row; only ordered rows are read, and those stay put
    };
    std::vector<Payee>& payeesRead(Section& section);
    void orderThrough(Section& section, std::size_t row);
    bool listedBefore(const Payee& a, const Payee& b) const;

    std::unique_ptr<fnd::IndexedCollation> collation_;
    std::vector<Section> sections_;
};
