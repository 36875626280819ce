#include <gtest/gtest.h>

#include <cmath>

#include "Platform/ui/Button.h"
#include "Platform/ui/Switch.h"
#include "Platform/ui/TableViewController.h"
#include "Platform/ui/TextField.h"
#include "UiTestSupport.h"

using namespace ui;

namespace {

class Fruits : public TableViewController {
public:
    Fruits() : TableViewController(TableViewStyle::Grouped) {}
    std::vector<std::string> rows{"Apple", "Banana", "Cherry"};
    std::vector<IndexPath> selected;
    int cellsMade = 0;

    int numberOfSectionsInTableView(TableView&) override { return 2; }
    int tableViewNumberOfRowsInSection(TableView&, int section) override {
        return section == 0 ? static_cast<int>(rows.size()) : 1;
    }
    std::optional<std::string> tableViewTitleForHeaderInSection(TableView&, int section) override {
        return section == 0 ? "Fruit" : "Other";
    }
    TableViewCellPtr tableViewCellForRow(TableView& t, IndexPath ip) override {
        auto cell = t.dequeueReusableCell("Cell");
        if (!cell) {
            cell = std::make_shared<TableViewCell>(CellStyle::Value1, "Cell");
            ++cellsMade;
        }
        cell->textLabel()->setText(ip.section == 0 ? rows[ip.row] : "Total");
        cell->detailTextLabel()->setText(std::to_string(ip.row));
        cell->setAccessoryType(AccessoryType::DisclosureIndicator);
        return cell;
    }
    void tableViewDidSelectRow(TableView&, IndexPath ip) override { selected.push_back(ip); }
    bool tableViewSupportsEditing(TableView&) override { return true; }
    bool tableViewCanEditRow(TableView&, IndexPath ip) override { return ip.section == 0; }
    void tableViewCommitEditingStyle(TableView& t, EditingStyle, IndexPath ip) override {
        rows.erase(rows.begin() + ip.row);
        t.deleteRows({ip});
    }
    bool tableViewCanMoveRow(TableView&, IndexPath ip) override { return ip.section == 0; }
    void tableViewMoveRow(TableView&, IndexPath from, IndexPath to) override {
        auto r = rows[from.row];
        rows.erase(rows.begin() + from.row);
        rows.insert(rows.begin() + to.row, r);
    }
};

}  // namespace

class TableTest : public ScreenTest {
protected:
    // A new `Screen` shown and laid out.
    template <typename Screen>
    std::shared_ptr<Screen> shown() {
        auto screen = std::make_shared<Screen>();
        show(screen);
        d.layout();
        return screen;
    }
};

TEST_F(TableTest, SectionsCellsSelectionAndReuse) {
    auto vc = std::make_shared<Fruits>();
    show(vc);
    auto t = vc->tableView();
    EXPECT_EQ(t->numberOfSections(), 2);
    EXPECT_TRUE(d.exists("FRUIT"));  // grouped headers are upper case
    EXPECT_EQ(t->cellForRow({0, 1})->textLabel()->text(), "Banana");
    EXPECT_TRUE(d.selectRow("Cherry"));
    ASSERT_EQ(vc->selected.size(), 1u);
    EXPECT_EQ(vc->selected[0], (IndexPath{0, 2}));
    EXPECT_EQ(t->indexPathForSelectedRow(), (IndexPath{0, 2}));
    const int made = vc->cellsMade;
    t->reloadData();
    EXPECT_EQ(t->numberOfRowsInSection(0), 3);
    EXPECT_EQ(vc->cellsMade, made);  // reloading reuses the cells
    EXPECT_FALSE(t->indexPathForSelectedRow().has_value() && t->cellForRow({0, 2})->isSelected() == false);
}

TEST_F(TableTest, SwipeToDeleteAndEditing) {
    auto vc = std::make_shared<Fruits>();
    show(vc);
    auto t = vc->tableView();
    EXPECT_FALSE(t->swipeRow({1, 0}));  // not editable
    EXPECT_TRUE(d.swipeToDelete("Banana"));
    EXPECT_EQ(vc->rows, (std::vector<std::string>{"Apple", "Cherry"}));
    EXPECT_FALSE(d.exists("Banana"));
    EXPECT_FALSE(t->moveRow({0, 0}, {0, 1}));  // only while editing
    vc->setEditing(true, false);
    fnd::Value drawn;
    t->cellForRow({0, 0})->describe(drawn);
    EXPECT_EQ(drawn["deleteTitle"].asString(), "Delete");  // the page's delete button takes its wording from the app
    EXPECT_TRUE(t->moveRow({0, 0}, {0, 1}));
    EXPECT_EQ(vc->rows, (std::vector<std::string>{"Cherry", "Apple"}));
    EXPECT_FALSE(d.selectRow("Apple"));  // no selection while editing
}

TEST_F(TableTest, SwipeThenTapElsewhereCancelsTheDelete) {
    auto vc = std::make_shared<Fruits>();
    show(vc);
    auto t = vc->tableView();
    ASSERT_TRUE(d.swipe("Apple", SwipeDirection::Left));
    EXPECT_EQ(t->rowConfirmingDelete(), (IndexPath{0, 0}));
    EXPECT_TRUE(d.selectRow("Banana"));
    EXPECT_FALSE(t->rowConfirmingDelete().has_value());
    EXPECT_TRUE(vc->selected.empty());
    EXPECT_EQ(vc->rows.size(), 3u);
}

TEST_F(TableTest, SectionIndexScrollsToTheNamedSection) {
    struct Letters : TableViewController {
        int numberOfSectionsInTableView(TableView&) override { return 3; }
        int tableViewNumberOfRowsInSection(TableView&, int) override { return 20; }
        TableViewCellPtr tableViewCellForRow(TableView&, IndexPath) override {
            return std::make_shared<TableViewCell>();
        }
        std::optional<std::string> tableViewTitleForHeaderInSection(TableView&, int s) override {
            return std::string(1, char('A' + s));
        }
        std::vector<std::string> sectionIndexTitlesForTableView(TableView&) override { return {"A", "B", "C"}; }
    };
    auto vc = std::make_shared<Letters>();
    show(vc);
    auto t = vc->tableView();
    t->layoutIfNeeded();
    EXPECT_TRUE(t->tapSectionIndex(1));
    EXPECT_EQ(t->contentOffset().y, 22 + 20 * 44);  // the second header's top
    EXPECT_FALSE(t->tapSectionIndex(3));
    fnd::Value node;
    t->describe(node);
    EXPECT_EQ(node["sectionIndex"].list()->size(), 3u);
}

namespace {

// A long list that counts what the table asks of it.
class Ledger : public TableViewController {
public:
    int rows = 100000;
    int cellsMade = 0;
    std::vector<int> asked;  // rows whose cells were asked for
    int tableViewNumberOfRowsInSection(TableView&, int) override { return rows; }
    TableViewCellPtr tableViewCellForRow(TableView& t, IndexPath ip) override {
        asked.push_back(ip.row);
        auto cell = t.dequeueReusableCell("Row");
        if (!cell) {
            cell = std::make_shared<TableViewCell>(CellStyle::Default, "Row");
            ++cellsMade;
        }
        cell->textLabel()->setText("Row " + std::to_string(ip.row));
        return cell;
    }
};

}  // namespace

TEST_F(TableTest, OnlyTheRowsInViewAndAMarginHaveCells) {
    auto vc = shown<Ledger>();
    auto t = vc->tableView();
    const double h = t->bounds().height;
    EXPECT_EQ(t->contentSize().height, 100000 * 44.0);
    // In view, and half a screen below (none above the top).
    const auto firstRows = t->indexPathsForVisibleRows();
    ASSERT_FALSE(firstRows.empty());
    EXPECT_EQ(firstRows.front(), (IndexPath{0, 0}));
    EXPECT_EQ(firstRows.back().row, static_cast<int>(std::ceil(1.5 * h / 44)) - 1);
    EXPECT_EQ(vc->cellsMade, static_cast<int>(firstRows.size()));
    EXPECT_TRUE(d.exists("Row 0"));
    EXPECT_EQ(t->cellForRow({0, 5000}), nullptr);

    // Scrolling far: the cells of the rows left behind serve the rows now in view.
    vc->asked.clear();
    t->userScrolled({0, 50000 * 44.0});
    d.layout();
    const auto rows = t->indexPathsForVisibleRows();
    EXPECT_LE(rows.front().row, 50000 - static_cast<int>(h / 2 / 44));
    EXPECT_GE(rows.back().row, 50000 + static_cast<int>(1.5 * h / 44) - 1);
    EXPECT_EQ(vc->asked.size(), rows.size());
    EXPECT_LE(vc->cellsMade, static_cast<int>(rows.size()));
    EXPECT_TRUE(d.exists("Row 50000"));
    EXPECT_FALSE(d.exists("Row 0"));
    EXPECT_TRUE(d.selectRow("Row 50001"));
    EXPECT_EQ(t->indexPathForSelectedRow(), (IndexPath{0, 50001}));
}

TEST_F(TableTest, ReloadingAsksAgainOnlyForWhatChangedAndKeepsEachRowsCell) {
    auto vc = shown<Ledger>();
    auto t = vc->tableView();
    const auto before = t->cellForRow({0, 3});
    vc->asked.clear();
    t->reloadRows({{0, 3}, {0, 90000}});  // one in view, one far away
    d.layout();
    EXPECT_EQ(vc->asked, std::vector<int>{3});
    EXPECT_EQ(t->cellForRow({0, 3}), before);  // the same cell, drawn again as the same view

    std::vector<TableViewCellPtr> cells;
    for (auto& ip : t->indexPathsForVisibleRows()) cells.push_back(t->cellForRow(ip));
    vc->rows = 50;
    t->reloadData();
    d.layout();
    for (std::size_t i = 0; i < cells.size() && i < 50; ++i)
        EXPECT_EQ(t->cellForRow({0, static_cast<int>(i)}), cells[i]);
    EXPECT_EQ(t->contentSize().height, 50 * 44.0);
}

TEST_F(TableTest, AnAccessoryViewMadeWithoutAFrameTakesItsNaturalSizeInsideTheRow) {
    auto vc = std::make_shared<Fruits>();
    show(vc);
    d.layout();
    auto cell = vc->tableView()->cellForRow({0, 0});
    ASSERT_TRUE(cell);
    auto onOff = std::make_shared<Switch>();  // made as the settings make theirs
    cell->setAccessoryView(onOff);
    auto button = std::make_shared<Button>(ButtonType::System);
    button->setTitle("Edit");
    d.layout();
    const Rect row = cell->bounds();
    EXPECT_EQ(onOff->frame(), (Rect{row.width - 15 - 51, (row.height - 31) / 2, 51, 31}));
    EXPECT_LE(cell->contentView()->frame().maxX(), onOff->frame().x);
    cell->setAccessoryView(button);
    d.layout();
    EXPECT_GT(button->frame().width, 0);
    EXPECT_LE(button->frame().maxX(), row.width);
}

namespace {

// Months with one note each, whose headers (a button that opens the month) and cells are made anew
// every time the table asks, as the app's lists make them.
class Months : public TableViewController {
public:
    std::vector<std::string> months{"January", "February"};
    std::vector<std::string> notes{"rent", "power"};
    std::vector<int> opened;
    std::vector<IndexPath> selected;

    int numberOfSectionsInTableView(TableView&) override { return static_cast<int>(months.size()); }
    int tableViewNumberOfRowsInSection(TableView&, int) override { return 1; }
    std::shared_ptr<View> tableViewViewForHeaderInSection(TableView&, int section) override {
        auto header = std::make_shared<View>();
        auto button = std::make_shared<Button>(ButtonType::Custom, Rect{15, 0, 200, 22});
        button->setTitle(months[section]);
        button->addTarget([this, section](Control&) { opened.push_back(section); });
        header->addSubview(button);
        return header;
    }
    TableViewCellPtr tableViewCellForRow(TableView&, IndexPath ip) override {
        auto cell = std::make_shared<TableViewCell>();
        cell->textLabel()->setText(notes[ip.section]);
        return cell;
    }
    void tableViewDidSelectRow(TableView&, IndexPath ip) override { selected.push_back(ip); }
};

}  // namespace

// The page knows what it drew by the views' ids and sends a person's tap with the id it drew a
// moment before: a reload that changes nothing in a place leaves that place's ids to the views
// now drawn there, and a place drawn differently no longer answers to the old id.
TEST_F(TableTest, AReloadLeavesThePagesIdsToViewsDrawnAsBeforeInTheSamePlace) {
    auto vc = shown<Months>();
    auto t = vc->tableView();
    auto january = d.find<Button>("January");
    ASSERT_TRUE(january);
    const std::uint64_t januaryId = january->id(), januaryHeaderId = january->superview()->id();
    const std::uint64_t rentId = t->cellForRow({0, 0})->id(), powerId = t->cellForRow({1, 0})->id();
    const std::uint64_t rentTextId = t->cellForRow({0, 0})->textLabel()->id();

    vc->notes[1] = "water";
    t->reloadData();
    d.layout();

    auto januaryNow = d.find<Button>("January");
    ASSERT_TRUE(januaryNow);
    EXPECT_NE(januaryNow, january) << "the header was made again";
    EXPECT_EQ(januaryNow->id(), januaryId);
    EXPECT_EQ(januaryNow->superview()->id(), januaryHeaderId);
    EXPECT_EQ(t->cellForRow({0, 0})->id(), rentId);
    EXPECT_EQ(t->cellForRow({0, 0})->textLabel()->id(), rentTextId);
    EXPECT_NE(t->cellForRow({1, 0})->id(), powerId) << "a row drawn differently is a new view to the page";
    EXPECT_EQ(window().viewWithId(powerId), nullptr);

    auto tapped = window().viewWithId(januaryId);
    ASSERT_TRUE(tapped);
    ASSERT_TRUE(d.tap(*tapped));
    EXPECT_EQ(vc->opened, std::vector<int>{0});
    auto row = window().viewWithId(rentId);
    ASSERT_TRUE(row);
    ASSERT_TRUE(d.tap(*row));
    EXPECT_EQ(vc->selected, (std::vector<IndexPath>{{0, 0}}));
}

namespace {

// One note whose cell comes from the pool, with a field beside its text; after `makeAnew` its row
// gets a cell made anew of another kind of reuse, which leaves the first cell unused in the pool.
class Note : public TableViewController {
public:
    std::string note = "rent";
    bool makeAnew = false;

    int tableViewNumberOfRowsInSection(TableView&, int) override { return 1; }
    TableViewCellPtr tableViewCellForRow(TableView& t, IndexPath) override {
        TableViewCellPtr cell = makeAnew ? nullptr : t.dequeueReusableCell("Note");
        if (!cell) {
            cell = std::make_shared<TableViewCell>(CellStyle::Default, makeAnew ? "Fresh" : "Note");
            cell->addSubview(std::make_shared<TextField>(Rect{200, 5, 100, 30}));
        }
        cell->textLabel()->setText(note);
        return cell;
    }
};

}  // namespace

// A cell left unused in the pool hands the page's ids on as any view made again does, judged by
// what it drew in the table: selected, or with its field being edited, as the page saw it.
TEST_F(TableTest, ACellLeftInThePoolHandsItsIdsOnWhenItsPlaceIsDrawnAsBefore) {
    struct Case {
        const char* what;
        std::string noteNow;
        bool selected, editing, handedOn;
    };
    const Case cases[] = {
        {"drawn as before", "rent", false, false, true},
        {"drawn differently", "water", false, false, false},
        {"selected before and now", "rent", true, false, true},
        {"its field was being edited, the new one's is not", "rent", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto vc = shown<Note>();
        auto t = vc->tableView();
        if (c.selected) t->selectRow(IndexPath{0, 0});
        auto before = t->cellForRow({0, 0});
        if (c.editing) {
            ASSERT_TRUE(before->subviews().back()->becomeFirstResponder());
        }
        const std::uint64_t cellId = before->id(), textId = before->textLabel()->id();

        vc->note = c.noteNow;
        vc->makeAnew = true;
        t->reloadData();
        d.layout();

        auto now = t->cellForRow({0, 0});
        ASSERT_NE(now, before);
        EXPECT_EQ(now->id() == cellId, c.handedOn);
        EXPECT_EQ(now->textLabel()->id() == textId, c.handedOn);
    }
}
