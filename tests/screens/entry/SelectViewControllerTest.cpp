/*
 * Checks the general pick list: it is given a title, items, a delegate and a context, and a tap
 * sends the row index back with that context. The list does not close itself; that is left to
 * whoever receives the answer.
 */
#include <gtest/gtest.h>

#include "Classes/screens/entry/SelectViewController.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "EntryTestSupport.h"
#include "Platform/ui/NavigationController.h"

namespace {

class SelectViewControllerTest : public testenv::ScreenFixture {
protected:
    // The properties are set before the screen is shown, so that its title and rows are there from
    // the start.
    std::shared_ptr<SelectViewController> openWith(std::vector<std::string> items) {
        auto select = ScreenCatalogue::open<SelectViewController>("SelectViewController");
        select->titleString = "Budget Cycle";
        select->items = std::move(items);
        // Points to a member of the fixture, which outlives the test body and so any tap made in
        // it.
        select->delegate = &answers;
        select->delegateContext = "BudgetCycle";
        show(ui::NavigationController::withRoot(select));
        return select;
    }
    entrytest::Answers answers;
};

TEST_P(SelectViewControllerTest, ATapAnswersTheRowIndexAndTheListStaysOpen) {
    auto select = openWith({"Monthly", "Weekly", "Daily"});
    EXPECT_EQ(d.title(), "Budget Cycle");
    ASSERT_TRUE(d.selectRow("Weekly"));
    // The second tap falls on a row that is already selected and must still be answered, hence two
    // equal answers.
    ASSERT_TRUE(d.selectRow("Weekly"));
    ASSERT_EQ(answers.all.size(), 2u);
    // The context comes back as the first extra value, the index as an integer in the second (1
    // for "Weekly"), and the third stays null.
    for (const auto& a : answers.all) {
        EXPECT_EQ(a.controller, select.get());
        EXPECT_FALSE(a.parentNeedsReload);
        EXPECT_EQ(a.extraParam.asString(), "BudgetCycle");
        EXPECT_TRUE(a.extraParam2.isInt());
        EXPECT_EQ(a.extraParam2.asInt(), 1);
        EXPECT_TRUE(a.extraParam3.isNull());
    }
    EXPECT_EQ(select->tableView()->indexPathForSelectedRow(), (ui::IndexPath{0, 1}));
    EXPECT_TRUE(select->isVisible());
    auto* row = d.cell("Daily");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->frame().height, 35);
    EXPECT_EQ(row->textLabel()->textAlignment(), ui::TextAlignment::Center);
    EXPECT_EQ(row->textLabel()->font(), ui::Font::named("GoogleSansText-Regular", 17));
    EXPECT_EQ(row->accessoryType(), ui::AccessoryType::None);
    EXPECT_EQ(select->navigationItem().leftBarButtonItem(), nullptr);
}

TEST_P(SelectViewControllerTest, AnEmptyListShowsNoRowsAndPhonesKeepPortrait) {
    auto select = openWith({});
    EXPECT_EQ(select->tableView()->numberOfRowsInSection(0), 0);
    // With no rows there is nothing to tap: the selection fails and the delegate hears nothing.
    EXPECT_FALSE(d.selectRow(ui::IndexPath{0, 0}));
    EXPECT_TRUE(answers.all.empty());
    // Landscape is allowed on tablets alone, while portrait is allowed on both kinds.
    EXPECT_EQ(select->shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation::LandscapeLeft),
              kind() == ui::DeviceKind::Tablet);
    EXPECT_TRUE(select->shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation::Portrait));
}

TEST_P(SelectViewControllerTest, WithoutADelegateATapAnswersNobody) {
    auto select = openWith({"Monthly"});
    // Cleared after the list is shown, so the delegate must be looked at when the tap comes. The
    // tap itself still succeeds.
    select->delegate = nullptr;
    EXPECT_TRUE(d.selectRow("Monthly"));
    EXPECT_TRUE(answers.all.empty());
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, SelectViewControllerTest, testenv::everyDeviceKind(), testenv::deviceKindName);

}  // namespace
