/*
 * Runs a table of database records in two modes, a browsing list and an editor, with the text,
 * queries and writes of a level supplied by virtual methods. The shared state is rows_: readRows
 * fills it, the table callbacks index it by row number, and edits change it together with the
 * database so that table and vector agree. While editing, the table shows one row more than rows_
 * holds, and isRecordRow tells that add row from a record. Adding and renaming push a form, whose
 * answer arrives in categoryAddViewControllerDone.
 */
#include "Classes/screens/entry/CategoryTreeList.h"

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/SyncServer.h"
#include "Classes/ledger/sync/WriteRules.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Classes/screens/look/AppPalette.h"
#include "Classes/screens/look/ImageCache.h"
#include "Classes/screens/look/ScreenLook.h"
#include "Platform/foundation/Format.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/Sql.h"
#include "Platform/foundation/SqlStatement.h"
#include "Platform/ui/AlertView.h"
#include "Platform/ui/Device.h"
#include "Platform/ui/NavigationController.h"

namespace {

// A row outside editing: the icon, the name and the budget line.
class CategoryRowCell : public ui::TableViewCell {
public:
    // The frames fit the 40-point row used outside editing: the name spans 3 to 23 and the figures
    // 22 to 36. The labels share one point, so their backgrounds are clear and neither paints over
    // the other.
    explicit CategoryRowCell(const std::string& identifier) : TableViewCell(ui::CellStyle::Default, identifier) {
        icon = std::make_shared<ui::ImageView>(ui::Rect{7, 6, 24, 24});
        name = std::make_shared<ui::Label>(ui::Rect{45, 3, 230, 20});
        figures = std::make_shared<ui::Label>(ui::Rect{45, 22, 230, 14});
        name->setBackgroundColor(ui::Color::clear());
        figures->setBackgroundColor(ui::Color::clear());
        figures->setFont(ui::Font::system(10));
        figures->setTextColor(ui::Color::gray());
        for (const auto& v : std::initializer_list<std::shared_ptr<ui::View>>{icon, name, figures})
            contentView()->addSubview(v);
        setSelectionStyle(ui::SelectionStyle::None);
    }
    std::shared_ptr<ui::ImageView> icon;
    std::shared_ptr<ui::Label> name, figures;
};

}  // namespace

void CategoryTreeList::viewDidLoad() {
    ScreenLook::tintNavigationBar(*this);
    setTitle(L(words().title));
    navigationItem().setRightBarButtonItem(editButtonItem());
    // The add row answers a tap while editing, as its insert control does.
    tableView()->setAllowsSelectionDuringEditing(true);
}

// Reading on each appearance picks up changes made on a screen pushed above this one. The reload
// has to follow setupItems, which replaces the rows that the table callbacks index.
void CategoryTreeList::viewWillAppear(bool animated) {
    TableViewController::viewWillAppear(animated);
    setupItems();
    tableView()->reloadData();
}

// The mode decides the row count, the cell class and the row height, so the whole table is
// reloaded. The base class goes first because the callbacks ask isEditing() during that reload.
void CategoryTreeList::setEditing(bool editing, bool animated) {
    TableViewController::setEditing(editing, animated);
    tableView()->reloadData();
}

bool CategoryTreeList::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    return ScreenLook::allowsOrientation(o);
}

// The list is emptied first, so a statement that fails at once leaves no rows, and one that fails
// midway leaves those read so far.
void CategoryTreeList::readRows(const std::string& query, const std::function<void(Row&)>& figures) {
    rows_.clear();
    fnd::SqlStatement statement(Utilities::theDateBase(), query);
    while (statement.step()) {
        Row row;
        row.key = statement.columnInt(0);
        row.catKey = statement.columnInt(1);
        row.name = statement.columnText(2);
        row.icon = statement.columnText(3);
        // Stored as text: "Y" or "Yes" gives true, while "N", "y" or an empty text gives false.
        row.deleteOK = statement.columnText(4).starts_with("Y");
        // The sixth column is optional; a five-column query leaves expenseType at 0.
        if (statement.columnCount() > 5) row.expenseType = statement.columnInt(5);
        // Runs after the columns are read, because the callback may look its figures up by
        // row.key.
        figures(row);
        rows_.push_back(std::move(row));
    }
    // The loop ends in the same way at the last row and on an error, so the two are told apart
    // here.
    if (statement.failed() || !statement.ok())
        fnd::logf("Error in select statement %@ [%@].\n", query, statement.errorText());
}

// Three records give 3 rows, or 4 while editing, where row 3 is the add row.
int CategoryTreeList::tableViewNumberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(rows_.size()) + (isEditing() ? 1 : 0);
}

ui::TableViewCellPtr CategoryTreeList::tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) {
    return isEditing() ? editCell(t, ip.row) : recordCell(t, ip.row);
}

ui::TableViewCellPtr CategoryTreeList::recordCell(ui::TableView& t, int index) {
    // The cast yields null both for an empty reuse queue and for a cell of another class, and a
    // new cell is made in either case.
    auto cell = std::dynamic_pointer_cast<CategoryRowCell>(t.dequeueReusableCell(words().selectCell));
    if (!cell) cell = std::make_shared<CategoryRowCell>(words().selectCell);
    if (!isRecordRow(index)) return cell;
    const Row& row = rows_[static_cast<std::size_t>(index)];
    // A reused cell still carries the icon of its former row, so a missing image has to clear it.
    if (auto image = ImageCache::getTemplateImage(row.icon))
        cell->icon->setImage(*image);
    else
        cell->icon->setImage({});
    cell->icon->setTintColor(AppPalette::iconColor());
    cell->setAccessibilityLabel(row.name);
    cell->name->setText(row.name);
    cell->name->setFont(ui::Font::system(ui::Device::kind() == ui::DeviceKind::LargePhone ? 16 : 15));
    cell->figures->setText(fnd::format(L("Budget: %@, Available: %@"),
                                       BVAppSettings::getPrintStringForAmount(row.budgetAmount),
                                       BVAppSettings::getPrintStringForAmount(row.availableAmount)));
    // The checkmark wins: a marked row shows it even where the list otherwise shows disclosure
    // arrows.
    cell->setAccessoryType(isMarked(row)       ? ui::AccessoryType::Checkmark
                           : showsDisclosure() ? ui::AccessoryType::DisclosureIndicator
                                               : ui::AccessoryType::None);
    return cell;
}

ui::TableViewCellPtr CategoryTreeList::editCell(ui::TableView& t, int index) {
    auto cell = t.dequeueReusableCell(words().editCell);
    if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::CellStyle::Default, words().editCell);
    cell->textLabel()->setFont(ui::Font::system(16));
    // Records and the add row share one reuse identifier, so both branches set the text, accessory
    // and reorder control; otherwise a cell reused for the add row could keep a record's detail
    // button.
    if (!isRecordRow(index)) {
        cell->textLabel()->setText(L(words().addRow));
        cell->setEditingAccessoryType(ui::AccessoryType::None);
        cell->setShowsReorderControl(false);
        return cell;
    }
    const Row& row = rows_[static_cast<std::size_t>(index)];
    cell->textLabel()->setText(row.name);
    cell->setShowsReorderControl(true);
    // Its detail button opens the form that renames the row.
    cell->setEditingAccessoryType(ui::AccessoryType::DetailDisclosureButton);
    return cell;
}

// While editing, a tap on a record does nothing, since renaming starts from its detail button.
void CategoryTreeList::tableViewDidSelectRow(ui::TableView&, ui::IndexPath ip) {
    if (isEditing()) {
        if (!isRecordRow(ip.row)) openForm(nullptr);
        return;
    }
    if (isRecordRow(ip.row)) rowChosen(rows_[static_cast<std::size_t>(ip.row)]);
}

ui::EditingStyle CategoryTreeList::tableViewEditingStyleForRow(ui::TableView&, ui::IndexPath ip) {
    return isRecordRow(ip.row) ? ui::EditingStyle::Delete : ui::EditingStyle::Insert;
}

// The checks run from cheapest to final: style and index, sync state, the level's refusal, then
// the write. Leaving at any of them keeps both the list and the table as they were.
void CategoryTreeList::tableViewCommitEditingStyle(ui::TableView& t, ui::EditingStyle style, ui::IndexPath ip) {
    if (style == ui::EditingStyle::Insert) {
        openForm(nullptr);
        return;
    }
    if (style != ui::EditingStyle::Delete || !isRecordRow(ip.row)) return;
    if (!SyncServer::primaryOpOkayForSync()) return;
    // A copy stays valid even if one of the virtual calls below refills rows_.
    const Row row = rows_[static_cast<std::size_t>(ip.row)];
    if (const std::string why = deleteRefusal(row); !why.empty()) {
        showAlert(L("Delete not allowed"), why);
        return;
    }
    if (!deleteRecord(row)) {
        showAlert(L("Error"), WriteRules::failureText(L("The change could not be saved.")));
        return;
    }
    // The vector shrinks before the table is told, because the table expects its next row count to
    // match the deletion. The other rows keep their seqNum; a gap such as 0, 2, 3 sorts the same.
    rows_.erase(rows_.begin() + ip.row);
    t.deleteRows({ip}, deleteAnimation());
}

ui::IndexPath CategoryTreeList::tableViewTargetIndexPathForMove(ui::TableView&, ui::IndexPath from,
                                                                ui::IndexPath proposed) {
    // A drop on the add row is turned back to the last record: with three records, proposed row 3
    // becomes row 2, so the add row stays at the end.
    if (!isRecordRow(proposed.row)) return {from.section, static_cast<int>(rows_.size()) - 1};
    return proposed;
}

void CategoryTreeList::tableViewMoveRow(ui::TableView&, ui::IndexPath from, ui::IndexPath to) {
    if (!isRecordRow(from.row) || !isRecordRow(to.row)) return;
    Row moved = rows_[static_cast<std::size_t>(from.row)];
    // The target index counts the list without the moved row. Moving A from 0 to 2 in A, B, C
    // leaves B, C after the erase, and inserting at 2 gives B, C, A.
    rows_.erase(rows_.begin() + from.row);
    rows_.insert(rows_.begin() + to.row, std::move(moved));
    renumber();
}

void CategoryTreeList::renumber() {
    // Writes one UPDATE per row, whether or not its position changed. The table name goes in as an
    // SQL fragment because it is an identifier, not a text value.
    for (std::size_t i = 0; i < rows_.size(); ++i)
        Utilities::runSql(fnd::sql("UPDATE %@ SET seqNum = %d WHERE key = %d;", fnd::SqlFragment(words().table),
                                   static_cast<int>(i), rows_[i].key),
                          words().seqNumError);
}

void CategoryTreeList::accessoryButtonTapped(int row) {
    if (isEditing() && isRecordRow(row)) openForm(&rows_[static_cast<std::size_t>(row)]);
}

// A null row means add. The pointer leads into rows_, so it must be used up before anything
// resizes that vector.
void CategoryTreeList::openForm(const Row* row) {
    auto form = ScreenCatalogue::open<CategoryAddViewController>("CategoryAddViewController");
    if (!form || !navigationController()) return;
    form->setTitle(L(row ? words().editForm : words().addForm));
    form->delegate = this;
    // The record is set before the push, so the form already has it when it comes on screen.
    if (row) editRow(*form, *row);
    if (ui::Device::isTablet()) form->setContentSizeForViewInPopover({320, 416});
    navigationController()->pushViewController(form, true);
}

// An answer without a name writes nothing and just closes the form. With a name, the order is
// duplicate check, write, then list update, so rows_ never shows a change that was refused.
void CategoryTreeList::categoryAddViewControllerDone(CategoryAddViewController&, const std::optional<std::string>& name,
                                                     const std::optional<std::string>& icon, const Category* category,
                                                     const SubCategory* subCategory) {
    if (name) {
        // Key 0 stands for a new record; a subcategory takes precedence if both pointers are set.
        const int editedKey = subCategory ? subCategory->key : category ? category->key : 0;
        // The edited key is excluded, so a record does not clash with its own name when just its
        // icon changes.
        if (nameTaken(*name, editedKey)) {
            showAlert(L(words().duplicateTitle), L(words().duplicateText));
            return;
        }
        const std::string iconText = icon.value_or("");
        if (editedKey != 0) {
            auto it = std::find_if(rows_.begin(), rows_.end(), [&](const Row& r) { return r.key == editedKey; });
            // A name and icon as they were store nothing.
            const bool unchanged = it != rows_.end() && it->name == *name && it->icon == iconText;
            // A record no longer in the list is reported like a failed write. The short-circuit
            // order also keeps the end iterator from being dereferenced.
            if (it == rows_.end() || (!unchanged && !renameRecord(*it, *name, iconText))) {
                showAlert(L("Error"), WriteRules::failureText(L("The change could not be saved.")));
                return;
            }
            it->name = *name;
            it->icon = iconText;
        } else {
            const int key = addRecord(*name, iconText);
            if (key == 0) {
                showAlert(L("Error"), WriteRules::failureText(L("The change could not be saved.")));
                return;
            }
            setupItems();  // the new row comes last, with its figures
            // Must follow the fresh read, since it numbers what rows_ holds: a fourth row read
            // last gets seqNum 3.
            renumber();
        }
        tableView()->reloadData();
    }
    if (navigationController()) navigationController()->popViewController(true);
}

void CategoryTreeList::showAlert(const std::string& title, const std::string& message) {
    ui::AlertView::make(title, message, nullptr, L("OK"), {})->show();
}
