// The store below the requests: transactions that nest, as the service's batches of requests use
// them, and the cut of a download by bytes.
#include <gtest/gtest.h>

#include "server/GroupStore.h"
#include "server/RelayFixture.h"
#include "server/StoreTransaction.h"

namespace relaytest {
namespace {

using relay::GroupStore;
using relay::StoreTransaction;

class GroupStoreTest : public ::testing::Test {
protected:
    // Creates a group with dev-A as its first device and reads it back by name to get the id.
    // EXPECT is used because gtest's ASSERT macros need a function returning void.
    std::int64_t makeGroup(const std::string& name) {
        relay::GroupRecord group;
        group.name = name;
        group.password.salt = "salt";
        group.password.hash = "hash";
        relay::DeviceRecord primary;
        primary.deviceId = "dev-A";
        EXPECT_TRUE(store.createGroup(group, primary));
        return store.group(name)->id;
    }

    // Must stay above store: members are built in order and destroyed in reverse, so the directory
    // outlives the store using it.
    TempDir dir;
    GroupStore store{dir.path()};
};

TEST_F(GroupStoreTest, APartThatFailsUndoesOnlyItsOwnWrites) {
    StoreTransaction batch(store.statements());
    const std::int64_t kept = makeGroup("Kept");
    {
        // Nested in batch; leaving the scope without commit() takes back the group and its
        // operation, while Kept, written earlier in batch, stays.
        StoreTransaction part(store.statements());
        const std::int64_t undone = makeGroup("Undone");
        store.appendOperation(undone, {0, "dev-A", "p"}, "U-1", "Any", 0);
    }  // not committed
    store.appendOperation(kept, {0, "dev-A", "p"}, "U-1", "Any", 0);
    batch.commit();

    EXPECT_FALSE(store.group("Undone"));
    ASSERT_TRUE(store.group("Kept"));
    EXPECT_EQ(store.lastSeq(kept), 1);
}

TEST_F(GroupStoreTest, TheFirstOperationGoesOutWhateverItsSize) {
    const std::int64_t id = makeGroup("Family");
    for (const char* uuid : {"U-1", "U-2", "U-3"})
        store.appendOperation(id, {0, "dev-A", std::string(100, 'x')}, uuid, "Any", 0);
    relay::DeviceRecord reader;
    reader.deviceId = "dev-B";
    // Each payload is 100 characters. A budget of 10 is below even one, yet one operation is
    // returned, so a reader can't get stuck; 204 has room for two, 1000 for all three.
    struct Case {
        std::size_t budget;
        std::size_t count;
    } const cases[] = {{10, 1}, {102, 1}, {204, 2}, {1000, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.budget);
        EXPECT_EQ(store.operationsFor(id, reader, 0, 100, c.budget).size(), c.count);
    }
    EXPECT_EQ(store.operationsFor(id, reader, 0, 2, 1000).size(), 2u) << "the count still limits";
}

TEST_F(GroupStoreTest, KeepsTheLatestProvenAddressesOfAGroupUntilItIsDeleted) {
    const std::int64_t family = makeGroup("Family");
    const std::int64_t other = makeGroup("Other");
    const auto key = [](std::size_t i) { return "key-" + std::to_string(i); };
    // The <= adds one entry more than the limit. Times rise with i, so key(0) is the oldest and
    // the one dropped.
    for (std::size_t i = 0; i <= GroupStore::kProvenAddresses; ++i) store.noteProvenAddress(family, key(i), 100.0 + i);
    // Time 1 is older than all of family's entries, so a limit by age across groups would not
    // spare this one.
    store.noteProvenAddress(other, key(0), 1);

    EXPECT_FALSE(store.provenAddress(family, key(0))) << "the oldest made room";
    EXPECT_TRUE(store.provenAddress(family, key(1)));
    EXPECT_TRUE(store.provenAddress(family, key(GroupStore::kProvenAddresses)));
    EXPECT_TRUE(store.provenAddress(other, key(0))) << "each group keeps its own";
    store.deleteGroup(family);
    // key(1) was found before the deletion, so its absence now comes from deleteGroup and not from
    // the limit.
    EXPECT_FALSE(store.provenAddress(family, key(1)));
    EXPECT_TRUE(store.provenAddress(other, key(0)));
}

}  // namespace
}  // namespace relaytest
