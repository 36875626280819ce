/*
 * Checks how system versions are compared and that a test can set another version and return to
 * the default. Versions are compared group by group as numbers, so "9.10" is newer than "9.9", and
 * a missing group counts as zero, so "15" equals "15.0".
 */
#include <gtest/gtest.h>

#include "Platform/ui/Device.h"
#include "UiTestSupport.h"

using namespace ui;

namespace {

class DeviceTest : public ScreenTest {};

TEST_F(DeviceTest, VersionsCompareNumberGroupByNumberGroup) {
    const struct {
        const char *a, *b;
        int order;
    } cases[] = {
        {"10.0", "8.0", 1},   {"8.0", "8.0", 0}, {"7.1", "8.0", -1},    {"10.3", "8.0", 1}, {"13.4", "13.4", 0},
        {"13.3", "13.4", -1}, {"15", "15.0", 0}, {"15.0.1", "15.0", 1}, {"9.10", "9.9", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        const int order = Device::compareVersions(c.a, c.b);
        // Reduces the result to -1, 0 or 1, since the sign is what counts: a result of 5 gives 1 -
        // 0 = 1.
        EXPECT_EQ((order > 0) - (order < 0), c.order);
    }
}

TEST_F(DeviceTest, TheSystemVersionIsFifteenUnlessATestSetsAnother) {
    EXPECT_EQ(Device::systemVersion(), "15.0");
    EXPECT_TRUE(Device::systemVersionIsAtLeast("13.4"));
    Device::setSystemVersion("7.1");
    EXPECT_FALSE(Device::systemVersionIsAtLeast("8.0"));
    Device::reset();
    EXPECT_EQ(Device::systemVersion(), "15.0");
}

}  // namespace
