/*
 * Plays three devices in turn within one process and checks that a change travels from its maker
 * through an editor to a third device. A's queued operations become a batch numbered 1 to 3, B
 * applies it and edits the payee, and C applies A's batch and then B's. Records are found on each
 * device by their origin, A's identifier with A's key, because local keys may differ.
 */
#include <gtest/gtest.h>

#include "Classes/ledger/sync/CategorySync.h"
#include "Classes/ledger/sync/PayeeSync.h"
#include "Classes/ledger/sync/SubCategorySync.h"
#include "SyncTestSupport.h"

namespace {

using namespace synctest;

class ThreeDeviceTest : public SyncTest {};

TEST_F(ThreeDeviceTest, ChangesMadeOnOneDeviceAndEditedOnAnotherReachTheThird) {
    becomeDevice(kDeviceA);
    int catA = CategorySync::addCategory("Kids' things", "kids.png");
    int subA = SubCategorySync::addSubCategory(catA, "Toys", "toys.png");
    int payeeA = PayeeSync::addPayee("Bob's Shop", "", "", "", "Bob's notes");
    // Taken before the next becomeDevice, which starts a fresh ledger with an empty outbox.
    fnd::ValueList fromA = uploaded(1);
    ASSERT_EQ(fromA.size(), 3u);

    becomeDevice(kDeviceB);
    DbSync::applyDownloadedBatch(fromA);
    int aOnB = DbSync::getDeviceIdKey(kDeviceA);
    auto payeeOnB = PayeeSync::getPayeeWithDeviceIdKey(aOnB, payeeA);
    ASSERT_TRUE(payeeOnB);
    EXPECT_EQ(payeeOnB->name, "Bob's Shop");
    auto subOnB = SubCategorySync::getSubCategoryWithDeviceIdKey(aOnB, subA);
    ASSERT_TRUE(subOnB);
    // The category arrives named by A's key and must be stored under B's own key for it.
    EXPECT_EQ(subOnB->catKey, CategorySync::getCategoryKeyWithDeviceId(kDeviceA, catA));
    EXPECT_TRUE(outbox().empty());

    ASSERT_TRUE(PayeeSync::updatePayee(*payeeOnB, "Bob's Store", "", "", "", "Bob's notes"));
    auto fromB = outbox();
    ASSERT_EQ(fromB.size(), 1u);
    EXPECT_EQ(fromB[0]["deviceId"], fnd::Value(kDeviceA)) << "the record's origin, not the editor";
    EXPECT_EQ(fromB[0]["deviceKey"], fnd::Value(payeeA));
    // Number 4 follows A's 1 to 3; C would skip a number it has already stored.
    fnd::ValueList batchFromB = uploaded(4);

    becomeDevice("0000000C-0000-4000-8000-00000000000C");
    DbSync::applyDownloadedBatch(fromA);
    DbSync::applyDownloadedBatch(batchFromB);
    auto payeeOnC = PayeeSync::getPayeeWithDeviceIdKey(DbSync::getDeviceIdKey(kDeviceA), payeeA);
    ASSERT_TRUE(payeeOnC);
    EXPECT_EQ(payeeOnC->name, "Bob's Store");
    EXPECT_EQ(value(fnd::format("SELECT notes FROM Payee WHERE key = %d;", payeeOnC->key)), "Bob's notes");
    EXPECT_EQ(number("SELECT lastUpdateSeq FROM SyncInfo;"), 4);
}

}  // namespace
