/*
 * Follows the device identifier through its two stores, the keychain and the user defaults.
 * DeviceUID::uid() takes the keychain's value first, then that of the user defaults, makes a new
 * one if both are empty, and fills whichever store lacks it. The tests prepare the stores with
 * setValue, ask for the identifier and then look into each store directly.
 */
#include <gtest/gtest.h>

#include <regex>

#include "Classes/ledger/core/DeviceUID.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/UserDefaults.h"
#include "Platform/services/Keychain.h"
#include "support/TestEnv.h"

namespace {

class DeviceUIDTest : public testenv::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // Beside the Documents folder, as on a device: clearing the app's data leaves it.
        svc::Keychain::setStoreFile(fnd::Files::documentsDir() + ".test.keychain");
        // A file left by an earlier run would supply an identifier and spoil the tests that need
        // an empty keychain.
        fnd::Files::remove(svc::Keychain::storeFile());
    }
    void TearDown() override {
        // The file must go before the path is reset, because storeFile() is what names it.
        fnd::Files::remove(svc::Keychain::storeFile());
        svc::Keychain::setStoreFile({});
        AppTest::TearDown();
    }
    static std::optional<std::string> keychain() { return DeviceUID::valueForKeychainKey("deviceUID", "deviceUID"); }
    static std::optional<std::string> defaults() { return DeviceUID::valueForUserDefaultsKey("deviceUID"); }
};

TEST_F(DeviceUIDTest, ANewDeviceMakesOneIdentifierAndKeepsItInBothStores) {
    const std::string uid = DeviceUID::uid();
    // The form of a random UUID: the third group starts with version 4, the fourth with 8, 9, A or
    // B.
    EXPECT_TRUE(
        std::regex_match(uid, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")))
        << uid;
    EXPECT_EQ(keychain(), uid);
    EXPECT_EQ(defaults(), uid);
    EXPECT_EQ(DeviceUID::uid(), uid);
    EXPECT_NE(DeviceUID::randomUUID(), DeviceUID::randomUUID());
}

TEST_F(DeviceUIDTest, AReinstalledAppGetsTheKeychainIdentifierBack) {
    // With three arguments setValue writes to the keychain, with two to the user defaults.
    DeviceUID::setValue("KEYCHAIN-ID", "deviceUID", "deviceUID");
    EXPECT_EQ(DeviceUID::uid(), "KEYCHAIN-ID");
    EXPECT_EQ(defaults(), "KEYCHAIN-ID");
}

TEST_F(DeviceUIDTest, TheUserDefaultsFillAnEmptyKeychain) {
    DeviceUID::setValue("DEFAULTS-ID", "deviceUID");
    EXPECT_EQ(DeviceUID::uid(), "DEFAULTS-ID");
    EXPECT_EQ(keychain(), "DEFAULTS-ID");
}

TEST_F(DeviceUIDTest, TheKeychainWinsAndNeitherStoreIsOverwritten) {
    DeviceUID::setValue("DEFAULTS-ID", "deviceUID");
    DeviceUID::setValue("KEYCHAIN-ID", "deviceUID", "deviceUID");
    DeviceUID device("deviceUID");
    EXPECT_EQ(device.uidKey(), "deviceUID");
    EXPECT_EQ(device.identifier(), "KEYCHAIN-ID");
    // Only an empty store is filled; a differing value is left as it is.
    EXPECT_EQ(defaults(), "DEFAULTS-ID");
}

TEST_F(DeviceUIDTest, RemovingTheAppsDataKeepsTheIdentifier) {
    const std::string uid = DeviceUID::uid();
    // The keychain file lies beside the Documents folder and survives, so the next uid() call
    // restores the user defaults from it.
    clearDocuments();  // the user defaults go with the app's data
    EXPECT_FALSE(defaults());
    EXPECT_EQ(DeviceUID::uid(), uid);
    EXPECT_EQ(defaults(), uid);
}

}  // namespace
