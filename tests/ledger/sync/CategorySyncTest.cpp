/*
 * Tests adding, updating and deleting categories and subcategories, both locally and through
 * operations from a peer. Two traits structs run the shared WriteClassContract, and the
 * CategorySyncTest cases cover the link between parent and child, queued operations, unknown
 * references and failing writes. A record is known across devices by its origin pair, the device
 * it came from and its key there, while local rows refer to each other by local key. The parent's
 * deleteOK flag is the state both classes share: adding a child sets it to N, and removing the
 * last one sets it back to Y.
 */
#include <gtest/gtest.h>

#include "Classes/ledger/sync/CategorySync.h"
#include "Classes/ledger/sync/SubCategorySync.h"
#include "Classes/ledger/sync/SyncStatus.h"
#include "SyncTestSupport.h"
#include "WriteClassContract.h"

namespace {

using namespace synctest;

// One text serves as both name and icon, matching the two entries of kTextFields, so an add has
// nothing further to complete.
struct CategoryWrites {
    static constexpr const char* kTable = "Category";
    static constexpr const char *kAdd = "AddCategory", *kUpdate = "UpdateCategory", *kDelete = "DeleteCategory";
    static inline const std::vector<TextField> kTextFields = {{"categoryName", "name"}, {"iconName", "icon"}};
    static inline const std::vector<std::string> kReferenceIds = {};
    static void completeAdd(SyncOperation&) {}
    static Category withKey(int key) {
        Category category;
        category.key = key;
        return category;
    }
    static int add(const std::string& t) { return CategorySync::addCategory(t, t); }
    static bool update(int key, const std::string& t) { return CategorySync::updateCategory(withKey(key), t, t); }
    static bool remove(int key) { return CategorySync::deleteCategory(withKey(key)); }
};
INSTANTIATE_TYPED_TEST_SUITE_P(Category, WriteClassContract, CategoryWrites);

// A subcategory of the seed's first category; its parent travels by origin pair.
struct SubCategoryWrites {
    static constexpr const char* kTable = "SubCategory";
    static constexpr const char *kAdd = "AddSubCategory", *kUpdate = "UpdateSubCategory",
                                *kDelete = "DeleteSubCategory";
    static inline const std::vector<TextField> kTextFields = {{"subcategoryName", "name"}, {"iconName", "icon"}};
    static inline const std::vector<std::string> kReferenceIds = {"categoryDeviceId"};
    // The lowest category key is looked up on each call, so add, completeAdd and withKey agree on
    // the parent as long as that category stays.
    static int parent() { return number("SELECT min(key) FROM Category;"); }
    // The parent must be sent as its origin pair, since the local key would mean nothing certain
    // on another device.
    static void completeAdd(SyncOperation& op) {
        op.setIdentifier("categoryDeviceId", CategorySync::getDeviceIdForCategoryWithKey(parent()));
        op.setInt("categoryDeviceKey", CategorySync::getDeviceKeyForCategoryWithKey(parent()));
    }
    // catKey is filled in along with the key, because a subcategory's removal also concerns its
    // parent's deleteOK flag.
    static SubCategory withKey(int key) {
        SubCategory subCategory;
        subCategory.key = key;
        subCategory.catKey = parent();
        return subCategory;
    }
    static int add(const std::string& t) { return SubCategorySync::addSubCategory(parent(), t, t); }
    static bool update(int key, const std::string& t) { return SubCategorySync::updateSubCategory(withKey(key), t, t); }
    static bool remove(int key) { return SubCategorySync::deleteSubCategory(withKey(key)); }
};
INSTANTIATE_TYPED_TEST_SUITE_P(SubCategory, WriteClassContract, SubCategoryWrites);

class CategorySyncTest : public SyncTest {
protected:
    // Only the origin pair is set, which is all a delete needs; adds and updates put their names
    // and icons in afterwards.
    static fnd::Value remote(const std::string& operation, int deviceKey) {
        SyncOperation op(operation);
        op.setText("deviceId", kRemote).setInt("deviceKey", deviceKey);
        return op.dictionary();
    }
    // The lookups by origin take this integer key for the peer, not its id text.
    static int remoteKey() { return DbSync::getDeviceIdKey(kRemote); }
    // A row that does not exist yields an empty string, which the tests use to show that a record
    // is gone.
    static std::string row(const std::string& table, int key, const std::string& columns) {
        return value(fnd::format("SELECT %@ FROM %@ WHERE key = %d;", columns, table, key));
    }
};

TEST_F(CategorySyncTest, AddTakesTheNextDisplayOrderAndFlags) {
    // The counts are taken before the adds because display order starts at 0: with 8 categories
    // present, the new one gets seqNum 8.
    int categories = number("SELECT count(*) FROM Category;");
    int subCategories = number("SELECT count(*) FROM SubCategory;");
    int cat = CategorySync::addCategory("Kids' things", "kids.png");
    ASSERT_GT(cat, 0);
    // A record created here is its own origin, so deviceKey equals the local key.
    EXPECT_EQ(row("Category", cat, "name || '|' || icon || '|' || deleteOK || '|' || seqNum || '|' || deviceKey"),
              fnd::format("Kids' things|kids.png|Y|%d|%d", categories, cat));

    int sub = SubCategorySync::addSubCategory(cat, "Toys", "toys.png");
    ASSERT_GT(sub, 0);
    EXPECT_EQ(row("SubCategory", sub, "catKey || '|' || deleteOK || '|' || seqNum || '|' || deviceKey"),
              fnd::format("%d|Y|%d|%d", cat, subCategories, sub));
    EXPECT_EQ(row("Category", cat, "deleteOK"), "N");

    Category category;
    category.key = cat;
    // The call reports success even though the category is kept, so callers cannot take true to
    // mean that the row is gone.
    ASSERT_TRUE(CategorySync::deleteCategory(category));
    EXPECT_EQ(row("Category", cat, "name"), "Kids' things") << "a category with subcategories stays";

    SubCategory subCategory;
    subCategory.key = sub;
    subCategory.catKey = cat;
    // One row is planted in each budget table, so that the check after the delete proves all four
    // are cleared and not merely empty from the start.
    run(fnd::format("INSERT INTO Budget(subCatKey) VALUES(%d);", sub));
    run(fnd::format("INSERT INTO BudgetSettings(subCatKey) VALUES(%d);", sub));
    run(fnd::format("INSERT INTO BudgetHistory(subCatKey) VALUES(%d);", sub));
    run(fnd::format("INSERT INTO BudgetFuture(subCatKey) VALUES(%d);", sub));
    ASSERT_TRUE(SubCategorySync::deleteSubCategory(subCategory));
    EXPECT_EQ(row("SubCategory", sub, "key"), "");
    EXPECT_EQ(row("Category", cat, "deleteOK"), "Y") << "its last subcategory is gone";
    for (const char* table : {"Budget", "BudgetSettings", "BudgetHistory", "BudgetFuture"})
        EXPECT_EQ(number(fnd::format("SELECT count(*) FROM %@ WHERE subCatKey = %d;", table, sub)), 0) << table;

    // The same call that left the category in place earlier now removes it, as no subcategory is
    // left.
    ASSERT_TRUE(CategorySync::deleteCategory(category));
    EXPECT_EQ(row("Category", cat, "key"), "");
}

TEST_F(CategorySyncTest, SubCategoryUsedByAnExpenseStaysButTheDeleteIsQueued) {
    // Joining comes before the writes so that each is queued; the outbox then holds the two adds
    // and the delete, in that order.
    joinGroup();
    int cat = CategorySync::addCategory("Car", "car.png");
    int sub = SubCategorySync::addSubCategory(cat, "Fuel", "fuel.png");
    // This expense entry is what keeps the subcategory from being removed.
    run(fnd::format("INSERT INTO Expense(subCatKey, isDetailEntry, amount) VALUES(%d, 'Y', 10);", sub));
    SubCategory subCategory;
    subCategory.key = sub;
    subCategory.catKey = cat;
    ASSERT_TRUE(SubCategorySync::deleteSubCategory(subCategory));
    EXPECT_EQ(row("SubCategory", sub, "name"), "Fuel");
    // As the subcategory survives, its parent must stay marked as not deletable.
    EXPECT_EQ(row("Category", cat, "deleteOK"), "N");

    auto ops = outbox();
    ASSERT_EQ(ops.size(), 3u);
    EXPECT_EQ(ops[1]["Operation"], fnd::Value("AddSubCategory"));
    // The parent was made on this device, so its origin pair is this device's id and the local
    // key.
    EXPECT_EQ(ops[1]["categoryDeviceId"], fnd::Value(DbSync::getDeviceID()));
    EXPECT_EQ(ops[1]["categoryDeviceKey"], fnd::Value(cat));
    EXPECT_EQ(ops[1]["subcategoryName"], fnd::Value("Fuel"));
    EXPECT_EQ(ops[2]["Operation"], fnd::Value("DeleteSubCategory"));
    EXPECT_EQ(ops[2]["deviceKey"], fnd::Value(sub));
}

TEST_F(CategorySyncTest, LocalUpdatesQueueTheOriginPairOfTheRecord) {
    // The lambda is called on the spot to build the operation inside the list. It runs before
    // joinGroup, and the outbox later holds just the one local update.
    receive({[] {
                fnd::Value op = remote("AddCategory", 70);
                op["categoryName"] = "Remote";
                op["iconName"] = "r.png";
                return op;
            }()},
            1);
    joinGroup();
    // The lookup goes by origin key 70, but the result carries the local key, which updateCategory
    // and row work with.
    Category category = *CategorySync::getCategoryWithDeviceIdKey(remoteKey(), 70);
    ASSERT_TRUE(CategorySync::updateCategory(category, "Remote's own", "n.png"));
    auto ops = outbox();
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0]["Operation"], fnd::Value("UpdateCategory"));
    // A local edit does not make the record this device's own: peers find it by the original pair,
    // so that pair must be sent unchanged.
    EXPECT_EQ(ops[0]["deviceId"], fnd::Value(kRemote));
    EXPECT_EQ(ops[0]["deviceKey"], fnd::Value(70));
    // Text travels with its apostrophes doubled, while the local row holds the plain form.
    EXPECT_EQ(ops[0]["categoryName"], fnd::Value("Remote''s own"));
    EXPECT_EQ(row("Category", category.key, "name"), "Remote's own");
}

TEST_F(CategorySyncTest, ReceivedCategoryAndSubCategoryChanges) {
    fnd::Value addCat = remote("AddCategory", 50);
    // The doubled apostrophe is the wire form and must be stored as a single one, giving "Pets'".
    addCat["categoryName"] = "Pets''";
    addCat["iconName"] = "paw.png";
    fnd::Value addSub = remote("AddSubCategory", 51);
    addSub["categoryDeviceId"] = kRemote;
    // The parent is created by the operation just before it in the same batch, so addCat has to
    // come first for this pair to resolve.
    addSub["categoryDeviceKey"] = 50;
    addSub["subcategoryName"] = "Vet''s bills";
    addSub["iconName"] = "vet.png";
    receive({addCat, addSub}, 1);

    auto category = CategorySync::getCategoryWithDeviceIdKey(remoteKey(), 50);
    ASSERT_TRUE(category);
    EXPECT_EQ(category->name, "Pets'");
    auto sub = SubCategorySync::getSubCategoryWithDeviceIdKey(remoteKey(), 51);
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->name, "Vet's bills");
    EXPECT_EQ(sub->catKey, category->key);
    EXPECT_EQ(row("Category", category->key, "deleteOK"), "N");

    fnd::Value updCat = remote("UpdateCategory", 50);
    updCat["categoryName"] = "Animals";
    updCat["iconName"] = "a.png";
    fnd::Value updSub = remote("UpdateSubCategory", 51);
    // The name would end a quoted SQL string if pasted in raw. It must be stored letter for
    // letter, with the subcategory count unchanged.
    updSub["subcategoryName"] = "'); DELETE FROM SubCategory; --";
    updSub["iconName"] = "v.png";
    int subCount = number("SELECT count(*) FROM SubCategory;");
    // The first batch used sequence 1 and 2, so this one starts at 3 and the deletes at 5, which
    // leaves lastUpdateSeq at 6.
    receive({updCat, updSub}, 3);
    EXPECT_EQ(row("Category", category->key, "name || icon"), "Animalsa.png");
    EXPECT_EQ(row("SubCategory", sub->key, "name"), "'); DELETE FROM SubCategory; --");
    EXPECT_EQ(number("SELECT count(*) FROM SubCategory;"), subCount);

    // The subcategory goes first, because a category that still has one would be kept.
    receive({remote("DeleteSubCategory", 51), remote("DeleteCategory", 50)}, 5);
    EXPECT_FALSE(SubCategorySync::getSubCategoryWithDeviceIdKey(remoteKey(), 51));
    EXPECT_FALSE(CategorySync::getCategoryWithDeviceIdKey(remoteKey(), 50));
    EXPECT_EQ(number("SELECT lastUpdateSeq FROM SyncInfo;"), 6);
}

TEST_F(CategorySyncTest, ReferencesThisDeviceDoesNotHave) {
    fnd::Value addSub = remote("AddSubCategory", 60);
    addSub["categoryDeviceId"] = "0000FFFF-0000-4000-8000-00000000FFFF";  // a device never heard of
    addSub["categoryDeviceKey"] = 3;
    addSub["subcategoryName"] = "Orphan";
    addSub["iconName"] = "o.png";
    receive({addSub}, 1);
    EXPECT_FALSE(SubCategorySync::getSubCategoryWithDeviceIdKey(remoteKey(), 60)) << "no subcategory under category 0";
    // The operation is not dropped silently: the status line tells the user why it was not
    // applied. value_or turns an absent line into a plain mismatch.
    EXPECT_NE(SyncStatus::unappliedLine().value_or("").find("It named a record this device does not have."),
              std::string::npos);

    // A local add under category 0 is accepted, unlike the received one above whose parent could
    // not be resolved.
    int local = SubCategorySync::addSubCategory(0, "Mine", "m.png");
    // This operation names the row by its local key and not by a pair from the peer, and the
    // rename below shows that it is found.
    fnd::Value byLocalKey = remote("UpdateSubCategory", local);
    byLocalKey["deviceId"] = "";
    byLocalKey["subcategoryName"] = "Renamed";
    byLocalKey["iconName"] = "m.png";
    fnd::Value missing = remote("UpdateSubCategory", 12345);
    missing["subcategoryName"] = "Ghost";
    missing["iconName"] = "g.png";
    // Three of the four name records that do not exist. They change nothing, an update does not
    // create its row, and the sequence still moves from 2 to 5.
    receive({byLocalKey, missing, remote("DeleteCategory", 12345), remote("DeleteSubCategory", 12345)}, 2);
    EXPECT_EQ(row("SubCategory", local, "name"), "Renamed");
    EXPECT_EQ(number("SELECT count(*) FROM SubCategory WHERE name = 'Ghost';"), 0);
    EXPECT_EQ(number("SELECT lastUpdateSeq FROM SyncInfo;"), 5);
}

TEST_F(CategorySyncTest, AFailingWriteLeavesNothingBehind) {
    joinGroup();
    int cat = CategorySync::addCategory("Home", "h.png");
    // The queued add of "Home" is cleared, so anything in the outbox at the end could only come
    // from the failed subcategory.
    run("DELETE FROM SyncUpdate;");
    // The failure hits the parent's flag update and not the insert, so the new subcategory row has
    // to be undone as well. In SQLite, ABORT reverts only the failing statement and leaves the
    // transaction open, so the code must roll back itself.
    run("CREATE TRIGGER refuseParent BEFORE UPDATE OF deleteOK ON Category BEGIN SELECT RAISE(ABORT, 'no'); END;");
    int before = number("SELECT count(*) FROM SubCategory;");
    EXPECT_EQ(SubCategorySync::addSubCategory(cat, "Rent", "r.png"), 0);
    EXPECT_FALSE(transactionOpen());
    EXPECT_EQ(number("SELECT count(*) FROM SubCategory;"), before);
    EXPECT_TRUE(outbox().empty());
}

TEST_F(CategorySyncTest, AFailedInsertNeverRewritesAnotherRow) {
    int last = CategorySync::addCategory("Last one", "l.png");
    // SQLite keeps the previous last insert row id when an insert fails. Code that went on to set
    // deviceKey by that id would overwrite the "Last one" row, with 900 in the case of the
    // received add.
    run("CREATE TRIGGER refuseInsert BEFORE INSERT ON Category BEGIN SELECT RAISE(ABORT, 'no'); END;");
    fnd::Value add = remote("AddCategory", 900);
    add["categoryName"] = "Refused";
    add["iconName"] = "r.png";
    receive({add}, 1);
    // The local path is tried as well, since it also has to give a new row its deviceKey.
    EXPECT_EQ(CategorySync::addCategory("Refused too", "r.png"), 0);
    EXPECT_EQ(row("Category", last, "deviceKey"), std::to_string(last)) << "the last row keeps its origin key";
    EXPECT_FALSE(transactionOpen());
}

}  // namespace
