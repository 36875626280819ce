#pragma once
// A table of rows in sections (plain or grouped), with header titles or views, selection,
// swipe-to-delete, editing and moving of rows. The data source answers counts and cells; the
// delegate answers heights and hears selection. Only the rows in view, and a margin of half the
// table's height above and below, have cells: rows that scroll away hand their cells back for
// dequeueReusableCell, so a table of any length holds a screenful of cells.
#include <map>
#include <optional>
#include <vector>

#include "Platform/ui/ScrollView.h"
#include "Platform/ui/TableViewCell.h"

namespace ui {

class TableView;

struct IndexPath {
    int section = 0;
    int row = 0;
    auto operator<=>(const IndexPath&) const = default;
};

enum class TableViewStyle { Plain, Grouped };
enum class RowAnimation { None, Fade, Right, Left, Top, Bottom, Middle, Automatic };
enum class ScrollPosition { None, Top, Middle, Bottom };
enum class SeparatorStyle { None, SingleLine };

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSectionsInTableView(TableView&) { return 1; }
    virtual int tableViewNumberOfRowsInSection(TableView&, int section) = 0;
    virtual TableViewCellPtr tableViewCellForRow(TableView&, IndexPath) = 0;
    virtual std::optional<std::string> tableViewTitleForHeaderInSection(TableView&, int) { return std::nullopt; }
    virtual std::optional<std::string> tableViewTitleForFooterInSection(TableView&, int) { return std::nullopt; }
    virtual bool tableViewCanEditRow(TableView&, IndexPath) { return true; }
    // Swipe-to-delete and the editing controls are offered only when this answers true.
    virtual bool tableViewSupportsEditing(TableView&) { return false; }
    virtual void tableViewCommitEditingStyle(TableView&, EditingStyle, IndexPath) {}
    // The index down the right edge; a touch on a title scrolls to the section it names.
    virtual std::vector<std::string> sectionIndexTitlesForTableView(TableView&) { return {}; }
    virtual int tableViewSectionForSectionIndexTitle(TableView&, const std::string& /*title*/, int index) {
        return index;
    }
    virtual bool tableViewCanMoveRow(TableView&, IndexPath) { return false; }
    virtual void tableViewMoveRow(TableView&, IndexPath /*from*/, IndexPath /*to*/) {}
};

class TableViewDelegate {
public:
    virtual ~TableViewDelegate() = default;
    // A negative height uses the table's rowHeight / section header height.
    virtual double tableViewHeightForRow(TableView&, IndexPath) { return -1; }
    virtual double tableViewHeightForHeaderInSection(TableView&, int) { return -1; }
    virtual double tableViewHeightForFooterInSection(TableView&, int) { return -1; }
    virtual std::shared_ptr<View> tableViewViewForHeaderInSection(TableView&, int) { return nullptr; }
    virtual std::shared_ptr<View> tableViewViewForFooterInSection(TableView&, int) { return nullptr; }
    virtual std::optional<IndexPath> tableViewWillSelectRow(TableView&, IndexPath ip) { return ip; }
    virtual void tableViewDidSelectRow(TableView&, IndexPath) {}
    virtual void tableViewDidDeselectRow(TableView&, IndexPath) {}
    virtual void tableViewAccessoryButtonTapped(TableView&, IndexPath) {}
    virtual EditingStyle tableViewEditingStyleForRow(TableView&, IndexPath) { return EditingStyle::Delete; }
    virtual std::string tableViewTitleForDeleteConfirmation(TableView&, IndexPath);
    virtual void tableViewWillDisplayCell(TableView&, TableViewCell&, IndexPath) {}
    virtual IndexPath tableViewTargetIndexPathForMove(TableView&, IndexPath /*from*/, IndexPath proposed) {
        return proposed;
    }
};

class TableView : public ScrollView {
public:
    explicit TableView(Rect frame = {}, TableViewStyle style = TableViewStyle::Plain);
    ViewKind kind() const override { return ViewKind::Table; }

    TableViewStyle style() const { return style_; }
    TableViewDataSource* dataSource() const { return dataSource_; }
    void setDataSource(TableViewDataSource* d);
    TableViewDelegate* delegate() const { return delegate_; }
    void setDelegate(TableViewDelegate* d);

    double rowHeight() const { return rowHeight_; }
    void setRowHeight(double h);
    double sectionHeaderHeight() const { return headerHeight_; }
    void setSectionHeaderHeight(double h);
    // Space above each section header (none unless set here or by Appearance).
    double sectionHeaderTopPadding() const { return headerTopPadding_; }
    void setSectionHeaderTopPadding(double padding);
    double sectionFooterHeight() const { return footerHeight_; }
    void setSectionFooterHeight(double h) { footerHeight_ = h; }
    Color separatorColor() const { return separatorColor_; }
    void setSeparatorColor(Color c);
    SeparatorStyle separatorStyle() const { return separatorStyle_; }
    void setSeparatorStyle(SeparatorStyle s);
    std::shared_ptr<View> tableHeaderView() const { return tableHeader_; }
    void setTableHeaderView(std::shared_ptr<View> v);
    std::shared_ptr<View> tableFooterView() const { return tableFooter_; }
    void setTableFooterView(std::shared_ptr<View> v);
    std::shared_ptr<View> backgroundView() const { return background_; }
    void setBackgroundView(std::shared_ptr<View> v);
    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool on) { allowsSelection_ = on; }
    bool allowsSelectionDuringEditing() const { return allowsSelectionDuringEditing_; }
    void setAllowsSelectionDuringEditing(bool on) { allowsSelectionDuringEditing_ = on; }

    // Asks the data source again for everything (at the next layout).
    void reloadData();
    // Asks again for these rows only (their heights, and the cells of those in view).
    void reloadRows(const std::vector<IndexPath>& rows, RowAnimation animation = RowAnimation::None);
    void reloadSections(const std::vector<int>& sections, RowAnimation animation = RowAnimation::None);
    void insertRows(const std::vector<IndexPath>& rows, RowAnimation animation = RowAnimation::None);
    void deleteRows(const std::vector<IndexPath>& rows, RowAnimation animation = RowAnimation::None);
    void insertSections(const std::vector<int>& sections, RowAnimation animation = RowAnimation::None);
    void deleteSections(const std::vector<int>& sections, RowAnimation animation = RowAnimation::None);
    void beginUpdates() {}
    void endUpdates() { reloadData(); }

    int numberOfSections();
    int numberOfRowsInSection(int section);
    // The cell of the row while the row is in view (or in the margin); nullptr otherwise.
    TableViewCellPtr cellForRow(IndexPath ip);
    std::optional<IndexPath> indexPathForCell(const TableViewCell& cell);
    // The rows that have cells (in view or in the margin), in order, and their cells.
    std::vector<TableViewCellPtr> visibleCells();
    std::vector<IndexPath> indexPathsForVisibleRows();
    Rect rectForRow(IndexPath ip);
    // A cell to reuse from rows that went away, or nullptr: the data source then makes a new one.
    TableViewCellPtr dequeueReusableCell(const std::string& identifier);

    std::optional<IndexPath> indexPathForSelectedRow() const { return selected_; }
    void selectRow(std::optional<IndexPath> ip, bool animated = false, ScrollPosition scroll = ScrollPosition::None);
    void deselectRow(IndexPath ip, bool animated = false);
    void scrollToRow(IndexPath ip, ScrollPosition position, bool animated = false);

    bool isEditing() const { return editing_; }
    void setEditing(bool editing, bool animated = false);

    // Input from the user (driver or browser).
    bool tapRow(IndexPath ip);
    bool tapAccessory(IndexPath ip);
    // A touch on the section index title at `index`.
    bool tapSectionIndex(int index);
    // A swipe across the row: shows its delete button, when the row can be deleted.
    bool swipeRow(IndexPath ip);
    std::optional<IndexPath> rowConfirmingDelete() const { return confirmingDelete_; }
    // The delete button (after a swipe, or the red control in editing mode).
    bool commitDelete(IndexPath ip);
    bool moveRow(IndexPath from, IndexPath to);
    void cancelDeleteConfirmation();

    void layoutSubviews() override;
    void describe(fnd::Value& node) const override;

protected:
    void didScroll() override;

private:
    struct Section {
        int rows = 0;
        // Made at each reload; subviews only while in view.
        std::shared_ptr<View> header, footer;
        double headerY = 0, headerHeight = 0, footerY = 0, footerHeight = 0;
        // The top of each row, then the end of the last.
        std::vector<double> rowY;
    };
    void ensureLoaded();
    // Counts, heights, headers and footers from the data source and the delegate.
    void reloadGeometry();
    // Cells for the rows in view and the margin; the others go back to the reuse pool.
    void layoutRows();
    void showRow(IndexPath ip);
    void recycle(const TableViewCellPtr& cell);
    void placeSectionView(const std::shared_ptr<View>& view, double y, double height, double top, double bottom);
    double heightForRow(IndexPath ip);
    void invalidateRows();
    void configureRow(IndexPath ip, TableViewCell& cell);
    std::shared_ptr<View> headerViewFor(int section, bool footer);
    bool validRow(IndexPath ip) const;
    bool canDelete(IndexPath ip);
    // A header, footer or cell about to be built again: what the page was shown there. With
    // `untilReused` (the whole table built again at once), a reusable cell that its time in the pool
    // leaves as it is is described only if it is still unused when the table is built: a cell taken
    // again, as most are, costs nothing.
    void rememberDrawn(IndexPath place, const std::shared_ptr<View>& view, bool untilReused = false);
    // The header, footer or cell now shown at `place`, if any.
    std::shared_ptr<View> shownAt(IndexPath place) const;
    // Each view built again that draws as the one before it in its place takes over its ids, so
    // the page's input aimed at what it still shows reaches the new view.
    void keepDrawnIds();

    TableViewStyle style_;
    TableViewDataSource* dataSource_ = nullptr;
    TableViewDelegate* delegate_ = nullptr;
    double rowHeight_ = 44;
    double headerHeight_;
    double footerHeight_;
    double headerTopPadding_ = 0;
    Color separatorColor_ = Color::rgb(200, 199, 204);
    SeparatorStyle separatorStyle_ = SeparatorStyle::SingleLine;
    std::shared_ptr<View> tableHeader_, tableFooter_, background_;
    bool allowsSelection_ = true;
    bool allowsSelectionDuringEditing_ = false;
    bool loaded_ = false;
    bool building_ = false;
    bool rowsDirty_ = true;
    double laidOutWidth_ = -1;
    Rect laidOutRange_;
    std::vector<Section> sections_;
    std::map<IndexPath, TableViewCellPtr> cells_;
    std::map<std::string, std::vector<TableViewCellPtr>> reusePool_;
    // What the page was shown at each place being built again (headers at row -1, footers at row
    // -2): the drawing and the views behind it.
    struct Drawn {
        fnd::Value drawing;
        std::vector<std::shared_ptr<View>> views;
        bool inPool = false;  // not described yet: the cell alone, waiting in the pool as it was drawn
    };
    std::map<IndexPath, Drawn> drawnBefore_;
    // Whether recycling leaves what `cell` draws as it is: it is neither selected nor highlighted,
    // holds no field being edited and takes no tint from this table.
    bool drawsTheSameInThePool(const TableViewCell& cell) const;
    // Describes a cell remembered in the pool, unless it was taken from the pool since; false
    // when nothing it drew remains to compare with.
    bool describeFromThePool(Drawn& drawn) const;
    std::optional<IndexPath> selected_;
    std::optional<IndexPath> confirmingDelete_;
    bool editing_ = false;
    // The rows deleted last with an animation: where they stood (top, height) and how they go. The
    // page draws them leaving once per number.
    struct Leaving {
        int number = 0;
        RowAnimation animation = RowAnimation::None;
        std::vector<std::pair<double, double>> rows;
    } leaving_;
};

using TableViewPtr = std::shared_ptr<TableView>;

// The row a view is drawn in: the nearest cell above it and the table showing that cell.
struct TableRow {
    TableView* table = nullptr;
    IndexPath indexPath;
};
std::optional<TableRow> rowOf(View& view);

}  // namespace ui
