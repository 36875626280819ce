/*
 * These tests cover the two things the bill calendar's data source supplies: one coloured mark for
 * each day that has bills, and the rows listed for a chosen day. The marks are read from the Bill
 * table, so that test inserts rows and asks for the marks again after a change. The day list works
 * on sections of bills handed in by the caller, so that test builds its bills in memory and loads
 * one day after another into the same source.
 */
#include <gtest/gtest.h>

#include <map>

#include "Classes/ledger/core/BVAppSettings.h"
#include "Classes/screens/entry/BillCalendarViewDataSource.h"
#include "Classes/screens/entry/BillCell.h"
#include "Platform/foundation/Format.h"
#include "support/ScreenFixture.h"

namespace {

// The ledger's clock reads 2026-12-13 12:00.
class BillCalendarViewDataSourceTest : public testenv::ScreenFixture {
protected:
    static void bill(const std::string& dueDate, const char* paid, double amount = 10) {
        exec(fnd::format("INSERT INTO Bill(payeeKey, dueDate, amount, paid, billType) VALUES(1, '%@', %f, '%@', 0);",
                         dueDate, amount, paid));
    }
    static Bill makeBill(const std::string& name, double amount, const std::string& dueDate, bool paid,
                         const std::string& currency = "USD", const std::string& currencyAmount = "") {
        Bill b;
        b.payeeName = name;
        b.amount = amount;
        b.dueDate = dueDate;
        b.paid = paid;
        b.currency = currency;
        // Without a currency amount the bill carries its home amount in both fields, as a plain
        // dollar bill does.
        b.currencyAmount = currencyAmount.empty() ? fnd::format("%f", amount) : currencyAmount;
        return b;
    }
    static std::map<std::string, int> ringsByDay() {
        std::map<std::string, int> rings;
        for (const TileInfo& mark : BillCalendarViewDataSource::dayMarks()) {
            // emplace reports false when the day is already in the map, so a second mark for a day
            // fails here instead of silently replacing the first colour.
            const bool first = rings.emplace(mark.date.ledgerDate().text(), mark.tileRingColor).second;
            EXPECT_TRUE(first) << "one mark a day: " << mark.date.description();
        }
        return rings;
    }
};

TEST_P(BillCalendarViewDataSourceTest, DaysAreRedWhenUnpaidAndDueBlueWhenUnpaidLaterGreenWhenAllPaid) {
    struct Case {
        const char* day;
        std::vector<const char*> paid;  // the bills due that day
        int ring;
    };
    const Case cases[] = {
        {"2026-11-30", {"N"}, TileInfo::Red},         // overdue, last month
        {"2026-12-06", {"Y", "N"}, TileInfo::Red},    // one unpaid bill turns a paid day red
        {"2026-12-05", {"Y", "Y"}, TileInfo::Green},  // all paid
        {"2026-12-13", {"N"}, TileInfo::Red},         // due today
        {"2026-12-14", {"Y", "N"}, TileInfo::Blue},   // unpaid tomorrow, whatever else is paid
        {"2027-01-20", {"Y"}, TileInfo::Green},       // paid ahead of time
        {"2027-02-01", {"N"}, TileInfo::Blue},
    };
    std::map<std::string, int> expected;
    for (const Case& c : cases) {
        for (const char* paid : c.paid) bill(c.day, paid);
        expected[c.day] = c.ring;
    }
    // Schedules mark nothing: only bills that exist ring their day.
    exec(
        "INSERT INTO RecurringBill(payeeOrAccountKey, amount, nextGenDate, recurringIndex) VALUES(1, '5', "
        "'2026-12-20', 0);");
    exec(
        "INSERT INTO RecurringExpense(subCatKey, catKey, amount, timesAYear, nextGenDate) VALUES(1, 1, '5', 12, "
        "'2026-12-21');");
    // Comparing whole maps also proves the absence of marks: the 20th and 21st of December from
    // the two schedules would show up as extra keys.
    EXPECT_EQ(ringsByDay(), expected);

    bill("2026-12-05", "N");  // an unpaid bill joins the paid day
    EXPECT_EQ(ringsByDay()["2026-12-05"], TileInfo::Red);
}

TEST_P(BillCalendarViewDataSourceTest, TheDayListHoldsTheDaysBillsOfTheLoadedMonthWithTheirState) {
    const Bill paid = makeBill("Gym", 30, "2026-12-14", true);
    const Bill unpaid = makeBill("Power", 45.5, "2026-12-14", false);
    const Bill today = makeBill("Rent", 0, "2026-12-13", false);
    const Bill foreign = makeBill("Hotel", 60, "2026-12-15", false, "EUR", "50");
    // Unpaid bills come first and paid ones second, and the day list keeps that order: on the
    // 14th, Power is row 0 and Gym row 1, while Rent and Hotel are left out.
    const std::vector<std::vector<Bill>> sections{{today, unpaid, foreign}, {paid}};

    BillCalendarViewDataSource source;
    ui::TableView table({0, 0, 320, 300});
    table.setDataSource(&source);
    auto rowTexts = [&](int row) {
        auto cell = std::dynamic_pointer_cast<BillCell>(source.tableViewCellForRow(table, {0, row}));
        // The cell comes straight from the source and not through the table's own display, so it
        // is laid out by hand before its labels are read.
        cell->layoutSubviews();
        return std::vector<std::string>{cell->label1()->text(), cell->label2()->text(), cell->label3()->text(),
                                        cell->label4()->text()};
    };
    source.loadItemsWithDate(ZelDate::dateForDay(14, 12, 2026).NSDate(), sections);
    ASSERT_EQ(source.tableViewNumberOfRowsInSection(table, 0), 2);
    EXPECT_EQ(rowTexts(0), (std::vector<std::string>{"Power", "$45.50", "Due on: 12/14/26", "Unpaid"}));
    EXPECT_EQ(rowTexts(1), (std::vector<std::string>{"Gym", "$30.00", "Due on: 12/14/26", "Paid"}));

    source.loadItemsWithDate(ZelDate::dateForDay(13, 12, 2026).NSDate(), sections);
    // An amount of 0 reads as "Not set", and an unpaid bill due today already counts as overdue,
    // in line with the red ring for today.
    EXPECT_EQ(rowTexts(0), (std::vector<std::string>{"Rent", "Not set", "Due on: 12/13/26", "Overdue"}));

    source.loadItemsWithDate(ZelDate::dateForDay(15, 12, 2026).NSDate(), sections);
    // The row shows the 50 euros of the bill's own currency, not the home amount of 60.
    EXPECT_EQ(rowTexts(0)[1], BVAppSettings::getPrintStringForAmountInCurrency("50", "EUR"));

    // The sections hold December bills only, so this day finds none, and the load must also clear
    // the row left from the 15th.
    source.loadItemsWithDate(ZelDate::dateForDay(2, 1, 2027).NSDate(), sections);  // a grey day of January
    EXPECT_EQ(source.tableViewNumberOfRowsInSection(table, 0), 0);
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, BillCalendarViewDataSourceTest, testenv::everyDeviceKind(),
                         testenv::deviceKindName);

}  // namespace
