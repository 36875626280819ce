#pragma once
// The group requests of the sync service, below "/sync/v1/group": the name check, creation,
// joining, the version check, the device list, uploads, downloads and their acknowledgement,
// the change of primary, the removal of a device, and the initial-data hold.
//
// Every request but the name check and creation names its group and carries the group password;
// requests made by a device also carry its identifier, which must be an active device of that
// group. A group's operations are read only through its own name and password.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "server/ChangeSignal.h"
#include "server/GroupStore.h"
#include "server/RelayReply.h"
#include "server/RelayRequest.h"
#include "server/StateHold.h"

namespace relay {

class GroupApi {
public:
    // Reasons of refusals, as the app reads them. A device leaves its group on kNotInGroup.
    static constexpr const char* kNotInGroup = "Device not in the group";
    static constexpr const char* kWrongPassword = "Incorrect group password";
    static constexpr const char* kGroupNotFound = "Group not found";
    static constexpr const char* kNameTaken = "Group name not available";
    static constexpr const char* kBadDigest = "Invalid digest";
    static constexpr const char* kNoSecondary = "No secondary device in the group";
    static constexpr const char* kStateTooLarge = "Initial data too large";
    static constexpr const char* kNoState = "No initial data";

    static constexpr std::int64_t kMaxBatch = 100;
    static constexpr std::size_t kBodyLimit = 1u << 20;

    struct Settings {
        int baseCheckInterval = 15;
        int extendedCheckInterval = 300;
        double stateHoldSeconds = 60;
        std::size_t stateMaxBytes = 10u << 20;  // of the decoded initial data
    };

    GroupApi(GroupStore& store, ChangeSignal& signal, Settings settings);

    // `path` holds the segments after "/sync/v1/group".
    RelayReply handle(const RelayRequest& request, std::span<const std::string> path);
    // The largest body the request may carry: the initial data is larger than the rest.
    std::size_t bodyLimit(const std::string& method, std::span<const std::string> path) const;

    // Success when the device is active in the named group and the password is the group's.
    RelayReply checkMember(const std::string& groupName, const std::string& password, const std::string& deviceId);

private:
    class Fields;
    struct Member {
        GroupRecord group;
        DeviceRecord device;
    };

    RelayReply checkName(const std::string& name);
    RelayReply createGroup(const RelayRequest& request);
    RelayReply join(const RelayRequest& request, const std::string& name);
    RelayReply checkVersion(const RelayRequest& request, const std::string& name);
    RelayReply deviceList(const RelayRequest& request, const std::string& name);
    RelayReply upload(const RelayRequest& request, const std::string& name);
    RelayReply download(const RelayRequest& request, const std::string& name);
    RelayReply acknowledge(const RelayRequest& request, const std::string& name, const std::string& deviceId);
    RelayReply makePrimary(const RelayRequest& request, const std::string& name);
    RelayReply removeDevice(const RelayRequest& request, const std::string& name, const std::string& deviceId);
    RelayReply sendState(const RelayRequest& request, const std::string& name);
    RelayReply receiveState(const RelayRequest& request, const std::string& name);

    // The group when the name is valid, the group exists and the password is its own; else the refusal.
    std::optional<RelayReply> admitGroup(const std::string& name, const std::string& password, GroupRecord& group);
    // As admitGroup, and the device must be active in the group.
    std::optional<RelayReply> admitMember(const std::string& name, const std::string& password,
                                          const std::string& deviceId, Member& member);
    // The group whose password the request's "pwd" is, once its other fields were read.
    std::optional<RelayReply> admitGroup(Fields& fields, const std::string& name, GroupRecord& group);
    // The member that the request's "pwd" and "deviceId" name, once its other fields were read.
    std::optional<RelayReply> admitMember(Fields& fields, const std::string& name, Member& member);
    bool passwordMatches(const GroupRecord& group, const std::string& password);
    std::size_t stateTextLimit() const;
    void deleteGroup(const GroupRecord& group);

    GroupStore& store_;
    ChangeSignal& signal_;
    Settings settings_;
    StateHold states_;
    // Fingerprints of passwords already checked against their group's slow hash.
    std::map<std::int64_t, std::string> checkedPasswords_;
};

}  // namespace relay
