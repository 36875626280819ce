/*
 * Categories and subcategories are chosen, added, renamed, moved and deleted here through their
 * screens, and the results are checked in the delegates' answers and in the database. The first
 * fixture opens the picker over a small known tree; from there the tests step down to a
 * subcategory list or to the form and back. The second fixture shows the form on its own with a
 * recording delegate, so what it answers can be checked without a picker that stores it. In both,
 * the selection and the delegate are set before the screen is shown.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Classes/ledger/core/Utilities.h"
#include "Classes/screens/entry/CategoryAddViewController.h"
#include "Classes/screens/entry/CategoryViewController.h"
#include "Classes/screens/entry/NameFolding.h"
#include "Classes/screens/entry/SubCategoryViewController.h"
#include "Classes/screens/home/ScreenCatalogue.h"
#include "EntryTestSupport.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Sql.h"
#include "Platform/ui/NavigationController.h"

namespace {

// Keeps every answer in order, so a test can tell no answer, one answer and a repeated answer
// apart.
struct Choices : CategorySelectControllerDelegate {
    struct Choice {
        std::string category, subCategory;
        int categoryKey, subCategoryKey;
    };
    void categorySelectControllerSelectedCategory(const std::string& category, const std::string& subCategory,
                                                  int categoryKey, int subCategoryKey) override {
        all.push_back({category, subCategory, categoryKey, subCategoryKey});
    }
    std::vector<Choice> all;
};

class CategoryViewControllerTest : public testenv::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        entrytest::useHome("USD", "en_US");
        // Both tables are emptied first, so the name lists, row numbers and seqNum values expected
        // below are exact.
        exec("DELETE FROM SubCategory;");
        exec("DELETE FROM Category;");
        food = category("Food", "Lunch.png", 0);
        car = category("Car", "Car.png", 1);
        lunch = subCategory(food, "Lunch", "Lunch.png", 0);
        coffee = subCategory(food, "Coffee", "Coffee.png", 1);
        // Fuel has seqNum 2 although it is the only row under Car: the starting numbers run on
        // across both categories.
        fuel = subCategory(car, "Fuel", "GasPump.png", 2);
    }
    static int category(const std::string& name, const std::string& icon, int seqNum) {
        // The %@ stands without quotes because fnd::sql adds them itself, which also lets a name
        // contain an apostrophe.
        exec(fnd::sql("INSERT INTO Category (name, icon, deleteOK, seqNum) VALUES (%@, %@, 'Y', %d);", name, icon,
                      seqNum));
        // The highest key belongs to the row just inserted as long as new rows get larger keys
        // than the existing ones.
        return std::stoi(value("SELECT max(key) FROM Category;"));
    }
    static int subCategory(int catKey, const std::string& name, const std::string& icon, int seqNum) {
        exec(fnd::sql("INSERT INTO SubCategory (catKey, name, icon, deleteOK, seqNum) VALUES (%d, %@, %@, 'Y', %d);",
                      catKey, name, icon, seqNum));
        return std::stoi(value("SELECT max(key) FROM SubCategory;"));
    }
    std::shared_ptr<CategoryViewController> open(std::optional<std::string> current = std::nullopt,
                                                 std::optional<std::string> currentSub = std::nullopt) {
        picker = ScreenCatalogue::open<CategoryViewController>("CategoryViewController");
        // The current names and the delegate are in place before show() brings the picker up, so
        // its first rows can already carry the checkmark.
        picker->currentSelectedCategory = current;
        picker->currentSelectedSubcategory = currentSub;
        picker->delegate = &choices;
        show(ui::NavigationController::withRoot(picker));
        d.layout();
        return picker;
    }
    // Looks up the table afresh on each call: after a category is selected, the same call gives
    // the subcategory table. Don't keep the reference across a change of screen.
    ui::TableView& topTable() { return *d.table(); }
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (const auto& row : topList().rows()) out.push_back(row.name);
        return out;
    }
    // The category list and the subcategory list are both a CategoryTreeList, so this and names()
    // serve either one. With the form on top the cast throws std::bad_cast.
    CategoryTreeList& topList() {
        return dynamic_cast<CategoryTreeList&>(*picker->navigationController()->topViewController());
    }
    CategoryAddViewController& form() {
        return dynamic_cast<CategoryAddViewController&>(*picker->navigationController()->topViewController());
    }

    Choices choices;
    std::shared_ptr<CategoryViewController> picker;
    int food = 0, car = 0, lunch = 0, coffee = 0, fuel = 0;
};

TEST_P(CategoryViewControllerTest, ChoosingASubcategoryAnswersBothNamesAndKeysOnceTheCategoryListIsBack) {
    // Differs from Food by a trailing space alone, and must still be listed as a category of its
    // own, last because of its seqNum 5.
    exec(fnd::sql("INSERT INTO Category (name, icon, deleteOK, seqNum) VALUES ('Food ', '', 'Y', 5);"));
    open("Food", "Coffee");
    EXPECT_EQ(d.title(), "Categories");
    EXPECT_EQ(names(), (std::vector<std::string>{"Food", "Car", "Food "}));
    auto foodCell = topTable().cellForRow({0, 0});
    ASSERT_TRUE(foodCell);
    EXPECT_EQ(foodCell->accessoryType(), ui::AccessoryType::Checkmark);
    EXPECT_EQ(topTable().cellForRow({0, 1})->accessoryType(), ui::AccessoryType::None);
    EXPECT_TRUE(d.exists("Budget: $0.00, Available: $0.00"));

    // Opening a category is not yet a choice: going into Car and back must leave the delegate
    // without an answer.
    ASSERT_TRUE(d.selectRow("Car"));
    EXPECT_EQ(d.title(), "SubCategories");
    ASSERT_TRUE(d.back());
    EXPECT_TRUE(choices.all.empty()) << "Back answers nothing";
    ASSERT_TRUE(d.selectRow("Food"));
    // Coffee is the second row by seqNum and is marked because its name was handed in as the
    // current subcategory.
    EXPECT_EQ(topTable().cellForRow({0, 1})->accessoryType(), ui::AccessoryType::Checkmark);
    ASSERT_TRUE(d.selectRow("Lunch"));
    d.layout();
    EXPECT_EQ(d.title(), "Categories");
    // Exactly one answer, although two categories were opened on the way.
    ASSERT_EQ(choices.all.size(), 1u);
    EXPECT_EQ(choices.all[0].category, "Food");
    EXPECT_EQ(choices.all[0].subCategory, "Lunch");
    EXPECT_EQ(choices.all[0].categoryKey, food);
    EXPECT_EQ(choices.all[0].subCategoryKey, lunch);
}

TEST_P(CategoryViewControllerTest, ACategoryWithoutSubcategoriesOpensWithOnlyItsAddRow) {
    const int empty = category("Gifts", "", 2);
    open();
    ASSERT_TRUE(d.selectRow("Gifts"));
    // With nothing to choose from, the list opens in editing mode at once, so the add row is there
    // without a tap on Edit.
    EXPECT_TRUE(topList().isEditing());
    EXPECT_EQ(topTable().numberOfRowsInSection(0), 1);
    EXPECT_TRUE(d.exists("Add new subcategory"));
    ASSERT_TRUE(d.selectRow("Add new subcategory"));
    EXPECT_EQ(d.title(), "Add SubCategory");
    ASSERT_TRUE(d.type("textField", "Birthdays"));
    ASSERT_TRUE(d.tap("Gift.png"));
    ASSERT_TRUE(d.tap("Save"));
    d.layout();
    EXPECT_EQ(d.title(), "SubCategories");
    // The new row gets seqNum 0 although the table already holds 0 to 2: a new subcategory is
    // numbered within its own category.
    EXPECT_EQ(value(fnd::sql("SELECT name || '|' || icon || '|' || seqNum FROM SubCategory WHERE catKey = %d;", empty)),
              "Birthdays|Gift.png|0");
}

TEST_P(CategoryViewControllerTest, NamesAreUniqueWithinTheirParentWhateverTheirCase) {
    // Inserted directly, for the accent checks at the end of this test.
    subCategory(car, "Épicerie", "", 3);
    open();
    ASSERT_TRUE(d.tap("Edit"));
    ASSERT_TRUE(d.selectRow("Add new category"));
    EXPECT_EQ(d.title(), "Add Category");
    // Matches the existing Food once case is ignored, so saving must raise the alert and store
    // nothing.
    ASSERT_TRUE(d.type("textField", "fOOD"));
    ASSERT_TRUE(d.tap("Save"));
    ASSERT_TRUE(d.alert());
    EXPECT_EQ(d.alert()->title(), "Duplicate Category");
    ASSERT_TRUE(d.pressAlertButton("OK"));
    EXPECT_EQ(d.title(), "Add Category") << "the form stays open";
    ASSERT_TRUE(d.clearText("textField"));
    // The apostrophe also checks the quoting on the way into the database: the name is stored with
    // a single one and doubled only inside the SQL text below.
    ASSERT_TRUE(d.type("textField", "Kid's"));
    ASSERT_TRUE(d.tap("Save"));
    d.layout();
    EXPECT_EQ(d.title(), "Categories");
    EXPECT_EQ(names(), (std::vector<std::string>{"Food", "Car", "Kid's"}));
    // The refused name used up no number: the new category follows Car's 1 with 2.
    EXPECT_EQ(value("SELECT group_concat(name || '=' || seqNum, ',') FROM (SELECT * FROM Category ORDER BY seqNum);"),
              "Food=0,Car=1,Kid's=2");
    EXPECT_EQ(value("SELECT icon FROM Category WHERE name = 'Kid''s';"), "") << "no icon chosen";

    // Renaming: to another category's name is refused, to one's own in another case is not.
    ASSERT_TRUE(topTable().tapAccessory({0, 1}));
    // The list is still in editing mode after the save, and row 1 is Car.
    EXPECT_EQ(d.title(), "Edit Category");
    ASSERT_TRUE(d.clearText("textField"));
    ASSERT_TRUE(d.type("textField", "KID'S"));
    ASSERT_TRUE(d.tap("Save"));
    // Pressing the button succeeds only if the refusal was shown, so no separate check for an
    // alert is needed.
    ASSERT_TRUE(d.pressAlertButton("OK"));
    ASSERT_TRUE(d.clearText("textField"));
    ASSERT_TRUE(d.type("textField", "CAR"));
    ASSERT_TRUE(d.tap("Save"));
    d.layout();
    // "CAR" equals the row's own old name once case is ignored, so the duplicate check has to
    // leave out the row being edited. The icon must survive a change of name alone.
    EXPECT_EQ(value(fnd::sql("SELECT name || '|' || icon FROM Category WHERE key = %d;", car)), "CAR|Car.png");

    // Subcategories: the same name under another category is fine; the folding covers accents too.
    ASSERT_TRUE(d.tap("Done"));
    ASSERT_TRUE(d.selectRow("Food"));
    // Food has subcategories, so unlike an empty category it opens for choosing, and Edit has to
    // be tapped to reach the add row.
    ASSERT_TRUE(d.tap("Edit"));
    ASSERT_TRUE(d.selectRow("Add new subcategory"));
    // Fuel exists under Car but not under Food, so this save goes through.
    ASSERT_TRUE(d.type("textField", "Fuel"));
    ASSERT_TRUE(d.tap("Save"));
    d.layout();
    EXPECT_EQ(d.title(), "SubCategories");
    ASSERT_TRUE(d.selectRow("Add new subcategory"));
    ASSERT_TRUE(d.type("textField", "COFFEE"));
    ASSERT_TRUE(d.tap("Save"));
    ASSERT_TRUE(d.alert());
    EXPECT_EQ(d.alert()->title(), "Duplicate Subcategory");
    ASSERT_TRUE(d.pressAlertButton("OK"));
    // The stored name is "Épicerie". Folding ASCII letters alone would match "épicerie" in neither
    // direction, as É and é would stay different.
    EXPECT_TRUE(NameFolding::subCategoryNameTaken(car, "ÉPICERIE"));
    EXPECT_TRUE(NameFolding::subCategoryNameTaken(car, "épicerie"));
    // The same name is still free under Food, because the search is limited to one category.
    EXPECT_FALSE(NameFolding::subCategoryNameTaken(food, "épicerie"));
}

TEST_P(CategoryViewControllerTest, AMoveOntoTheAddRowPutsTheRowLastAndRenumbersTheList) {
    category("Home", "Home.png", 2);
    open();
    ASSERT_TRUE(d.tap("Edit"));
    // Three categories fill rows 0 to 2 and the add row is row 3. A drop there means the last
    // place, so Food ends up after Home and the add row stays at the end.
    ASSERT_TRUE(topTable().moveRow({0, 0}, {0, 3}));  // onto the add row
    EXPECT_EQ(names(), (std::vector<std::string>{"Car", "Home", "Food"}));
    // The whole list is renumbered from 0, not just the moved row: Car goes from 1 to 0 and Home
    // from 2 to 1.
    EXPECT_EQ(value("SELECT group_concat(name || '=' || seqNum, ',') FROM (SELECT * FROM Category ORDER BY seqNum);"),
              "Car=0,Home=1,Food=2");
    // Rows count from the new order, so row 1 is now Home and moves ahead of Car.
    ASSERT_TRUE(topTable().moveRow({0, 1}, {0, 0}));
    EXPECT_EQ(value("SELECT group_concat(name || '=' || seqNum, ',') FROM (SELECT * FROM Category ORDER BY seqNum);"),
              "Home=0,Car=1,Food=2");
}

TEST_P(CategoryViewControllerTest, DeletesAreRefusedWhileEntriesUseTheRow) {
    // Lunch is used by an expense, and Coffee by a recurring expense and a bill. Spare, added
    // below, is used by nothing and is the one that can go.
    exec(
        fnd::sql("INSERT INTO Expense (date, catKey, subCatKey, amount, isDetailEntry) VALUES "
                 "('2026-12-01', %d, %d, 5, 'Y');",
                 food, lunch));
    exec(fnd::sql("INSERT INTO RecurringExpense (catKey, subCatKey, amount) VALUES (%d, %d, '9');", food, coffee));
    exec(
        fnd::sql("INSERT INTO Bill (payeeKey, amount, dueDate, paid, catKey, subCatKey) VALUES "
                 "(0, 3, '2026-12-20', 'N', %d, %d);",
                 food, coffee));
    const int spare = subCategory(food, "Spare", "", 3);
    open();
    ASSERT_TRUE(d.tap("Edit"));
    // Row 0 is Food. A category that still has subcategories is refused before its entries matter,
    // hence a message about the subcategories.
    ASSERT_TRUE(topTable().commitDelete({0, 0}));
    ASSERT_TRUE(d.alert());
    EXPECT_EQ(d.alert()->title(), "Delete not allowed");
    EXPECT_EQ(d.alert()->message(), "Delete the subcategories first");
    ASSERT_TRUE(d.pressAlertButton("OK"));

    ASSERT_TRUE(d.tap("Done"));
    ASSERT_TRUE(d.selectRow("Food"));
    ASSERT_TRUE(d.tap("Edit"));
    // The rows follow seqNum: Lunch 0, Coffee 1, Spare 2. A refused delete removes no row, so
    // these numbers hold through the loop and for the delete after it.
    const struct {
        const char* name;
        int row;
        std::string message;
    } refusals[] = {
        {"Expenses", 0, "Expense entries exist"},
        {"RecurringAndBill", 1, "This subcategory is used by 1 recurring expenses, 1 bills. Please delete them first."},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(topTable().commitDelete({0, r.row}));
        ASSERT_TRUE(d.alert());
        EXPECT_EQ(d.alert()->message(), r.message);
        ASSERT_TRUE(d.pressAlertButton("OK"));
    }
    // The unused row goes without an alert, and the count of 2 below shows that both refused rows
    // are still there.
    ASSERT_TRUE(topTable().commitDelete({0, 2}));
    EXPECT_FALSE(d.alert());
    EXPECT_EQ(value(fnd::sql("SELECT count(*) FROM SubCategory WHERE key = %d;", spare)), "0");
    EXPECT_EQ(value(fnd::sql("SELECT count(*) FROM SubCategory WHERE catKey = %d;", food)), "2");
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, CategoryViewControllerTest, testenv::everyDeviceKind(), testenv::deviceKindName);

// ---- The category form ----

struct FormAnswers : CategoryAddViewControllerDelegate {
    void categoryAddViewControllerDone(CategoryAddViewController&, const std::optional<std::string>& name,
                                       const std::optional<std::string>& icon, const Category* category,
                                       const SubCategory* subCategory) override {
        // The two pointers are read during the call and only the keys are kept, with 0 for a null
        // pointer, so a recorded answer doesn't depend on the form's objects living on.
        answers.push_back({name, icon, category ? category->key : 0, subCategory ? subCategory->key : 0});
    }
    struct Answer {
        std::optional<std::string> name, icon;
        int categoryKey, subCategoryKey;
    };
    std::vector<Answer> answers;
};

class CategoryAddViewControllerTest : public testenv::ScreenFixture {
protected:
    // Called without an argument it opens an empty form for a new entry; with a subcategory, the
    // form starts with that one's name and icon.
    std::shared_ptr<CategoryAddViewController> open(std::optional<SubCategory> subCat = std::nullopt) {
        form = ScreenCatalogue::open<CategoryAddViewController>("CategoryAddViewController");
        form->subCat = subCat;
        form->delegate = &answers;
        show(ui::NavigationController::withRoot(form));
        d.layout();
        return form;
    }
    FormAnswers answers;
    std::shared_ptr<CategoryAddViewController> form;
};

TEST_P(CategoryAddViewControllerTest, TheUsersIconsComeFirstWithoutTheirDoubleResolutionCopies) {
    const std::string icons = Utilities::theIconsDir();
    // "Coffee.png" is also the name of a built-in icon, and the content "x" is no image, so the
    // list has to be made from the file names alone.
    for (const char* name : {"Pets.png", "Pets@2x.png", "Coffee.png"})
        ASSERT_TRUE(fnd::Files::writeAtomically(fnd::Files::join(icons, name), "x"));
    const auto list = CategoryAddViewController::iconList();
    // 81 built-in icons and the user's Pets and Coffee make 83; the built-in Coffee is dropped in
    // favour of the user's, which leaves 82. The @2x copy isn't counted.
    ASSERT_EQ(list.size(), 82u);
    // The user's icons are sorted by name: Coffee was written last but comes before Pets.
    EXPECT_EQ(list[0], "Coffee.png");
    EXPECT_EQ(list[1], "Pets.png");
    EXPECT_EQ(list[2], "BV_Baby.png");
    EXPECT_EQ(std::count(list.begin(), list.end(), "Coffee.png"), 1);
    EXPECT_EQ(CategoryAddViewController::builtInIcons().size(), 81u);
}

TEST_P(CategoryAddViewControllerTest, EditingRingsTheIconAndSavingAnswersItUnchanged) {
    SubCategory coffee;
    coffee.key = 7;
    coffee.name = "Coffee";
    coffee.icon = "Coffee.png";
    open(coffee);
    EXPECT_EQ(d.text("textField"), "Coffee");
    ASSERT_FALSE(form->redRing()->isHidden());
    auto ringed = d.find("Coffee.png");
    ASSERT_TRUE(ringed);
    // The ring starts 3 points to the left of the icon it surrounds.
    EXPECT_EQ(form->redRing()->frame().x, ringed->frame().x - 3);
    ASSERT_TRUE(d.tap("Save"));
    ASSERT_EQ(answers.answers.size(), 1u);
    EXPECT_EQ(answers.answers[0].name, "Coffee");
    EXPECT_EQ(answers.answers[0].icon, "Coffee.png");
    EXPECT_EQ(answers.answers[0].subCategoryKey, 7);

    // The recording delegate doesn't close the form, so Cancel can still be tapped on the same
    // screen after Save.
    ASSERT_TRUE(d.tap("Cancel"));
    // Cancel answers as well, but with no name, no icon and no key, even while a subcategory is
    // being edited. The missing name is what tells a cancel from a save.
    EXPECT_FALSE(answers.answers.back().name);
    EXPECT_FALSE(answers.answers.back().icon);
    EXPECT_EQ(answers.answers.back().subCategoryKey, 0);
}

TEST_P(CategoryAddViewControllerTest, AnEmptyNameIsNotSavedAndNoIconIsNone) {
    open();
    ASSERT_TRUE(d.tap("Save"));
    // Saving an empty name gives no answer at all, unlike Cancel, which gives an empty one.
    EXPECT_TRUE(answers.answers.empty());
    ASSERT_TRUE(d.type("textField", "Pets"));
    ASSERT_TRUE(d.tap("Save"));
    ASSERT_EQ(answers.answers.size(), 1u);
    // An icon that was never chosen is answered as a missing value, not as an empty name.
    EXPECT_FALSE(answers.answers[0].icon);
}

TEST_P(CategoryAddViewControllerTest, TheGridHasSixColumnsInA320PointViewAndEightOnAWideTablet) {
    open();
    // Neighbouring columns are 46 points apart on both layouts: 6 + 5 × 46 = 236 for the sixth
    // column, and 28 + 7 × 46 = 350 for the eighth on the tablet.
    const std::vector<double> expected = kind() == ui::DeviceKind::Tablet
                                             ? std::vector<double>{28, 74, 120, 166, 212, 258, 304, 350}
                                             : std::vector<double>{6, 52, 98, 144, 190, 236};
    std::vector<double> xs;
    // The icons of the first row are those at y 6. The ring is a subview of the same scroll view
    // and is left out, so that it can't pass for a column.
    for (const auto& v : form->scrollView()->subviews())
        if (v->frame().y == 6 && v.get() != form->redRing().get()) xs.push_back(v->frame().x);
    EXPECT_EQ(xs, expected);
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, CategoryAddViewControllerTest, testenv::everyDeviceKind(),
                         testenv::deviceKindName);

}  // namespace
