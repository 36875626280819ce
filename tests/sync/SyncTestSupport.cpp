#include "SyncTestSupport.h"

namespace synctest {

void SyncTest::SetUp() {
    DbSync::forgetDeviceIDForTests();
    testenv::DbTest::SetUp();
}

}  // namespace synctest
