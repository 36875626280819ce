/*
 * The tests put one imported bank row into the review form, answer its pickers, press Save and
 * read FITrans and FIHints back with SQL. A row is first added as pending, then the form gets a
 * hand-filled copy of its key, type, name and amount, so the two must agree. Picker answers arrive
 * either straight through childControllerDone or by tapping through the real pickers. Saving is
 * expected to refuse an incomplete choice, to remember a complete one as a hint, and to carry it
 * over to similar rows that still wait.
 */
#include <gtest/gtest.h>

#include "Classes/screens/exchange/FITranReview.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "Platform/ui/NavigationController.h"
#include "ledger/exchange/BankImportTestSupport.h"
#include "support/ScreenFixture.h"

namespace {

class FITranReviewTest : public testenv::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        account_ = banktest::addAccount("Checking");
        savings_ = banktest::addAccount("Savings");
        // The return value is the key of Groceries, while the key of its parent Food comes back
        // through the pointer.
        sub_ = banktest::addSubCategory("Food", "Groceries", &cat_);
    }
    // The review of the row, opened from a list so that saving returns to it.
    std::shared_ptr<FITranReview> review(int key, const std::string& type, const std::string& name,
                                         const std::string& amount = "-5.00") {
        auto root = std::make_shared<ui::ViewController>();
        auto nav = ui::NavigationController::withRoot(root);
        show(nav);
        auto form = ScreenCatalogue::open<FITranReview>("FITranReview");
        form->fit = {key, type, name, "20261201", amount};
        form->fiInfo = std::make_shared<FIInfo>(FIInfo::unlinked(account_, "Checking"));
        nav->pushViewController(form, false);
        return form;
    }
    // Joins state and action without a separator, then the four keys after bars: a fresh row reads
    // "U0|0|0|0|0". In SQLite one NULL column would turn the whole string into NULL, so the
    // expected values also demand zeros, not NULLs.
    static std::string row(int key) {
        return value(
            "SELECT processState || processAs || '|' || catKey || '|' || subCatKey || '|' || account2Key || '|' || "
            "payeeKey FROM "
            "FITrans WHERE key = " +
            std::to_string(key));
    }

    int account_ = 0, savings_ = 0, cat_ = 0, sub_ = 0;
};

using FITranReviewOnPhoneTest = testenv::OnPhone<FITranReviewTest>;

TEST_F(FITranReviewOnPhoneTest, AChoiceThatLacksWhatItsActionNeedsIsRefusedWithTheReason) {
    struct Case {
        const char* name;
        int processAs;
        // Works as a switch: 0 leaves the other account unchosen, while a nonzero value picks
        // account_, the account the row itself belongs to. The -1 is not handed to the form.
        int account2;
        std::string message;
    };
    const Case cases[] = {
        {"expense without a subcategory", 0, 0, "Please choose the category and subcategory of the expense."},
        {"transfer without the other account", 2, 0, "Please choose the other account of the transfer."},
        {"transfer into itself", 3, -1, "The other account of a transfer must be another account."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int key = banktest::addPending(account_, "DEBIT", "Shop", "-5.00");
        auto form = review(key, "DEBIT", "Shop");
        // The form stands in for the child that answers, so no picker has to be opened; the
        // context string says which field the answer is for.
        form->childControllerDone(*form, false, "ProcessAs", c.processAs, nullptr);
        if (c.account2) form->childControllerDone(*form, false, "SelectAccount", account_, "Checking");
        EXPECT_TRUE(d.tap("Save"));
        ASSERT_TRUE(d.alert());
        EXPECT_EQ(d.alert()->message(), c.message);
        EXPECT_TRUE(d.pressAlertButton("OK"));
        EXPECT_EQ(d.title(), "Review");
        // A refused save writes nothing: the row keeps its state and zeros, and no hint is learned
        // from it.
        EXPECT_EQ(row(key), "U0|0|0|0|0");
        EXPECT_EQ(value("SELECT count(*) FROM FIHints;"), "0");
    }
}

TEST_P(FITranReviewTest, SavingTeachesAHintAndMarksTheSimilarRowsStillWaiting) {
    // Eight characters cover exactly "GROCER'S". "GROCERY OUTLET" already differs at the seventh,
    // and the apostrophe shows that a name with a quote gets through the SQL.
    exec("UPDATE Settings SET importMatchLength = 8;");
    const int key = banktest::addPending(account_, "DEBIT", "GROCER'S MART #1", "-5.00");
    const int alike = banktest::addPending(account_, "DEBIT", "grocer's mart #2", "-7.00");
    // This row and the next three each break one condition for being carried along: same type,
    // same account, still waiting, same beginning of the name.
    const int otherType = banktest::addPending(account_, "POS", "GROCER'S MART #3", "-7.00");
    const int otherAccount = banktest::addPending(savings_, "DEBIT", "GROCER'S MART #4", "-7.00");
    const int alreadyReady = banktest::addPending(account_, "DEBIT", "GROCER'S MART #5", "-7.00", "20261201", 'R', 4);
    const int different = banktest::addPending(account_, "DEBIT", "GROCERY OUTLET", "-7.00");

    auto form = review(key, "DEBIT", "GROCER'S MART #1");
    EXPECT_TRUE(d.exists("2026-12-01 DEBIT"));
    form->childControllerDone(*form, false, "ProcessAs", 0, nullptr);
    // The category and the payee come from their pickers, which close on answering.
    ASSERT_TRUE(d.tap("catSelectButton"));
    ASSERT_TRUE(d.selectRow("Food"));
    ASSERT_TRUE(d.selectRow("Groceries"));
    d.layout();
    EXPECT_EQ(d.title(), "Review");
    EXPECT_EQ(d.text("subCatTF"), "Groceries");
    EXPECT_EQ(form->subCategoryKey, sub_);
    exec("INSERT INTO Payee (name) VALUES ('Mart');");
    ASSERT_TRUE(d.tap("payeeSelectButton"));
    ASSERT_TRUE(d.selectRow("Mart"));
    d.layout();
    EXPECT_EQ(d.title(), "Review");
    EXPECT_EQ(d.text("payeeTF"), "Mart");
    EXPECT_TRUE(d.tap("Save"));
    EXPECT_FALSE(d.alert());

    // With category 1, subcategory 2 and payee 1 this would be "R0|1|2|0|1"; the other account
    // stays 0 because an expense has none.
    const std::string chosen = "R0|" + std::to_string(cat_) + "|" + std::to_string(sub_) + "|0|" +
                               value("SELECT key FROM Payee WHERE name = 'Mart';");
    EXPECT_EQ(row(key), chosen);
    EXPECT_EQ(row(alike), chosen) << "the first 8 characters match without regard to case";
    EXPECT_EQ(row(otherType), "U0|0|0|0|0");
    EXPECT_EQ(row(otherAccount), "U0|0|0|0|0");
    EXPECT_EQ(row(alreadyReady), "R4|0|0|0|0");
    EXPECT_EQ(row(different), "U0|0|0|0|0");
    // The hint keeps the whole name, not just the eight characters that are compared.
    EXPECT_EQ(value("SELECT name FROM FIHints;"), "GROCER'S MART #1");

    // A second review of the same name changes its hint instead of adding one.
    auto again = review(key, "DEBIT", "GROCER'S MART #1");
    // Action 4 saves without a category or another account, so no further answer is needed.
    again->childControllerDone(*again, false, "ProcessAs", 4, nullptr);
    EXPECT_TRUE(d.tap("Save"));
    EXPECT_EQ(value("SELECT count(*) || '|' || processAs FROM FIHints;"), "1|4");
}

TEST_F(FITranReviewOnPhoneTest, WildcardsInANameMatchOnlyThemselves) {
    // Four characters cover "5%_O". Read as a LIKE pattern this would also fit "5XYO", with %
    // taking the X and _ the Y, so the row "5XYOFF" would show up a comparison that lets wildcards
    // through.
    exec("UPDATE Settings SET importMatchLength = 4;");
    const int key = banktest::addPending(account_, "DEBIT", "5%_OFF sale", "-5.00");
    const int literal = banktest::addPending(account_, "DEBIT", "5%_off other", "-5.00");
    const int wildcardWouldMatch = banktest::addPending(account_, "DEBIT", "5XYOFF", "-5.00");
    auto form = review(key, "DEBIT", "5%_OFF sale");
    form->childControllerDone(*form, false, "ProcessAs", 1, nullptr);
    EXPECT_TRUE(d.tap("Save"));
    EXPECT_EQ(row(literal), "R1|0|0|0|0");
    EXPECT_EQ(row(wildcardWouldMatch), "U0|0|0|0|0");
}

TEST_P(FITranReviewTest, TheFormShowsTheGroupsOfTheActionAndTheStoredChoice) {
    const int key =
        banktest::addPending(account_, "CREDIT", "From savings", "20.00", "20261201", 'R', 3, 0, 0, savings_);
    // The copy given to the form carries neither the action nor the other account, so "Transfer
    // In" and "Savings" must come from the stored row, found by its key.
    review(key, "CREDIT", "From savings", "20.00");
    EXPECT_EQ(d.text("processAsTF"), "Process as Transfer In");
    EXPECT_EQ(d.text("accountNameCaption"), "From Account");
    EXPECT_EQ(d.text("accountTF"), "Savings");
    EXPECT_FALSE(d.exists("catTF"));
    EXPECT_FALSE(d.exists("payeeTF"));
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, FITranReviewTest, testenv::everyDeviceKind(), testenv::deviceKindName);

}  // namespace
