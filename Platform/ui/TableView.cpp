/*
 * Lays out sections of rows in a scrolling view and keeps cells only for rows in or near the
 * visible part. Most changes just mark the table as not loaded; the next layout or query runs
 * `reloadGeometry`, which asks for counts, heights and headers, and then `layoutRows`, which asks
 * for cells. Both work on `sections_` (positions), `cells_` (rows present) and `reusePool_` (cells
 * between two uses). Old drawings are compared with new ones so that a view drawn the same keeps
 * its id. User input is checked against the current rows, and changes to the data are left to the
 * data source.
 */
#include "Platform/ui/TableView.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "Platform/foundation/Localize.h"
#include "Platform/ui/Appearance.h"
#include "Platform/ui/Application.h"

namespace ui {

namespace {

// The header or footer drawn for a section title.
class SectionTitleView : public View {
public:
    SectionTitleView(std::string title, bool grouped, bool footer)
        : label_(std::make_shared<Label>(Rect{}, grouped && !footer ? upper(title) : title)),
          grouped_(grouped),
          footer_(footer) {
        label_->setFont(grouped ? Font::system(footer ? 13 : 14) : Font::boldSystem(15));
        label_->setTextColor(grouped ? Color::rgb(109, 109, 114) : Color::rgb(51, 51, 51));
        label_->setNumberOfLines(0);
        if (!grouped) setBackgroundColor(Color::rgb(247, 247, 247));
        addSubview(label_);
    }
    ViewKind kind() const override { return ViewKind::SectionHeader; }
    std::string displayedText() const override { return label_->text(); }
    // A grouped header 55 high puts its label at 25 with 6 points left below; a grouped footer 30
    // high puts it at 6 with a height of 24.
    void layoutSubviews() override {
        const Rect b = bounds();
        if (grouped_ && !footer_)
            label_->setFrame({15, std::max(0.0, b.height - 30), b.width - 30, 24});
        else if (grouped_)
            label_->setFrame({15, 6, b.width - 30, std::max(0.0, b.height - 6)});
        else
            label_->setFrame({15, 0, b.width - 30, b.height});
    }

private:
    // Changes only the ASCII letters a to z; other bytes, such as those of multi-byte UTF-8
    // characters, pass through untouched.
    static std::string upper(std::string s) {
        for (auto& c : s)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return s;
    }
    std::shared_ptr<Label> label_;
    bool grouped_, footer_;
};

// The places of a section's header and footer among the table's places (rows count from 0).
constexpr int kHeaderPlace = -1;
// Negative, so that headers and footers can share a map with rows without meeting a real row
// number.
constexpr int kFooterPlace = -2;

// Whether `view`, laid out, draws as what was drawn before in its place; a view that fails to
// describe itself is taken for a new one.
bool drawsAsBefore(View& view, const fnd::Value& before) {
    try {
        view.layoutIfNeeded();
        return view.drawing() == before;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

// Climbs to the nearest enclosing cell and from there to the nearest table, so any view inside a
// cell leads to its row. The answer is empty if the table no longer counts that cell among its
// rows; the lookup may first carry out a pending reload.
std::optional<TableRow> rowOf(View& view) {
    for (View* p = &view; p; p = p->superview()) {
        auto* cell = dynamic_cast<TableViewCell*>(p);
        if (!cell) continue;
        for (View* t = cell->superview(); t; t = t->superview())
            if (auto* table = dynamic_cast<TableView*>(t)) {
                if (auto ip = table->indexPathForCell(*cell)) return TableRow{table, *ip};
                return std::nullopt;
            }
        return std::nullopt;
    }
    return std::nullopt;
}

std::string TableViewDelegate::tableViewTitleForDeleteConfirmation(TableView&, IndexPath) { return L("Delete"); }

TableView::TableView(Rect frame, TableViewStyle style)
    : ScrollView(frame),
      style_(style),
      headerHeight_(style == TableViewStyle::Grouped ? 55 : 22),
      footerHeight_(style == TableViewStyle::Grouped ? 10 : 0) {
    setBackgroundColor(style == TableViewStyle::Grouped ? Color::rgb(239, 239, 244) : Color::whiteColor());
    setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    headerTopPadding_ = Appearance::shared().tableSectionHeaderTopPadding.value_or(0);
}

void TableView::setSectionHeaderTopPadding(double padding) {
    headerTopPadding_ = padding;
    reloadData();
}

void TableView::setDataSource(TableViewDataSource* d) {
    dataSource_ = d;
    reloadData();
}
void TableView::setDelegate(TableViewDelegate* d) {
    delegate_ = d;
    reloadData();
}
void TableView::setRowHeight(double h) {
    rowHeight_ = h;
    reloadData();
}
void TableView::setSectionHeaderHeight(double h) {
    headerHeight_ = h;
    reloadData();
}
void TableView::setSeparatorColor(Color c) {
    separatorColor_ = c;
    invalidateRows();
}
void TableView::setSeparatorStyle(SeparatorStyle s) {
    separatorStyle_ = s;
    invalidateRows();
}

void TableView::setTableHeaderView(std::shared_ptr<View> v) {
    if (tableHeader_) tableHeader_->removeFromSuperview();
    tableHeader_ = std::move(v);
    if (tableHeader_) addSubview(tableHeader_);
    reloadData();
}
void TableView::setTableFooterView(std::shared_ptr<View> v) {
    if (tableFooter_) tableFooter_->removeFromSuperview();
    tableFooter_ = std::move(v);
    if (tableFooter_) addSubview(tableFooter_);
    reloadData();
}
void TableView::setBackgroundView(std::shared_ptr<View> v) {
    if (background_) background_->removeFromSuperview();
    background_ = std::move(v);
    if (background_) insertSubview(background_, 0);
    reloadData();
}

// Only marks the geometry as stale. Several calls in a row therefore cost one rebuild, done at the
// next layout or query; until then `sections_` and `cells_` keep describing the old rows.
void TableView::reloadData() {
    loaded_ = false;
    changed();
}

void TableView::reloadRows(const std::vector<IndexPath>& rows, RowAnimation) {
    if (!loaded_) return;  // everything is asked again anyway
    // A changed height moves everything below it: a row going from 44 to 60 shifts the rest by 16.
    // Then the whole table is reloaded; otherwise only the named cells are replaced.
    for (const IndexPath& ip : rows)
        if (validRow(ip) && heightForRow(ip) != rectForRow(ip).height) return reloadData();
    for (const IndexPath& ip : rows)
        if (auto it = cells_.find(ip); it != cells_.end()) {
            // Has to come before `recycle`, because a view that has left the table is not
            // remembered.
            rememberDrawn(ip, it->second);
            recycle(it->second);
            cells_.erase(it);
        }
    rowsDirty_ = true;
    changed();
}

void TableView::reloadSections(const std::vector<int>&, RowAnimation) { reloadData(); }
void TableView::insertRows(const std::vector<IndexPath>&, RowAnimation) { reloadData(); }
void TableView::deleteRows(const std::vector<IndexPath>& rows, RowAnimation animation) {
    if (selected_ && std::find(rows.begin(), rows.end(), *selected_) != rows.end()) selected_.reset();
    // `sections_` still holds the positions from before the delete, but only while loaded. With
    // row edges at 22, 66 and 110, deleting row 1 records top 66 and height 44. The number goes up
    // with each recorded delete, which tells a new one from the last.
    if (loaded_ && animation != RowAnimation::None) {
        leaving_ = {leaving_.number + 1, animation, {}};
        for (const IndexPath& ip : rows)
            if (validRow(ip)) {
                const Section& sec = sections_[ip.section];
                leaving_.rows.emplace_back(sec.rowY[ip.row], sec.rowY[ip.row + 1] - sec.rowY[ip.row]);
            }
    }
    reloadData();
}
void TableView::insertSections(const std::vector<int>&, RowAnimation) { reloadData(); }
void TableView::deleteSections(const std::vector<int>&, RowAnimation) { reloadData(); }

void TableView::ensureLoaded() {
    // The data source and delegate may query the table while it is being built; without this check
    // such a query would start the build again from inside.
    if (building_) return;
    // Row frames take the table's width and the delegate may base heights on it, so a new width
    // means measuring again.
    if (!loaded_ || laidOutWidth_ != bounds().width) reloadGeometry();
    if (rowsDirty_) layoutRows();
}

// A view from the delegate wins over a title from the data source. A missing or empty title gives
// null, and the section then gets the default height for having no header or footer.
std::shared_ptr<View> TableView::headerViewFor(int section, bool footer) {
    if (delegate_) {
        auto v = footer ? delegate_->tableViewViewForFooterInSection(*this, section)
                        : delegate_->tableViewViewForHeaderInSection(*this, section);
        if (v) return v;
    }
    if (!dataSource_) return nullptr;
    auto title = footer ? dataSource_->tableViewTitleForFooterInSection(*this, section)
                        : dataSource_->tableViewTitleForHeaderInSection(*this, section);
    if (!title || title->empty()) return nullptr;
    return std::make_shared<SectionTitleView>(*title, style_ == TableViewStyle::Grouped, footer);
}

double TableView::heightForRow(IndexPath ip) {
    const double h = delegate_ ? delegate_->tableViewHeightForRow(*this, ip) : -1;
    // A negative height means the table's own row height; zero is taken as a real height.
    return h < 0 ? rowHeight_ : h;
}

void TableView::recycle(const TableViewCellPtr& cell) {
    cell->removeFromSuperview();
    cell->setSelected(false);
    // A cell without an identifier could not be asked for again, so it is not pooled.
    if (!cell->reuseIdentifier().empty()) reusePool_[cell->reuseIdentifier()].push_back(cell);
}

// Tells whether drawing the cell can wait until it lies in the pool. Recycling deselects it and
// takes it out of the table, so a cell that is selected, highlighted, holds the first responder or
// sits in a table with its own tint has to be drawn beforehand. One without an identifier would
// not be found in the pool at all.
bool TableView::drawsTheSameInThePool(const TableViewCell& cell) const {
    if (cell.reuseIdentifier().empty() || cell.isSelected() || cell.isHighlighted()) return false;
    const View* responder = Application::shared().firstResponder();
    return (!responder || !responder->isDescendantOf(cell)) && tintColor() == defaultTintColor();
}

// Records what a place showed before its view goes away. The first record for a place stays until
// `keepDrawnIds` takes it, so two reloads before one layout still compare with the earlier
// drawing. With `untilReused`, a cell that draws the same in the pool is only noted, and its
// drawing is made later if needed.
void TableView::rememberDrawn(IndexPath place, const std::shared_ptr<View>& view, bool untilReused) {
    if (!view || view->superview() != this || view->isHidden() || drawnBefore_.count(place)) return;
    const auto* cell = dynamic_cast<const TableViewCell*>(view.get());
    if (untilReused && cell && drawsTheSameInThePool(*cell)) {
        drawnBefore_.emplace(place, Drawn{{}, {view}, true});
        return;
    }
    try {
        drawnBefore_.emplace(place, Drawn{view->drawing(), view->drawnViews(), false});
    } catch (const std::exception&) {
        // A view that fails to describe itself leaves no drawing to compare with: its place
        // starts afresh.
    }
}

// Makes the drawing that `rememberDrawn` put off. It works only while that very cell is still
// pooled, hence the search by pointer, and false means there is nothing left to compare with.
bool TableView::describeFromThePool(Drawn& drawn) const {
    if (!drawn.inPool) return true;
    const auto* cell = static_cast<const TableViewCell*>(drawn.views.front().get());
    const auto pool = reusePool_.find(cell->reuseIdentifier());
    if (pool == reusePool_.end() ||
        std::none_of(pool->second.begin(), pool->second.end(), [&](const auto& c) { return c.get() == cell; }))
        return false;  // taken for another row and set up again: what it drew is gone
    try {
        drawn.drawing = cell->drawing();
        drawn.views = drawn.views.front()->drawnViews();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::shared_ptr<View> TableView::shownAt(IndexPath place) const {
    std::shared_ptr<View> view;
    if (place.row >= 0) {
        if (auto it = cells_.find(place); it != cells_.end()) view = it->second;
    } else if (place.section < static_cast<int>(sections_.size())) {
        const Section& sec = sections_[place.section];
        view = place.row == kHeaderPlace ? sec.header : sec.footer;
    }
    return view && view->superview() == this && !view->isHidden() ? view : nullptr;
}

// Gives new views the ids of the old views in the same place when both draw the same. It needs the
// new rows in place and the pool still filled.
void TableView::keepDrawnIds() {
    // Taking the whole map leaves it empty for the next reload, whether or not a place finds a
    // match.
    auto before = std::exchange(drawnBefore_, {});
    for (auto& [place, drawn] : before) {
        const auto now = shownAt(place);
        // A copy of the pointer, since `describeFromThePool` may replace `drawn.views`.
        const auto old = drawn.views.front();
        // A view shown again itself, or serving elsewhere now, keeps its own ids.
        if (!now || old->superview() || !describeFromThePool(drawn) || !drawsAsBefore(*now, drawn.drawing)) continue;
        const auto views = now->drawnViews();
        if (views.size() != drawn.views.size()) continue;
        // Swapping instead of copying means that no two views end up with the same id.
        for (std::size_t i = 0; i < views.size(); ++i) views[i]->swapIdWith(*drawn.views[i]);
    }
}

// Rebuilds all positions from the data source and delegate without asking for any cell. Old views
// are remembered, then recycled or removed, and only then is `sections_` refilled, adding up `y`
// from top to bottom. `layoutRows` has to follow to show the rows.
void TableView::reloadGeometry() {
    building_ = true;
    for (const auto& [ip, cell] : cells_) rememberDrawn(ip, cell, true);
    for (int s = 0; s < static_cast<int>(sections_.size()); ++s) {
        rememberDrawn({s, kHeaderPlace}, sections_[s].header);
        rememberDrawn({s, kFooterPlace}, sections_[s].footer);
    }
    // Last row first into the pool, so that the data source, asking from the top, gets each row's
    // own cell back and an unchanged row is drawn as it was.
    for (auto it = cells_.rbegin(); it != cells_.rend(); ++it) recycle(it->second);
    cells_.clear();
    for (auto& s : sections_) {
        if (s.header) s.header->removeFromSuperview();
        if (s.footer) s.footer->removeFromSuperview();
    }
    sections_.clear();
    loaded_ = true;
    rowsDirty_ = true;
    laidOutWidth_ = bounds().width;
    const double w = laidOutWidth_;
    const bool grouped = style_ == TableViewStyle::Grouped;
    double y = 0;
    if (background_) background_->setFrame(bounds());
    if (tableHeader_) {
        tableHeader_->setFrame({0, 0, w, tableHeader_->frame().height});
        y = tableHeader_->frame().height;
    }
    const int n = dataSource_ ? std::max(0, dataSource_->numberOfSectionsInTableView(*this)) : 0;
    sections_.resize(n);
    for (int s = 0; s < n; ++s) {
        Section& sec = sections_[s];
        sec.rows = std::max(0, dataSource_->tableViewNumberOfRowsInSection(*this, s));
        sec.header = headerViewFor(s, false);
        double hh = delegate_ ? delegate_->tableViewHeightForHeaderInSection(*this, s) : -1;
        // With no height from the delegate, a section without a header still gets a gap when
        // grouped: 35 before the first section, 18 before the others.
        if (hh < 0) hh = sec.header ? headerHeight_ : (grouped ? (s == 0 ? 35 : 18) : 0);
        // The padding lies above the header and is not part of its height.
        if (sec.header) y += headerTopPadding_;
        sec.headerY = y;
        sec.headerHeight = hh;
        y += hh;
        // One edge more than there are rows, so row r spans `rowY[r]` to `rowY[r + 1]`, the last
        // one included. A header of 22 at the top and three rows of 44 give 22, 66, 110, 154.
        sec.rowY.resize(static_cast<std::size_t>(sec.rows) + 1);
        for (int r = 0; r < sec.rows; ++r) {
            sec.rowY[r] = y;
            y += heightForRow({s, r});
        }
        sec.rowY[sec.rows] = y;
        sec.footer = headerViewFor(s, true);
        double fh = delegate_ ? delegate_->tableViewHeightForFooterInSection(*this, s) : -1;
        if (fh < 0) fh = sec.footer ? std::max(footerHeight_, 30.0) : (grouped ? 18 : 0);
        sec.footerY = y;
        sec.footerHeight = fh;
        y += fh;
    }
    if (tableFooter_) {
        tableFooter_->setFrame({0, y, w, tableFooter_->frame().height});
        y += tableFooter_->frame().height;
    }
    // Selection and delete confirmation are kept by position, and dropped only when that position
    // no longer exists.
    if (selected_ && !validRow(*selected_)) selected_.reset();
    if (confirmingDelete_ && !validRow(*confirmingDelete_)) confirmingDelete_.reset();
    setContentSize({w, y});
    building_ = false;
}

void TableView::placeSectionView(const std::shared_ptr<View>& view, double y, double height, double top,
                                 double bottom) {
    if (!view) return;
    // Views that merely touch the edge of the range, or have no height, count as out of view.
    const bool inView = height > 0 && y + height > top && y < bottom;
    if (!inView) {
        if (view->superview() == this) view->removeFromSuperview();
        return;
    }
    view->setFrame({0, y, laidOutWidth_, height});
    if (view->superview() != this) addSubview(view);
}

// Gets one cell and puts it into the table. It is entered in `cells_` before the delegate hears of
// it, so a lookup of this row from `tableViewWillDisplayCell` finds it; the frame is set before
// `configureRow`, which lays the cell out.
void TableView::showRow(IndexPath ip) {
    TableViewCellPtr cell = dataSource_->tableViewCellForRow(*this, ip);
    // A data source that returns no cell gets a blank one, so the row still has a view.
    if (!cell) cell = std::make_shared<TableViewCell>();
    const Section& sec = sections_[ip.section];
    cell->setFrame({0, sec.rowY[ip.row], laidOutWidth_, sec.rowY[ip.row + 1] - sec.rowY[ip.row]});
    cells_[ip] = cell;
    addSubview(cell);
    configureRow(ip, *cell);
    if (delegate_) delegate_->tableViewWillDisplayCell(*this, *cell, ip);
}

void TableView::layoutRows() {
    building_ = true;
    rowsDirty_ = false;
    // Rows are kept for half a height beyond each edge. At offset 1000 with a height of 600, the
    // range runs from 700 to 1900.
    const double margin = bounds().height / 2;
    const double top = contentOffset().y - margin, bottom = contentOffset().y + bounds().height + margin;
    laidOutRange_ = {0, top, laidOutWidth_, bottom - top};
    // Cells leaving the range go to the pool first, so that the rows entering it below can use
    // them again.
    for (auto it = cells_.begin(); it != cells_.end();) {
        const Section& sec = sections_[it->first.section];
        const bool inView = sec.rowY[it->first.row + 1] > top && sec.rowY[it->first.row] < bottom;
        if (inView) {
            ++it;
            continue;
        }
        recycle(it->second);
        it = cells_.erase(it);
    }
    for (int s = 0; s < static_cast<int>(sections_.size()); ++s) {
        const Section& sec = sections_[s];
        placeSectionView(sec.header, sec.headerY, sec.headerHeight, top, bottom);
        placeSectionView(sec.footer, sec.footerY, sec.footerHeight, top, bottom);
        // With edges 22, 66, 110, 154 and a top of 70, the search below finds 110, the end of row
        // 1, and starts there. A section without rows has a single edge, and the loop then does
        // not run.
        if (sec.rowY.back() <= top || sec.rowY.front() >= bottom) continue;
        // The first row ending below the top, then on while rows start above the bottom.
        int r = static_cast<int>(std::upper_bound(sec.rowY.begin() + 1, sec.rowY.end(), top) - sec.rowY.begin()) - 1;
        for (; r < sec.rows && sec.rowY[r] < bottom; ++r)
            if (!cells_.count({s, r})) showRow({s, r});
    }
    keepDrawnIds();
    // Cells nobody took are let go here, after `keepDrawnIds`, which may still need to draw them.
    reusePool_.clear();
    building_ = false;
    changed();
}

// Brings a cell's look in line with the table's state: place in the section, editing,
// confirmation, separator and selection. It reads `sections_`, so `ip` must be a row of the
// current geometry.
void TableView::configureRow(IndexPath ip, TableViewCell& cell) {
    TableViewCell::RowState st;
    st.firstInSection = ip.row == 0;
    st.lastInSection = ip.row + 1 == sections_[ip.section].rows;
    st.grouped = style_ == TableViewStyle::Grouped;
    st.canDelete = canDelete(ip);
    st.canMove = editing_ && dataSource_ && dataSource_->tableViewCanMoveRow(*this, ip);
    st.confirmingDelete = confirmingDelete_ == ip;
    // The title is asked for only when a delete button can appear.
    if (st.confirmingDelete || (editing_ && st.canDelete))
        st.deleteTitle = delegate_ ? delegate_->tableViewTitleForDeleteConfirmation(*this, ip) : L("Delete");
    st.separatorColor = separatorStyle_ == SeparatorStyle::None ? Color::clear() : separatorColor_;
    cell.setRowState(st);
    if (cell.isEditing() != editing_) cell.setEditing(editing_);
    cell.setSelected(selected_ == ip);
    cell.layoutSubviews();
}

// Updates the cells already present and asks the data source for no new ones, which suits changes
// that leave heights and row counts alone.
void TableView::invalidateRows() {
    for (auto& [ip, cell] : cells_) configureRow(ip, *cell);
    changed();
}

void TableView::didScroll() {
    rowsDirty_ = true;
    changed();
}

void TableView::layoutSubviews() {
    if (!loaded_ || laidOutWidth_ != bounds().width) reloadGeometry();
    const double margin = bounds().height / 2;
    const Rect range{0, contentOffset().y - margin, laidOutWidth_, bounds().height + 2 * margin};
    // Scrolling or a new height changes the range, which is enough to choose the rows again
    // without measuring them.
    if (rowsDirty_ || !(range == laidOutRange_)) layoutRows();
}

int TableView::numberOfSections() {
    ensureLoaded();
    return static_cast<int>(sections_.size());
}

int TableView::numberOfRowsInSection(int section) {
    ensureLoaded();
    return section >= 0 && section < static_cast<int>(sections_.size()) ? sections_[section].rows : 0;
}

bool TableView::validRow(IndexPath ip) const {
    return ip.section >= 0 && ip.section < static_cast<int>(sections_.size()) && ip.row >= 0 &&
           ip.row < sections_[ip.section].rows;
}

// Null also for an existing row that lies too far outside the visible part to have a cell.
TableViewCellPtr TableView::cellForRow(IndexPath ip) {
    ensureLoaded();
    auto it = cells_.find(ip);
    return it == cells_.end() ? nullptr : it->second;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) {
    ensureLoaded();
    for (const auto& [ip, c] : cells_)
        if (c.get() == &cell) return ip;
    return std::nullopt;
}

// Includes cells in the margin above and below the bounds, not just those on screen.
std::vector<TableViewCellPtr> TableView::visibleCells() {
    ensureLoaded();
    std::vector<TableViewCellPtr> out;
    for (const auto& [ip, cell] : cells_) out.push_back(cell);
    return out;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() {
    ensureLoaded();
    std::vector<IndexPath> out;
    for (const auto& [ip, cell] : cells_) out.push_back(ip);
    return out;
}

Rect TableView::rectForRow(IndexPath ip) {
    ensureLoaded();
    if (!validRow(ip)) return {};
    const Section& sec = sections_[ip.section];
    return {0, sec.rowY[ip.row], bounds().width, sec.rowY[ip.row + 1] - sec.rowY[ip.row]};
}

// Takes the cell pooled last, which is why `reloadGeometry` recycles from the bottom up. Null
// means the caller has to make a new cell.
TableViewCellPtr TableView::dequeueReusableCell(const std::string& identifier) {
    auto it = reusePool_.find(identifier);
    if (it == reusePool_.end() || it->second.empty()) return nullptr;
    auto cell = it->second.back();
    it->second.pop_back();
    cell->prepareForReuse();
    return cell;
}

// An empty or invalid path clears the selection. The delegate's select and deselect calls are not
// made here; `tapRow` makes them.
void TableView::selectRow(std::optional<IndexPath> ip, bool, ScrollPosition scroll) {
    ensureLoaded();
    if (selected_) {
        if (auto c = cellForRow(*selected_)) c->setSelected(false);
    }
    selected_ = ip && validRow(*ip) ? ip : std::nullopt;
    if (selected_) {
        if (auto c = cellForRow(*selected_)) c->setSelected(true);
        if (scroll != ScrollPosition::None) scrollToRow(*selected_, scroll);
    }
    changed();
}

void TableView::deselectRow(IndexPath ip, bool) {
    if (selected_ != ip) return;
    if (auto c = cellForRow(ip)) c->setSelected(false);
    selected_.reset();
    changed();
}

void TableView::scrollToRow(IndexPath ip, ScrollPosition position, bool animated) {
    const Rect r = rectForRow(ip);
    // An invalid row gives an empty rectangle, so this also stops a scroll to a row that does not
    // exist.
    if (r.height <= 0) return;
    double y = r.y;
    if (position == ScrollPosition::Middle)
        y = r.y - (bounds().height - r.height) / 2;
    else if (position == ScrollPosition::Bottom)
        y = r.maxY() - bounds().height;
    else if (position == ScrollPosition::None) {
        scrollRectToVisible(r, animated);
        return;
    }
    // A row at 440, 44 high, in a view of 480 gives 222 for the middle and 4 for the bottom. The
    // clamp then keeps the offset within the content, and at 0 when the content is shorter than
    // the view.
    y = std::clamp(y, 0.0, std::max(0.0, contentSize().height - bounds().height));
    setContentOffset({0, y}, animated);
}

void TableView::setEditing(bool editing, bool) {
    editing_ = editing;
    confirmingDelete_.reset();
    ensureLoaded();
    invalidateRows();
}

// The data source must support editing and allow it for this row, and a delegate, if there is one,
// must give the row the delete style.
bool TableView::canDelete(IndexPath ip) {
    if (!dataSource_ || !dataSource_->tableViewSupportsEditing(*this) || !dataSource_->tableViewCanEditRow(*this, ip))
        return false;
    return !delegate_ || delegate_->tableViewEditingStyleForRow(*this, ip) == EditingStyle::Delete;
}

bool TableView::tapRow(IndexPath ip) {
    ensureLoaded();
    if (!validRow(ip)) return false;
    // While a confirmation is open, a tap on any valid row only closes it and selects nothing.
    if (confirmingDelete_) {
        cancelDeleteConfirmation();
        return true;
    }
    if (!allowsSelection_ || (editing_ && !allowsSelectionDuringEditing_)) return false;
    // The delegate may let go of the table during these calls; `keep` holds it until the last one
    // is done.
    auto keep = weak_from_this().lock();
    std::optional<IndexPath> target = delegate_ ? delegate_->tableViewWillSelectRow(*this, ip) : ip;
    // The delegate may refuse the tap or name another row, so its answer is checked as well.
    if (!target || !validRow(*target)) return false;
    // A second tap on the selected row sends no deselect call but does report the selection again.
    // The old path is copied because `selectRow` overwrites it.
    if (selected_ && selected_ != target && delegate_) {
        const IndexPath old = *selected_;
        selectRow(target);
        delegate_->tableViewDidDeselectRow(*this, old);
    } else {
        selectRow(target);
    }
    if (delegate_) delegate_->tableViewDidSelectRow(*this, *target);
    return true;
}

bool TableView::tapAccessory(IndexPath ip) {
    ensureLoaded();
    if (!validRow(ip) || !delegate_) return false;
    delegate_->tableViewAccessoryButtonTapped(*this, ip);
    return true;
}

bool TableView::tapSectionIndex(int index) {
    if (!dataSource_) return false;
    const auto titles = dataSource_->sectionIndexTitlesForTableView(*this);
    if (index < 0 || index >= static_cast<int>(titles.size())) return false;
    const int section = dataSource_->tableViewSectionForSectionIndexTitle(*this, titles[index], index);
    ensureLoaded();
    if (section < 0 || section >= static_cast<int>(sections_.size())) return false;
    // The last sections may start too low to reach the top of the view; the clamp then stops at
    // the end of the content.
    const double y = std::clamp(sections_[section].headerY, 0.0, std::max(0.0, contentSize().height - bounds().height));
    setContentOffset({0, y});
    return true;
}

// Opens the delete confirmation for one row, replacing one open elsewhere. `commitDelete` then
// accepts that row outside editing mode.
bool TableView::swipeRow(IndexPath ip) {
    ensureLoaded();
    if (editing_ || !validRow(ip) || !canDelete(ip)) return false;
    confirmingDelete_ = ip;
    invalidateRows();
    return true;
}

void TableView::cancelDeleteConfirmation() {
    confirmingDelete_.reset();
    invalidateRows();
}

bool TableView::commitDelete(IndexPath ip) {
    ensureLoaded();
    // Outside editing mode, only the row whose confirmation is open may be deleted.
    if (!validRow(ip) || !canDelete(ip) || !(editing_ || confirmingDelete_ == ip)) return false;
    auto keep = weak_from_this().lock();
    // Closed before the data source acts, so that a reload it sets off does not carry the
    // confirmation over to the row that moves up.
    confirmingDelete_.reset();
    dataSource_->tableViewCommitEditingStyle(*this, EditingStyle::Delete, ip);
    invalidateRows();
    return true;
}

bool TableView::moveRow(IndexPath from, IndexPath to) {
    ensureLoaded();
    if (!editing_ || !validRow(from) || !dataSource_ || !dataSource_->tableViewCanMoveRow(*this, from)) return false;
    if (to.section < 0 || to.section >= static_cast<int>(sections_.size())) return false;
    // Within its own section the row first leaves its place: in a section of three the last target
    // is 2, while another section of three accepts 3, its end.
    const int limit = sections_[to.section].rows - (to.section == from.section ? 1 : 0);
    to.row = std::clamp(to.row, 0, std::max(0, limit));
    // The delegate has the last word, and its answer is not clamped again.
    if (delegate_) to = delegate_->tableViewTargetIndexPathForMove(*this, from, to);
    if (to == from) return false;
    // The data moves first, since the reload reads the new order back from the data source.
    dataSource_->tableViewMoveRow(*this, from, to);
    reloadData();
    return true;
}

void TableView::describe(fnd::Value& node) const {
    ScrollView::describe(node);
    node["style"] = style_ == TableViewStyle::Grouped ? "grouped" : "plain";
    if (editing_) node["editing"] = true;
    if (!leaving_.rows.empty()) {
        // Indexed by the numeric value of the animation, so the names have to stay in the order of
        // that enum.
        static const char* names[] = {"none", "fade", "right", "left", "top", "bottom", "middle", "fade"};
        fnd::ValueList rows;
        for (const auto& [top, height] : leaving_.rows) {
            fnd::ValueList row;
            row.emplace_back(top);
            row.emplace_back(height);
            rows.emplace_back(std::move(row));
        }
        fnd::Value& leaving = node["leaving"];
        leaving["number"] = static_cast<std::int64_t>(leaving_.number);
        leaving["animation"] = names[static_cast<int>(leaving_.animation)];
        leaving["rows"] = std::move(rows);
    }
    if (dataSource_) {
        // The index titles are not stored in the table; they are asked for again with every
        // description.
        const auto titles = dataSource_->sectionIndexTitlesForTableView(const_cast<TableView&>(*this));
        if (!titles.empty()) node["sectionIndex"] = fnd::ValueList(titles.begin(), titles.end());
        node["indexTint"] = tintColor().css();
    }
}

}  // namespace ui
