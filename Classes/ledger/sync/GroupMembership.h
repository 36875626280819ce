#pragma once
// What the group screens ask of the sync service, without the screens: the group-name check,
// creating and joining a group, leaving it, the device list, removing a device and making this
// device the primary. Each sends one synchronous request (at most its time-out long) and writes
// SyncInfo or DeviceInfo as the answer says. Main thread, except checkAvailability.
#include <optional>
#include <string>

#include "Platform/foundation/Value.h"

class GroupMembership {
public:
    // The answer of a request: success, or why it failed, for the screen to show.
    struct Outcome {
        bool success = false;
        std::string status;
    };

    // Whether the service answers the name as free; nullopt without a usable reply. Any thread.
    static std::optional<bool> checkAvailability(const std::string& groupName);

    // Why a request that got no "success" failed: the service's reason, or "No connection to the
    // sync service" when no usable reply came.
    static std::string failureReason(const std::optional<fnd::Value>& reply);

    // The service's reason for refusing, as it stands; empty without a usable reply.
    static std::string refusalReason(const std::optional<fnd::Value>& reply);

    // Creates the group with this device as its primary. On "success" SyncInfo holds the group
    // (lastUpdateSeq 0), the sync checks start and the device list is fetched.
    // Status otherwise: "Couldn't create group" (the service's reason is not shown), or "Couldn't create
    // group in DB".
    static Outcome createGroup(const std::string& groupName, const std::string& password, const std::string& email,
                               const std::string& deviceName);
    // Joins the group. As creation; status otherwise: the service's reason (empty when no usable reply
    // came), or "Couldn't join group in DB".
    static Outcome joinGroup(const std::string& groupName, const std::string& password, const std::string& deviceName);

    // Removes this device from the group at the service (the primary deletes the whole group) and,
    // once the service agrees, leaves it here (DbSync::deleteGroup). A failure changes nothing; its
    // status is the failure reason.
    static Outcome leaveGroup();
    // Removes another device from the group and fetches the device list. As leaving.
    static Outcome removeDevice(const std::string& deviceId);
    // Makes this device the primary (the former primary leaves the group) and fetches the device
    // list. As leaving.
    static Outcome changePrimary();
    // Fetches the device list and rewrites DeviceInfo from it. False, changing nothing, without a
    // usable reply.
    static bool refreshDeviceList();
};
