/*
 * Reads this device's identifier once, under a lock, and keeps it in memory for the rest of the
 * process. The property list file comes first and DeviceUID is the fallback. setDeviceID writes
 * only the file, so an identifier already read stays in use until the next start.
 */
#include "Classes/ledger/core/DeviceIdentity.h"

#include <mutex>
#include <optional>

#include "Classes/ledger/core/DeviceUID.h"
#include "Platform/foundation/Files.h"
#include "Platform/foundation/Log.h"
#include "Platform/foundation/PropertyList.h"

namespace {

// The mutex guards deviceId, which is empty until the first getDeviceID fills it.
struct IdentityState {
    std::mutex mutex;
    std::optional<std::string> deviceId;  // read once per process
};

IdentityState& identity() {
    static IdentityState state;
    return state;
}

std::string deviceFilePath() { return fnd::Files::documentsPath("Device.uuid"); }

}  // namespace

std::string DeviceIdentity::getDeviceID() {
    auto& state = identity();
    std::lock_guard lock(state.mutex);
    if (!state.deviceId) {
        std::optional<fnd::Value> file;
        if (fnd::Files::exists(deviceFilePath())) file = fnd::PropertyList::read(deviceFilePath());
        // A file that cannot be read, or whose uuid is missing, empty or no string, leads to
        // DeviceUID as well. checkDeviceID looks only at whether the file exists.
        if (file && (*file)["uuid"].isString() && !(*file)["uuid"].string()->empty())
            state.deviceId = *(*file)["uuid"].string();
        else
            state.deviceId = DeviceUID::uid();
    }
    return *state.deviceId;
}

void DeviceIdentity::forgetDeviceIDForTests() {
    std::lock_guard lock(identity().mutex);
    identity().deviceId.reset();
}

bool DeviceIdentity::setDeviceID(const std::string& deviceId) {
    fnd::Value dict;
    dict["uuid"] = deviceId;
    if (fnd::PropertyList::write(deviceFilePath(), dict)) return true;
    fnd::logf("Couldn't write %@", deviceFilePath());
    return false;
}

bool DeviceIdentity::checkDeviceID() { return fnd::Files::exists(deviceFilePath()); }
