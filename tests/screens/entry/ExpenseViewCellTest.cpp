/*
 * Binds expenses to a single list row, lays it out and reads its labels, icon and colours back.
 * The fixture sets a US dollar home, a payee and an account, and shown() builds the cells in the
 * order the checks need: frame, then expense, then layout. Expected positions and fonts branch on
 * kind(), because the suite runs once for each kind of device.
 */
#include <gtest/gtest.h>

#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/entry/ExpenseViewCell.h"
#include "Classes/screens/look/PaletteColors.h"
#include "EntryTestSupport.h"

namespace {

class ExpenseViewCellTest : public testenv::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        entrytest::useHome("USD", "en_US");
        // The payee gets a fixed key, 5, so that the cases can name it by number; the account's
        // key is whatever addAccount returns.
        exec("INSERT INTO Payee (key, name) VALUES (5, 'Corner Shop');");
        account = entrytest::addAccount("Visa", "CREDIT", 0);
    }
    // Leaves notes, payee, account and receipt alone, so a test adds just the part it is about.
    static Expense groceries() {
        Expense e;
        e.subCatName = "Groceries";
        e.icon = "BV_Pizza.png";
        e.amount = 12.5;
        e.date = "2026-12-03";
        return e;
    }
    // The cell bound and laid out at `width`.
    static std::shared_ptr<ExpenseViewCell> shown(const Expense& e, int position = 0, bool isIncome = false,
                                                  bool isExpense = false, double width = 320) {
        auto cell = std::make_shared<ExpenseViewCell>("ExpenseCell");
        // The width must be set before layout: on tablets and large phones the amount column is
        // measured back from it.
        cell->setFrame({0, 0, width, 44});
        cell->setExpense(e, position, isIncome, isExpense);
        cell->layoutSubviews();
        return cell;
    }
    int account = 0;
};

// Notes first, else the payee, else the account; a description longer than 25 characters is cut.
TEST_P(ExpenseViewCellTest, TheSecondLineIsTheDateWithTheNotesOrElseThePayeeOrTheAccount) {
    // The date goes through the app's own formatter, so the test pins what follows the date and
    // not the date's format.
    const std::string date = Utilities::getLocaleDateFromDate("2026-12-03");
    // The cases also pin precedence: the 30-character notes win although payee 5 and the account
    // are set, and the payee wins over the account. The accented case counts characters, not
    // bytes: the 25 kept characters take 26 bytes in UTF-8, as é needs two.
    const struct {
        const char* name;
        std::string notes;
        int payeeKey;
        bool withAccount;
        std::string shown;
    } cases[] = {
        {"30 characters", "Weekly shop with the kids 1234", 5, true, "Weekly shop with the kids"},
        {"exactly 25", "Weekly shop with the kids", 0, false, "Weekly shop with the kids"},
        {"accented", "Caf\xC3\xA9 au lait et croissants du matin", 0, false, "Caf\xC3\xA9 au lait et croissant"},
        {"payee", "", 5, true, "Corner Shop"},
        {"account", "", 0, true, "Visa"},
        {"nothing", "", 0, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Expense e = groceries();
        e.notes = c.notes;
        e.payeeKey = c.payeeKey;
        e.payFrom = c.withAccount ? account : 0;
        // The space after the date stays even when nothing follows it, so the last case expects
        // the date and a trailing space.
        EXPECT_EQ(shown(e)->label3()->text(), date + " " + c.shown);
    }
}

TEST_P(ExpenseViewCellTest, NameAmountAndIconOfAnExpense) {
    Expense e = groceries();
    e.includesReceipt = true;
    auto cell = shown(e, 7, false, true);
    EXPECT_EQ(cell->label1()->text(), "Groceries");
    EXPECT_FALSE(cell->receiptView()->isHidden());
    // The receipt mark has no fixed column: it sits 4 points after the end of the name label.
    EXPECT_EQ(cell->receiptView()->frame().x, cell->label1()->frame().maxX() + 4);
    EXPECT_EQ(cell->label2()->text(), "$12.50");
    EXPECT_EQ(cell->label2()->textColor(), ui::Color::rgb(204, 0, 0));
    EXPECT_EQ(cell->iconView()->image().name, "BV_Pizza.png");
    EXPECT_TRUE(cell->iconView()->image().isTemplate);
    EXPECT_EQ(cell->iconView()->tintColor(), paletteColors[2]);  // position 7 picks entry 7 % 5
    const double t = kind() == ui::DeviceKind::Tablet ? 5 : 4;
    EXPECT_EQ(cell->iconView()->frame(), (ui::Rect{15, t + 5, 24, 24}));
    EXPECT_EQ(cell->label1()->frame().origin(), (ui::Point{48, t}));
    EXPECT_GT(cell->label1()->frame().width, 0);
    EXPECT_EQ(cell->label3()->frame().origin(), (ui::Point{48, t + 18}));
    EXPECT_EQ(cell->label1()->font(),
              ui::Font::named("GoogleSansText-Regular", kind() == ui::DeviceKind::LargePhone ? 14 : 13));
    EXPECT_EQ(cell->label3()->font(),
              ui::Font::named("GoogleSansText-Regular", kind() == ui::DeviceKind::LargePhone ? 12 : 11));
}

TEST_P(ExpenseViewCellTest, TheAmountColumnFollowsTheDevice) {
    for (double width : {320.0, 500.0}) {
        SCOPED_TRACE(width);
        // At widths 320 and 500 a tablet gives 200 and 380, a large phone 205 and 385; the
        // remaining phones keep 170 at both.
        const double x = kind() == ui::DeviceKind::Tablet       ? width - 120
                         : kind() == ui::DeviceKind::LargePhone ? width - 115
                                                                : 170;
        EXPECT_EQ(shown(groceries(), 0, false, false, width)->label2()->frame(),
                  (ui::Rect{x, kind() == ui::DeviceKind::Tablet ? 5.0 : 4.0, 110, 20}));
    }
}

// Income from the search: no icon, a green amount. A reused row shows nothing of the entry before.
TEST_P(ExpenseViewCellTest, AReusedRowKeepsNothingOfTheEntryItShowedBefore) {
    auto cell = shown(groceries(), 0, true, true);
    EXPECT_EQ(cell->label2()->textColor(), ui::Color::rgb(204, 0, 0)) << "red wins when both are set";
    Expense salary;
    salary.subCatName = "Salary";
    salary.amount = 900;
    // The same cell is bound a second time without being cleared first, so setExpense itself has
    // to reset the receipt mark, icon and colours.
    cell->setExpense(salary, 3, true, false);
    cell->layoutSubviews();
    EXPECT_EQ(cell->label1()->text(), "Salary");
    EXPECT_TRUE(cell->receiptView()->isHidden());
    EXPECT_EQ(cell->label2()->textColor(), ui::Color::rgb(55, 99, 13));
    EXPECT_TRUE(cell->iconView()->image().empty());
    EXPECT_EQ(cell->iconView()->frame(), (ui::Rect{}));
    EXPECT_EQ(cell->label3()->text(), "") << "an entry without a date has no second line";
    // Bound with neither flag, the amount turns black. No layout follows, so the colour and
    // displayedText() must come from the binding alone.
    cell->setExpense(groceries());
    EXPECT_EQ(cell->label2()->textColor(), ui::Color::black());
    EXPECT_EQ(cell->displayedText(), "Groceries");
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, ExpenseViewCellTest, testenv::everyDeviceKind(), testenv::deviceKindName);

}  // namespace
