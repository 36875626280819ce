#include <gtest/gtest.h>

#include "Platform/ui/TableViewController.h"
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

class TableTest : public ScreenTest {};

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
