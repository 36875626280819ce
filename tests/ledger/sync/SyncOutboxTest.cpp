// The outbox goes out in the order its changes were queued, also once its keys have reached the
// top of what a key may be: a change never goes out before one queued earlier.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/ledger/core/RowKeys.h"
#include "Classes/ledger/sync/PayeeSync.h"
#include "Classes/ledger/sync/SyncOutbox.h"
#include "LiveRelay.h"
#include "SyncTestSupport.h"

namespace {

using namespace synctest;

class SyncOutboxTest : public SyncTest {};

TEST_F(SyncOutboxTest, ChangesGoOutInTheOrderQueuedWhenTheKeysReachTheTop) {
    struct Case {
        const char* name;
        std::vector<long long> keys;  // of the rows already queued, in their order
    };
    const Case cases[] = {
        {"one row at the top", {RowKeys::kLargest}},
        {"rows below it and at the top", {3, 900, RowKeys::kLargest}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        becomeDevice(kDeviceB);
        std::vector<std::string> queued;
        for (long long key : c.keys) {
            queued.push_back("Queued at " + std::to_string(key));
            run(fnd::format(
                "INSERT INTO SyncUpdate (key, updateType, payload, uuid) VALUES (%lld, 'Any', '%@', "
                "'U%lld');",
                key, *SyncOperation::encode(addPayeeOperation(kDeviceB, static_cast<int>(key % 1000), queued.back())),
                key));
        }
        ASSERT_NE(PayeeSync::addPayee("Added now", "", "", "", ""), 0);
        ASSERT_NE(PayeeSync::addPayee("Added after", "", "", "", ""), 0);
        queued.insert(queued.end(), {"Added now", "Added after"});
        std::vector<std::string> names;
        for (const fnd::Value& op : outbox()) names.push_back(op["payeeName"].asString());
        EXPECT_EQ(names, queued);
        EXPECT_EQ(number("SELECT max(key) FROM SyncUpdate;"), static_cast<int>(queued.size()));
    }
}

}  // namespace
