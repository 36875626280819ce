#pragma once
// The group requests of the sync service, below "/sync/v1/group": the name check, creation,
// joining, the version check, the device list, uploads, downloads and their acknowledgement,
// the change of primary, the removal of a device, and the initial-data hold.
//
// Every request but the name check and creation names its group and carries the group password;
// requests made by a device also carry its identifier, which must be an active device of that
// group. A group's operations are read only through its own name and password.
//
// A password is checked against its group's slow hash once; the group then remembers it, and its
// members are admitted at once. Any other password needs the slow check, which handle() asks for
// in its reply (RelayReply::passwordWork) and which runs off the I/O thread; the request is then
// handled again with the verdict. Such checks are limited per address and per group: past the
// limit the request is refused at once with a back-off. A request of an active device of the group
// (a member: it proved the password when it created or joined the group) is limited by its own
// allowance in place of the group's, and so is a request that names no device from an address
// where the store knows the password was proven right, so that strangers' wrong passwords never
// hold a member back, also right after a restart; a member's own address may still be held back.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>

#include "server/AppVersion.h"
#include "server/AttemptLimiter.h"
#include "server/ChangeSignal.h"
#include "server/GroupStore.h"
#include "server/RelayReply.h"
#include "server/RelayRequest.h"
#include "server/StateHold.h"
#include "wire/SyncLimits.h"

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
    static constexpr const char* kTooManyTries = "Too many wrong passwords; try again later";
    static constexpr const char* kBusy = "Busy; try again later";
    static constexpr const char* kHoldFull = "Too much initial data held; try again in a minute";
    // An upload whose payload unpacks to more than the largest operation (wire::SyncLimits).
    static constexpr const char* kChangeTooLarge = "Change too large";
    static constexpr const char* kRemovedDeviceAsked =
        "Group not deleted: a removed device of the group asked from this address";

    static constexpr std::size_t kBodyLimit = wire::SyncLimits::kUploadBodyBytes;
    // Wrong passwords: each address may try 10 at once, then one every 6 seconds; each group 20 at
    // once, then one every 3 seconds, and each active device of a group as much again for the
    // requests that name it.
    static constexpr double kAddressTries = 10;
    static constexpr double kAddressRefillSeconds = 6;
    static constexpr double kGroupTries = 20;
    static constexpr double kGroupRefillSeconds = 3;
    // How long a removed device's refusal bars its address and connection from deleting the group.
    static constexpr double kRemovedDeviceSeconds = 600;

    struct Settings {
        int baseCheckInterval = 15;
        int extendedCheckInterval = 300;
        double stateHoldSeconds = 60;
        std::size_t stateMaxBytes = 10u << 20;    // of the decoded initial data
        std::size_t stateTotalBytes = 64u << 20;  // of all groups' decoded initial data together
        // Apps below it are refused the version check, uploads, downloads and the initial data.
        AppVersion minimumAppVersion = AppVersion::firstKeepingBooksEqual();
    };

    // The reason an app below the minimum version is refused with: it tells the person to update.
    static std::string updateReason(const AppVersion& minimum);
    // The refusal's field that names that minimum.
    static constexpr const char* kMinimumVersionField = "minimumVersion";

    GroupApi(GroupStore& store, ChangeSignal& signal, Settings settings);

    // `path` holds the segments after "/sync/v1/group".
    RelayReply handle(const RelayRequest& request, std::span<const std::string> path);
    // The largest body the request may carry: the initial data is larger than the rest.
    std::size_t bodyLimit(const std::string& method, std::span<const std::string> path) const;

    // Success when the device is active in the named group and the password is the group's (or
    // the slow check that must come first).
    RelayReply checkMember(const RelayRequest& request, const std::string& groupName, const std::string& password,
                           const std::string& deviceId);

    bool exists(const std::string& groupName) { return store_.group(groupName).has_value(); }

    // Whether a text may stand as an identifier or a name: no control characters.
    static bool validName(const std::string& text);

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
    // The operations after the device's number: the others' ([seq, payload] each), or with `log`
    // every one ([seq, payload, uuid] each), its own and those of the initial data it received too,
    // for a device whose ledger was restored to an earlier place than those.
    RelayReply download(const RelayRequest& request, const std::string& name, bool log = false);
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
    // nullopt when the password is the group's; else the refusal, the back-off or the slow check.
    // `memberId` names the active device of the group that asks, or is empty.
    std::optional<RelayReply> checkPassword(const GroupRecord& group, const std::string& password,
                                            const std::string& memberId);
    // The group allowance a try is taken from: a member's own, that of an address a member was
    // proven from, or the group's.
    std::string groupTryKey(const GroupRecord& group, const std::string& memberId);
    // 0 when the asking address and the group (or member) may try a password now; else the seconds
    // to wait.
    double takeTry(const GroupRecord& group, const std::string& memberId);
    // The key the store keeps for the asking address in the group.
    std::string addressKey(const GroupRecord& group) const;
    // The store remembers that the group's password was proven right from the asking address.
    void noteProvenAddress(const GroupRecord& group);
    void noteRemovedDevice(std::int64_t groupId);
    bool removedDeviceAsked(std::int64_t groupId);
    std::size_t stateTextLimit() const;
    // The refusal of a member whose app, by the version it last named, is below the minimum.
    std::optional<RelayReply> refuseOldApp(const std::string& version) const;
    void deleteGroup(const GroupRecord& group);

    GroupStore& store_;
    ChangeSignal& signal_;
    Settings settings_;
    StateHold states_;
    // Fingerprints of passwords already checked against their group's slow hash.
    std::map<std::int64_t, std::string> checkedPasswords_;
    // Groups and addresses whose proof the store has been told of since the start.
    std::set<std::pair<std::int64_t, std::string>> provenAddresses_;
    AttemptLimiter triesByAddress_{kAddressTries, kAddressRefillSeconds};
    AttemptLimiter triesByGroup_{kGroupTries, kGroupRefillSeconds};
    // "<group>@<address>" and "<group>#<connection>" of removed devices' refusals, with their end.
    std::map<std::string, double> removedDeviceAsked_;
    // The request being handled.
    const RelayRequest* asking_ = nullptr;
};

}  // namespace relay
