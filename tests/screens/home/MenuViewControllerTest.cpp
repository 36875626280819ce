/*
 * Checks the phone menu: its six rows and header, and what a tap on a row does. The fixture sets a
 * recording delegate before it shows the menu, so the titles of tapped rows can be compared in
 * order. Row checks go through the table's own cells, and the expected titles and icons come from
 * the controller's static lists, so a change of wording there needs no change in the layout test.
 */
#include <gtest/gtest.h>

#include "Classes/screens/home/MenuViewController.h"
#include "Classes/screens/look/AppPalette.h"
#include "Platform/ui/NavigationController.h"
#include "support/ScreenFixture.h"

namespace {

class Recorder : public MenuViewControllerDelegate {
public:
    void userDidSwitchToControllerAtIndexPath(const std::string& title) override { titles.push_back(title); }
    std::vector<std::string> titles;
};

class MenuViewControllerTest : public testenv::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        menu->setDelegate(&recorder);
        show(menu);
        d.layout();
    }
    ui::TableViewCellPtr row(int index) { return menu->tableView()->cellForRow({0, index}); }
    ui::Color iconTint(int index) { return row(index)->imageView()->tintColor(); }

    // The menu is given this object's address. Declared before the menu, it is destroyed after the
    // fixture's own reference to the menu is gone.
    Recorder recorder;
    std::shared_ptr<MenuViewController> menu = std::make_shared<MenuViewController>();
};

TEST_P(MenuViewControllerTest, SixRowsUnderTheLogo) {
    const bool large = kind() == ui::DeviceKind::LargePhone;
    ASSERT_EQ(menu->tableView()->numberOfRowsInSection(0), 6);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(row(i)->textLabel()->text(), MenuViewController::kTitles[i]);
        EXPECT_EQ(row(i)->textLabel()->font().size, large ? 17 : 16);
        EXPECT_EQ(row(i)->imageView()->image().name, MenuViewController::kIcons[i]);
        EXPECT_TRUE(row(i)->imageView()->image().isTemplate);
        EXPECT_EQ(iconTint(i), AppPalette::iconImageColor());
        // With the header of 150, the six rows add up to 150 + 6 * 44 = 414 on a large phone and
        // 150 + 6 * 36 = 366 on the other.
        EXPECT_EQ(menu->tableView()->rectForRow({0, i}).height, large ? 44 : 36);
    }
    auto header = menu->tableView()->tableHeaderView();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->frame().height, 150);
    EXPECT_TRUE(d.exists("Brivane"));
    EXPECT_EQ(d.find("BV96.png")->frame(), (ui::Rect{89, 10, 96, 96}));
    EXPECT_FALSE(menu->tableView()->isScrollEnabled());
}

TEST_P(MenuViewControllerTest, ATapTintsItsRowAndTellsTheDelegateTheTitle) {
    ASSERT_TRUE(d.selectRow("Trend & Lookback"));
    ASSERT_TRUE(d.selectRow("PDF/CSV Reports"));
    EXPECT_EQ(recorder.titles, (std::vector<std::string>{"Trend & Lookback", "PDF/CSV Reports"}));
    // Row 2 was tapped first and row 4 after it. The earlier row turns light gray and does not go
    // back to the colour of the untouched rows.
    EXPECT_EQ(iconTint(2), ui::Color::lightGray());
    EXPECT_EQ(iconTint(4), AppPalette::themeColor());
    for (int i : {0, 1, 3, 5}) EXPECT_EQ(iconTint(i), AppPalette::iconImageColor());
    // Compares the cells themselves, so looking up row 4 has to give the cell that was tapped and
    // not a new one with the same contents.
    EXPECT_EQ(menu->selectedCell(), row(4));
    // The row stays selected when the menu shows again.
    menu->viewWillAppear(false);
    EXPECT_EQ(menu->tableView()->indexPathForSelectedRow(), (ui::IndexPath{0, 4}));
}

// Runs on the two phone kinds only, which cover both font sizes and both row heights expected
// above.
INSTANTIATE_TEST_SUITE_P(Phones, MenuViewControllerTest,
                         ::testing::Values(ui::DeviceKind::Phone, ui::DeviceKind::LargePhone), testenv::deviceKindName);

}  // namespace
