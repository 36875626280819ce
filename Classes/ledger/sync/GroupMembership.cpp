/*
 * Carries out group membership as requests to the sync service, followed by local bookkeeping.
 * Each operation that changes membership sends its request first and touches the local database
 * only after a "success" reply, so a refusal leaves SyncInfo as it was. Creating and joining store
 * the group name and password there; leaving, removing a device, changing the primary and fetching
 * the list read them back to build their paths, so they need a group already stored.
 */
#include "Classes/ledger/sync/GroupMembership.h"

#include "Classes/ledger/core/Utilities.h"
#include "Classes/ledger/sync/DbSync.h"
#include "Classes/ledger/sync/SyncServer.h"
#include "Platform/foundation/Localize.h"
#include "Platform/foundation/Sql.h"
#include "wire/GroupDigest.h"

namespace {

// What creation and joining both send.
fnd::Value entryBody(const std::string& name, const std::string& pwd, const std::string& deviceName) {
    const std::string deviceId = DbSync::getDeviceID();
    fnd::Value body;
    body["groupName"] = name;
    body["pwd"] = pwd;
    body["deviceId"] = deviceId;
    body["deviceName"] = deviceName;
    // The digest takes the same name, password and device id that the body carries; change one of
    // them and the digest must be computed anew.
    body["digest"] = wire::GroupDigest::compute(name, pwd, deviceId);
    body["myVersion"] = SyncServer::appVersion();
    return body;
}

// A new group numbers its changes afresh: nothing this device kept of its part in an earlier one
// counts in it.
void startSyncing() {
    // Both callers come here only after their SyncInfo update has succeeded, so the new name and
    // password are stored before the checks start.
    DbSync::forgetOwnSync();
    DbSync::startSyncChecks();
    DbSync::updateDeviceList();
}

// Every part is escaped on its own: device "A/1" and password "p&q" give
// "/device/A%2F1/?pwd=p%26q". The later escaping of the whole path leaves "%" alone, so nothing is
// escaped twice.
std::optional<fnd::Value> deleteDevice(const std::string& deviceId) {
    return SyncServer::doDeleteRequest(SyncServer::groupPath(
        SyncServer::getGroupName(),
        "/device/" + SyncServer::escape(deviceId) + "/?pwd=" + SyncServer::escape(SyncServer::getGroupPassword())));
}

GroupMembership::Outcome membershipFailed(const std::optional<fnd::Value>& reply) {
    return {false, GroupMembership::failureReason(reply)};
}

}  // namespace

std::optional<bool> GroupMembership::checkAvailability(const std::string& name) {
    // An empty name would make the path "sync/v1/group/", the one createGroup posts to, so no
    // request is sent.
    if (name.empty()) return std::nullopt;
    const auto reply = SyncServer::doGetRequest(SyncServer::groupPath(name));
    if (!reply || !reply->isDict()) return std::nullopt;
    // Only the exact text "available" gives true; another result counts as not free, while a reply
    // that is no dictionary stays unknown.
    return (*reply)["result"] == fnd::Value("available");
}

std::string GroupMembership::failureReason(const std::optional<fnd::Value>& reply) {
    // A dictionary whose reason is empty or not text also falls through to the connection message.
    if (reply && reply->isDict())
        if (const std::string* reason = (*reply)["reason"].string(); reason && !reason->empty()) return *reason;
    return L("No connection to the sync service");
}

std::string GroupMembership::refusalReason(const std::optional<fnd::Value>& reply) {
    if (!reply || !reply->isDict()) return {};
    const std::string* reason = (*reply)["reason"].string();
    return reason ? *reason : std::string();
}

GroupMembership::Outcome GroupMembership::createGroup(const std::string& name, const std::string& pwd,
                                                      const std::string& email, const std::string& deviceName) {
    fnd::Value body = entryBody(name, pwd, deviceName);
    body["passwordEmail"] = email;
    const auto reply = SyncServer::doPostRequest("sync/v1/group/", body);
    if (!SyncServer::succeeded(reply)) return {false, L("Couldn't create group")};
    // SyncInfo is used as a single row, so the update needs no WHERE.
    if (!Utilities::runSql(
            fnd::sql("UPDATE SyncInfo SET inAGroup='Y', groupName=%@, password=%@, passwordEmail=%@, "
                     "lastUpdateSeq = 0, lastSync=datetime('now', 'localtime'), enforceRestrictions = 'N';",
                     name, pwd, email),
            "Couldn't create group"))
        return {false, L("Couldn't create group in DB")};
    startSyncing();
    return {true, ""};
}

GroupMembership::Outcome GroupMembership::joinGroup(const std::string& name, const std::string& pwd,
                                                    const std::string& deviceName) {
    // Joining means posting this device below the group's own path, where creation posts to the
    // path without a name.
    const auto reply =
        SyncServer::doPostRequest(SyncServer::groupPath(name, "/device/"), entryBody(name, pwd, deviceName));
    if (!SyncServer::succeeded(reply)) return {false, refusalReason(reply)};
    // Unlike creation, this leaves passwordEmail as it stands, because joining is given no
    // address.
    if (!Utilities::runSql(
            fnd::sql("UPDATE SyncInfo SET inAGroup='Y', groupName=%@, password=%@, "
                     "lastSync=datetime('now', 'localtime'), lastUpdateSeq = 0, enforceRestrictions = 'N';",
                     name, pwd),
            "Couldn't join group"))
        return {false, L("Couldn't join group in DB")};
    startSyncing();
    return {true, ""};
}

GroupMembership::Outcome GroupMembership::leaveGroup() {
    const auto reply = deleteDevice(DbSync::getDeviceID());
    if (!SyncServer::succeeded(reply)) return membershipFailed(reply);
    // Comes last because the request above still needs the group name and password from SyncInfo.
    DbSync::deleteGroup();
    return {true, ""};
}

GroupMembership::Outcome GroupMembership::removeDevice(const std::string& deviceId) {
    const auto reply = deleteDevice(deviceId);
    if (!SyncServer::succeeded(reply)) return membershipFailed(reply);
    // The result is ignored on purpose of the outcome: the device is removed at the service even
    // if fetching the list fails, and DeviceInfo then keeps its earlier rows.
    refreshDeviceList();
    return {true, ""};
}

GroupMembership::Outcome GroupMembership::changePrimary() {
    const auto reply = SyncServer::doGetRequest(SyncServer::groupPath(
        SyncServer::getGroupName(), "/primary?pwd=" + SyncServer::escape(SyncServer::getGroupPassword()) +
                                        "&deviceId=" + SyncServer::escape(DbSync::getDeviceID())));
    if (!SyncServer::succeeded(reply)) return membershipFailed(reply);
    refreshDeviceList();
    return {true, ""};
}

bool GroupMembership::refreshDeviceList() {
    const auto reply = SyncServer::doGetRequest(SyncServer::groupPath(
        SyncServer::getGroupName(), "/device?pwd=" + SyncServer::escape(SyncServer::getGroupPassword())));
    // This reply is a bare list without a "result", so succeeded() would reject it.
    if (!reply || !reply->isList()) return false;
    DbSync::storeDeviceList(*reply->list());
    return true;
}
