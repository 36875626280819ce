/*
 * Gives each sync test its device identity, read afresh or written to Device.uuid before the
 * ledger opens.
 */
#include "SyncTestSupport.h"

#include "Platform/foundation/Files.h"
#include "Platform/foundation/PropertyList.h"
#include "Platform/foundation/RunLoop.h"

namespace synctest {

void SyncTest::SetUp() {
    DbSync::forgetDeviceIDForTests();
    testenv::DbTest::SetUp();
}

void SyncTest::becomeDevice(const std::string& deviceId) {
    fnd::RunLoop::main().reset();
    clearDocuments();
    fnd::Value file;
    file["uuid"] = deviceId;
    ASSERT_TRUE(fnd::PropertyList::write(fnd::Files::documentsPath("Device.uuid"), file));
    // An identifier read earlier would otherwise stay in use and hide the new file.
    DbSync::forgetDeviceIDForTests();
    ASSERT_NE(Utilities::theDateBase(), nullptr);
    fnd::RunLoop::main().advance(1.0);
    ASSERT_EQ(DbSync::getDeviceID(), deviceId);
}

}  // namespace synctest
