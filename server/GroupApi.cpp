/*
 * Answers the group requests: it reads the fields, admits the caller by the group's password and,
 * where a device acts for itself, by its active membership, and then works on the store, the held
 * initial data and the change signal. The slow password hashing is not done here: a request with a
 * password not yet known to be right gets a reply asking for that work, and runs through the same
 * handler again once it carries a verdict. So whatever stands before the password check must be
 * harmless to repeat. The helpers read the current request through asking_, which handle and
 * checkMember set first.
 */
#include "server/GroupApi.h"

#include <charconv>

#include "Platform/foundation/Base64.h"
#include "Platform/foundation/Clock.h"
#include "Platform/foundation/Log.h"
#include "server/JsonBody.h"
#include "server/LogText.h"
#include "wire/GroupDigest.h"
#include "wire/SyncLimits.h"

namespace relay {
namespace {

// These bounds count bytes, not characters: a name of two-byte UTF-8 letters reaches 128 at 64
// letters.
constexpr std::size_t kMaxName = 128;
constexpr std::size_t kMaxPassword = 128;
constexpr std::size_t kMaxDeviceId = 64;
constexpr std::size_t kMaxDeviceName = 128;
constexpr std::size_t kMaxEmail = 254;
constexpr std::size_t kMaxVersion = 32;
constexpr std::size_t kMaxUpdateType = 32;
constexpr std::size_t kMaxDigest = 64;

}  // namespace

// The fields of one request, from its JSON body or from its query, checked as they are read.
// The first field that is missing or wrong is remembered for the refusal.
class GroupApi::Fields {
public:
    // Picks where the fields come from. A body already parsed with the request is used in place;
    // otherwise the text is parsed here and kept in parsed_. With fromBody false nothing is parsed
    // and the fields are read from the query.
    explicit Fields(const RelayRequest& request, bool fromBody) : request_(request), fromBody_(fromBody) {
        if (!fromBody_) return;
        if (request.json) {
            body_ = &*request.json;
            return;
        }
        std::string reason;
        // An error already recorded for the body is passed on without parsing again. After either
        // failure body_ still points at the empty parsed_, so the reads that follow have a value
        // to look in, and refusal() reports the body's error ahead of any field.
        if (auto parsed = request.jsonError.empty() ? JsonBody::parseObject(request.body, &reason) : std::nullopt)
            body_ = &parsed_.emplace(std::move(*parsed));
        else
            bodyError_ = request.jsonError.empty() ? reason : request.jsonError;
    }

    // A text of at most maxBytes bytes; `allowEmpty` false refuses "".
    std::string text(const std::string& key, std::size_t maxBytes, bool allowEmpty = false) {
        // A missing, oversized or wrongly empty field is noted and read as "", and the caller
        // carries on. That lets a handler read its fields in a row and ask refusal() once, but no
        // value may be acted on before that.
        std::optional<std::string> value;
        if (fromBody_)
            value = JsonBody::text(*body_, key, maxBytes);
        else if ((value = request_.target.query(key)) && value->size() > maxBytes)
            value.reset();
        if (!value || (!allowEmpty && value->empty())) fail(key);
        return value.value_or("");
    }

    // A text that may be absent ("" then).
    std::string optionalText(const std::string& key, std::size_t maxBytes) {
        // Presence is asked first because text() treats a missing key as an error. A field that is
        // present but too long is still refused.
        const bool present = fromBody_ ? body_->contains(key) : request_.target.query(key).has_value();
        return present ? text(key, maxBytes, true) : std::string();
    }

    // An identifier or a name: a text without control characters.
    std::string name(const std::string& key, std::size_t maxBytes, bool allowEmpty = false) {
        std::string value = text(key, maxBytes, allowEmpty);
        if (!GroupApi::validName(value)) fail(key);
        return value;
    }

    std::string optionalName(const std::string& key, std::size_t maxBytes) {
        std::string value = optionalText(key, maxBytes);
        if (!GroupApi::validName(value)) fail(key);
        return value;
    }

    std::int64_t integer(const std::string& key) {
        std::optional<std::int64_t> value;
        if (fromBody_) {
            value = JsonBody::integer(*body_, key);
        } else if (const auto text = request_.target.query(key)) {
            std::int64_t n = 0;
            const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), n);
            // Parsing stops at the first character that does not fit, so the end check is what
            // refuses "12x". A number too large for 64 bits sets ec and is refused, not clipped.
            // "-5" is accepted.
            if (ec == std::errc() && end == text->data() + text->size() && !text->empty()) value = n;
        }
        if (!value) fail(key);
        return value.value_or(0);
    }

    // The body's "groupName", when sent, must name the group of the address.
    void sameGroup(const std::string& name) {
        // Inside this method the parameter hides the reader of the same name, hence this->name. A
        // body without the key passes, as the address already names the group.
        if (fromBody_ && body_->contains("groupName") && this->name("groupName", kMaxName) != name) fail("groupName");
    }

    std::optional<RelayReply> refusal() const {
        if (!bodyError_.empty()) return RelayReply::refusal(400, bodyError_);
        if (!bad_.empty()) return RelayReply::refusal(400, "Missing or invalid field: " + bad_);
        return std::nullopt;
    }

private:
    void fail(const std::string& key) {
        // Later failures do not overwrite the first, so the order in which a handler reads its
        // fields decides which one the reply names.
        if (bad_.empty()) bad_ = key;
    }

    // Held by reference, and body_ may point into the request or into this object's own parsed_.
    // So a Fields must not outlive its request, and a copy would keep pointing into the object it
    // was copied from.
    const RelayRequest& request_;
    bool fromBody_;
    std::optional<fnd::Value> parsed_;
    const fnd::Value* body_ = &parsed_.emplace();  // the request's body, or parsed_
    std::string bodyError_;
    std::string bad_;
};

namespace {

// Names come from the app's form, which refuses "/" and "?"; control characters are refused here too.
bool validGroupName(const std::string& name) {
    return !name.empty() && name.size() <= kMaxName && name.find_first_of("/?") == std::string::npos &&
           GroupApi::validName(name);
}

bool validDeviceId(const std::string& id) {
    // createGroup and join both ask this before storing a device, so neither can store the id "0".
    // Requests that skip the check and look an id up are still refused unless the store has an
    // active device by that id.
    return !id.empty() && id != "0" && id.size() <= kMaxDeviceId && GroupApi::validName(id);
}

RelayReply invalidDeviceId() { return RelayReply::refusal(400, "Missing or invalid field: deviceId"); }

const char* flag(bool on) { return on ? "Y" : "N"; }

}  // namespace

GroupApi::GroupApi(GroupStore& store, ChangeSignal& signal, Settings settings)
    : store_(store),
      signal_(signal),
      settings_(settings),
      states_(settings.stateHoldSeconds, settings.stateTotalBytes) {}

bool GroupApi::validName(const std::string& text) { return !LogText::hasControl(text); }

std::string GroupApi::updateReason(const AppVersion& minimum) {
    return "This version of Brivane can no longer sync with your family. Update Brivane to version " + minimum.text() +
           " or later to sync again.";
}

std::optional<RelayReply> GroupApi::refuseOldApp(const std::string& version) const {
    // Reached after admission, so the caller has already shown the group's password. Most callers
    // pass the version stored for the device rather than one from the request; checkVersion passes
    // the one just sent.
    if (!settings_.minimumAppVersion.above(version)) return std::nullopt;
    // The version asked for, beside the reason: the app knows by it that it must stop syncing, whatever
    // it asked.
    return RelayReply::json(fnd::ValueDict{{"result", "failure"},
                                           {"reason", updateReason(settings_.minimumAppVersion)},
                                           {kMinimumVersionField, settings_.minimumAppVersion.text()}},
                            403);
}

// Base64 turns each started group of 3 bytes into 4 characters, so the division has to round up:
// 10 bytes give 12 / 3 = 4 groups and 16 characters, where plain 10 / 3 would allow just 12.
std::size_t GroupApi::stateTextLimit() const { return (settings_.stateMaxBytes + 2) / 3 * 4; }

// Gives the body size to accept for a route, judged from method and path alone. With stateMaxBytes
// at 3,000,000 the initial data may take 4,000,000 characters, and the 128 KiB on top makes
// 4,131,072.
std::size_t GroupApi::bodyLimit(const std::string& method, std::span<const std::string> path) const {
    // The initial data's Base64 text, and room for the other fields of its body.
    if (method == "POST" && path.size() == 2 && path[1] == "state") return stateTextLimit() + (128u << 10);
    return kBodyLimit;
}

RelayReply GroupApi::handle(const RelayRequest& request, std::span<const std::string> path) {
    // Set before routing, since the password helpers read the verdict, the peer and the connection
    // through it. It points at the caller's request and is good just for the length of this call.
    asking_ = &request;
    const std::string& m = request.method;
    const std::size_t n = path.size();
    if (n == 0 && m == "POST") return createGroup(request);
    if (n == 1 && m == "GET") return checkName(path[0]);
    if (n == 2) {
        const std::string& what = path[1];
        if (what == "device" && m == "POST") return join(request, path[0]);
        if (what == "device" && m == "GET") return deviceList(request, path[0]);
        if (what == "version" && m == "PUT") return checkVersion(request, path[0]);
        if (what == "update" && m == "POST") return upload(request, path[0]);
        if (what == "update" && m == "GET") return download(request, path[0]);
        // The log is the same listing as the download, with each operation's uuid added.
        if (what == "log" && m == "GET") return download(request, path[0], true);
        if (what == "primary" && m == "GET") return makePrimary(request, path[0]);
        if (what == "state" && m == "POST") return sendState(request, path[0]);
        if (what == "state" && m == "GET") return receiveState(request, path[0]);
    }
    if (n == 3 && path[1] == "device") {
        if (m == "PUT") return acknowledge(request, path[0], path[2]);
        if (m == "DELETE") return removeDevice(request, path[0], path[2]);
    }
    // A known path with the wrong method ends here too, and so gets 404.
    return RelayReply::refusal(404, "No such request");
}

std::optional<RelayReply> GroupApi::checkPassword(const GroupRecord& group, const std::string& password,
                                                  const std::string& memberId) {
    // There are three ways through. A fingerprint that matched before passes at once; a verdict
    // carried by the request is used if it fits this group and password; otherwise a try is taken
    // and the reply asks for the hashing. nullopt means the password is right, and any other
    // result must be returned to the client as it is.
    const std::string fingerprint = group.password.fingerprint(password);
    const auto known = checkedPasswords_.find(group.id);
    // One fingerprint is kept for each group, and it is written just below a verdict that matched.
    // A wrong password therefore never replaces the right one, and a device that keeps asking with
    // the right one costs neither a try nor a hash.
    if (known != checkedPasswords_.end() && known->second == fingerprint) {
        noteProvenAddress(group);
        return std::nullopt;
    }

    const auto& verdict = asking_->verdict;
    // The hashing happens between two passes, and the group may have been deleted or created anew
    // meanwhile. Id, salt and fingerprint together tie the verdict to the record just read and the
    // password just sent. One with made set holds a new group's hash, not the result of a check.
    if (verdict && !verdict->made && verdict->groupId == group.id && verdict->salt == group.password.salt &&
        verdict->fingerprint == fingerprint) {
        // The try taken on the first pass stays spent; that is how wrong passwords use up the
        // allowance.
        if (!verdict->matches) return RelayReply::refusal(403, kWrongPassword);
        checkedPasswords_[group.id] = fingerprint;
        // A right password costs no try.
        triesByAddress_.giveBack(asking_->peer);
        triesByGroup_.giveBack(groupTryKey(group, memberId));
        // This must follow the give-back. Once the address is noted as proven, groupTryKey answers
        // "7@" and the peer instead of "7", and the try would go back to an allowance it was not
        // taken from.
        noteProvenAddress(group);
        return std::nullopt;
    }
    // Checked once already, against a group that has changed since: one check a request.
    if (verdict) return RelayReply::backOff(503, kBusy, 1);
    // The try is paid before the hashing, not after a wrong result, so ten guesses sent at once
    // take ten tries before the first is judged.
    if (const double wait = takeTry(group, memberId); wait > 0) return RelayReply::backOff(429, kTooManyTries, wait);
    return RelayReply::checkPasswordFirst({group.id, group.password, password});
}

// A hash salted with the group's own salt, so the store holds no address as text and no key that
// matches one address across groups; the prefix keeps it apart from any password's fingerprint.
std::string GroupApi::addressKey(const GroupRecord& group) const {
    return group.password.fingerprint("proven address " + asking_->peer);
}

void GroupApi::noteProvenAddress(const GroupRecord& group) {
    // The insert fails for a pair already noted, which spares the store a write on each further
    // request from that address.
    if (!provenAddresses_.emplace(group.id, asking_->peer).second) return;
    store_.noteProvenAddress(group.id, addressKey(group), fnd::Clock::now());
}

std::string GroupApi::groupTryKey(const GroupRecord& group, const std::string& memberId) {
    // Chooses whose allowance a try is charged to. For group 7, an active device "abc" has
    // "7/abc", an address that once gave the right password has "7@" and the address, and everyone
    // else shares "7". Wrong guesses from unknown addresses thus drain the shared one and leave
    // the others alone.
    const std::string id = std::to_string(group.id);
    if (!memberId.empty()) return id + "/" + memberId;
    if (store_.provenAddress(group.id, addressKey(group))) return id + "@" + asking_->peer;
    return id;
}

// Takes one try from the address and one from the group, or neither. Returns 0 when both were
// taken, else the seconds to wait. checkPassword relies on this when it gives both back after a
// right password.
double GroupApi::takeTry(const GroupRecord& group, const std::string& memberId) {
    if (const double wait = triesByAddress_.take(asking_->peer); wait > 0) return wait;
    if (const double wait = triesByGroup_.take(groupTryKey(group, memberId)); wait > 0) {
        // Without this, a group whose allowance is used up would also cost the address its tries
        // for other groups.
        triesByAddress_.giveBack(asking_->peer);
        return wait;
    }
    return 0;
}

void GroupApi::noteRemovedDevice(std::int64_t groupId) {
    const double now = fnd::Clock::now();
    // Old marks are dropped whenever a new one is made, which keeps the map to recent entries
    // without a timer.
    std::erase_if(removedDeviceAsked_, [now](const auto& entry) { return entry.second <= now; });
    const std::string group = std::to_string(groupId);
    // Two marks are made, since either trait can change alone. For group 7 on connection 42 they
    // are "7@" with the address and "7#42"; a match on one is enough, so a new connection from the
    // same address is still recognised, and so is the same connection if its address reads
    // differently.
    removedDeviceAsked_[group + "@" + asking_->peer] = now + kRemovedDeviceSeconds;
    removedDeviceAsked_[group + "#" + std::to_string(asking_->connection)] = now + kRemovedDeviceSeconds;
}

bool GroupApi::removedDeviceAsked(std::int64_t groupId) {
    const double now = fnd::Clock::now();
    const std::string group = std::to_string(groupId);
    for (const std::string& key : {group + "@" + asking_->peer, group + "#" + std::to_string(asking_->connection)}) {
        const auto it = removedDeviceAsked_.find(key);
        // The time is compared here because a lookup does not prune: a mark may have run out and
        // still be in the map. One that ends exactly now no longer counts, in line with the
        // pruning above.
        if (it != removedDeviceAsked_.end() && it->second > now) return true;
    }
    return false;
}

std::optional<RelayReply> GroupApi::admitGroup(const std::string& name, const std::string& password,
                                               GroupRecord& group) {
    if (!validGroupName(name)) return RelayReply::refusal(400, "Invalid group name");
    auto found = store_.group(name);
    if (!found) return RelayReply::refusal(404, kGroupNotFound);
    // No device has been shown to be a member on this path, so the empty id charges the try to the
    // address or to the group's shared allowance.
    if (auto refused = checkPassword(*found, password, "")) return refused;
    // The output is filled in after the password passed; on a refusal the caller's record is left
    // as it was.
    group = std::move(*found);
    return std::nullopt;
}

std::optional<RelayReply> GroupApi::admitMember(const std::string& name, const std::string& password,
                                                const std::string& deviceId, Member& member) {
    if (!validGroupName(name)) return RelayReply::refusal(400, "Invalid group name");
    auto group = store_.group(name);
    // A device of a group that is gone is in no group: it leaves on this reason.
    if (!group) return RelayReply::refusal(403, kNotInGroup);
    auto device = store_.device(group->id, deviceId);
    // The store keeps the devices that proved the group password (creating or joining the group
    // checks it), also across a restart: an active one tries on an allowance of its own, which
    // strangers' wrong passwords for the group do not use up.
    if (auto refused = checkPassword(*group, password, device && device->active ? deviceId : "")) return refused;
    // This comes after the password check, so a wrong guess that names a removed device leaves no
    // mark.
    if (device && !device->active) noteRemovedDevice(group->id);
    // An unknown device and a removed one get the same reason, and get it after the password was
    // found right. Someone without the password cannot tell from the reply which device ids exist.
    if (!device || !device->active) return RelayReply::refusal(403, kNotInGroup);
    member.group = std::move(*group);
    member.device = std::move(*device);
    return std::nullopt;
}

std::optional<RelayReply> GroupApi::admitGroup(Fields& fields, const std::string& name, GroupRecord& group) {
    // Reads the last field and then asks refusal(), which also covers what the handler read from
    // the same Fields before. A handler that comes through here needs no check of its own, but
    // must not use its values earlier.
    const std::string password = fields.text("pwd", kMaxPassword);
    if (auto refused = fields.refusal()) return refused;
    return admitGroup(name, password, group);
}

std::optional<RelayReply> GroupApi::admitMember(Fields& fields, const std::string& name, Member& member) {
    const std::string password = fields.text("pwd", kMaxPassword);
    const std::string deviceId = fields.name("deviceId", kMaxDeviceId);
    if (auto refused = fields.refusal()) return refused;
    return admitMember(name, password, deviceId, member);
}

RelayReply GroupApi::checkMember(const RelayRequest& request, const std::string& groupName, const std::string& password,
                                 const std::string& deviceId) {
    // This entry does not go through handle, so it sets the request itself. The reply can also be
    // one that asks for password hashing or for a pause, so the caller has to treat it as more
    // than a yes or no.
    asking_ = &request;
    if (!validDeviceId(deviceId)) return invalidDeviceId();
    Member member;
    if (auto refused = admitMember(groupName, password, deviceId, member)) return *refused;
    return RelayReply::success();
}

RelayReply GroupApi::checkName(const std::string& name) {
    if (!validGroupName(name)) return RelayReply::refusal(400, "Invalid group name");
    // Answered without a password, so it spends no try and asks for no hashing.
    return RelayReply::json(fnd::ValueDict{{"result", store_.group(name) ? "unavailable" : "available"}});
}

RelayReply GroupApi::createGroup(const RelayRequest& request) {
    Fields f(request, true);
    // Read as plain text: validGroupName looks for control characters later and gives its own
    // reason.
    const std::string name = f.text("groupName", kMaxName);
    const std::string password = f.text("pwd", kMaxPassword);
    const std::string deviceId = f.name("deviceId", kMaxDeviceId);
    const std::string deviceName = f.name("deviceName", kMaxDeviceName);
    const std::string email = f.name("passwordEmail", kMaxEmail);
    const std::string digest = f.name("digest", kMaxDigest);
    const std::string version = f.optionalName("myVersion", kMaxVersion);
    if (auto refused = f.refusal()) return *refused;
    if (!validGroupName(name)) return RelayReply::refusal(400, "Invalid group name");
    if (!validDeviceId(deviceId)) return invalidDeviceId();
    // The digest is compared before the store is asked and before any try is taken, so a request
    // that was put together wrongly costs no allowance and no hashing.
    if (!wire::GroupDigest::matches(digest, name, password, deviceId)) return RelayReply::refusal(403, kBadDigest);

    if (auto existing = store_.group(name)) {
        // The same creation sent again (its reply was lost) succeeds; anyone else finds the name taken.
        const auto device = store_.device(existing->id, deviceId);
        if (!device || !device->primary || !device->active) return RelayReply::refusal(409, kNameTaken);
        // Requests for hashing and for a pause must reach the client side unchanged, or the
        // repeated creation could never be confirmed. Any other refusal, such as a wrong password,
        // becomes the same "taken" that other callers see.
        if (auto refused = checkPassword(*existing, password, deviceId))
            return refused->passwordWork || refused->pauseSeconds > 0 ? *refused : RelayReply::refusal(409, kNameTaken);
        return RelayReply::success();
    }
    // The new group's password is hashed off the I/O thread first.
    const auto& verdict = asking_->verdict;
    // Id 0 and no stored password ask for a new hash instead of a comparison. The request then
    // returns with made set and passes through the lookup above once more, so a name taken in the
    // meantime is noticed.
    if (!verdict || !verdict->made) return RelayReply::checkPasswordFirst({0, std::nullopt, password});
    GroupRecord group;
    group.name = name;
    group.email = email;
    group.password = *verdict->made;
    DeviceRecord primary;
    primary.deviceId = deviceId;
    primary.deviceName = deviceName;
    primary.appVersion = version;
    // The store has the last word on whether the name is free; its refusal gives the same reply as
    // the lookup above.
    if (!store_.createGroup(group, primary)) return RelayReply::refusal(409, kNameTaken);
    fnd::logf("Group created with primary device %@", LogText::printable(deviceId));
    return RelayReply::success();
}

RelayReply GroupApi::join(const RelayRequest& request, const std::string& name) {
    Fields f(request, true);
    f.sameGroup(name);
    const std::string password = f.text("pwd", kMaxPassword);
    const std::string deviceId = f.name("deviceId", kMaxDeviceId);
    const std::string deviceName = f.name("deviceName", kMaxDeviceName);
    const std::string digest = f.name("digest", kMaxDigest);
    const std::string version = f.optionalName("myVersion", kMaxVersion);
    if (auto refused = f.refusal()) return *refused;
    if (!validDeviceId(deviceId)) return invalidDeviceId();
    if (!validGroupName(name)) return RelayReply::refusal(400, "Invalid group name");
    if (!wire::GroupDigest::matches(digest, name, password, deviceId)) return RelayReply::refusal(403, kBadDigest);
    GroupRecord group;
    if (auto refused = admitGroup(name, password, group)) return *refused;
    // The version is stored without being judged, here and in createGroup. An app below the
    // minimum can therefore join, and learns of it when it checks its version, uploads, downloads
    // or exchanges initial data.
    store_.joinDevice(group.id, deviceId, deviceName, version);
    return RelayReply::success();
}

RelayReply GroupApi::checkVersion(const RelayRequest& request, const std::string& name) {
    Fields f(request, true);
    f.sameGroup(name);
    const std::string version = f.optionalName("myVersion", kMaxVersion);
    Member member;
    if (auto refused = admitMember(f, name, member)) return *refused;
    // Stored before it is judged. Uploads and downloads look at the stored version, so an app that
    // was updated has to pass here once before they stop refusing it.
    if (version != member.device.appVersion) store_.setAppVersion(member.group.id, member.device.deviceId, version);
    if (auto refused = refuseOldApp(version)) return *refused;
    return RelayReply::json(fnd::ValueDict{{"result", "success"},
                                           {"baseCheckInterval", settings_.baseCheckInterval},
                                           {"extendedCheckInterval", settings_.extendedCheckInterval}});
}

RelayReply GroupApi::deviceList(const RelayRequest& request, const std::string& name) {
    Fields f(request, false);
    GroupRecord group;
    if (auto refused = admitGroup(f, name, group)) return *refused;
    fnd::ValueList list;
    // Each row is read by position: id, name, active, primary, as in ["a1", "Tablet", "Y", "N"].
    // Adding or reordering columns changes the format for the reader. The password alone opens the
    // list; the asker need not be a member.
    for (const DeviceRecord& d : store_.devices(group.id)) {
        fnd::ValueList row;
        row.reserve(4);
        row.emplace_back(d.deviceId);
        row.emplace_back(d.deviceName);
        row.emplace_back(flag(d.active));
        row.emplace_back(flag(d.primary));
        list.emplace_back(std::move(row));
    }
    return RelayReply::json(list);
}

RelayReply GroupApi::upload(const RelayRequest& request, const std::string& name) {
    Fields f(request, true);
    f.sameGroup(name);
    const std::string payload = f.text("payloadData", kBodyLimit);
    const std::string uuid = f.name("uuid", wire::SyncLimits::kUuidCharacters);
    // May be "" but must be sent, unlike the optional fields, which may be missing altogether.
    const std::string updateType = f.name("updateType", kMaxUpdateType, true);
    Member member;
    if (auto refused = admitMember(f, name, member)) return *refused;
    // The request carries no version, so the one last stored for the device decides.
    if (auto refused = refuseOldApp(member.device.appVersion)) return *refused;
    // No device stores an operation larger than the bounds of its fields allow: the relay keeps
    // none either, and unpacks a payload no further than that to know.
    if (wire::SyncLimits::unpacksTooLarge(payload)) return RelayReply::refusal(413, kChangeTooLarge);
    // A known uuid is an upload sent again after its reply was lost: it is answered with the number
    // it has, not stored twice. The number tells the device where its change stands in the group's
    // order, so that it keeps its own change against any earlier one it receives later.
    const auto appended = store_.appendOperation(member.group.id, {0, member.device.deviceId, payload}, uuid,
                                                 updateType, fnd::Clock::now());
    // The number comes from the store; the 0 passed in with the operation just fills its place.
    return RelayReply::json(fnd::ValueDict{{"result", "success"}, {"updateSeq", static_cast<long long>(appended.seq)}});
}

RelayReply GroupApi::download(const RelayRequest& request, const std::string& name, bool log) {
    Fields f(request, false);
    const std::int64_t after = f.integer("lastUpdateSeq");
    Member member;
    if (auto refused = admitMember(f, name, member)) return *refused;
    if (auto refused = refuseOldApp(member.device.appVersion)) return *refused;
    fnd::ValueList list;
    // A reply holds at most so many operations and so many payload bytes: it always fits what the
    // app reads.
    for (ListedOperation& listed :
         store_.operationsFor(member.group.id, member.device, after, wire::SyncLimits::kDownloadOperations,
                              wire::SyncLimits::kDownloadPayloadBytes, log)) {
        // An entry is [seq, payload], or [seq, payload, uuid] for the log. With nothing to list
        // the reply is an empty list, not a refusal.
        fnd::ValueList entry;
        entry.reserve(3);
        entry.emplace_back(static_cast<long long>(listed.operation.seq));
        entry.emplace_back(std::move(listed.operation.payload));
        if (log) entry.emplace_back(std::move(listed.uuid));
        list.emplace_back(std::move(entry));
    }
    return RelayReply::json(list);
}

RelayReply GroupApi::acknowledge(const RelayRequest& request, const std::string& name, const std::string& deviceId) {
    Fields f(request, true);
    const std::string password = f.text("pwd", kMaxPassword);
    const std::int64_t seq = f.integer("lastUpdateSeq");
    // The device id comes from the address here, not from the body, so the overload that reads it
    // from the fields cannot be used, and refusal() has to be asked by hand before the values
    // count.
    if (auto refused = f.refusal()) return *refused;
    if (!validDeviceId(deviceId)) return invalidDeviceId();
    Member member;
    if (auto refused = admitMember(name, password, deviceId, member)) return *refused;
    // The app's version is not judged here, nor when a device becomes primary or is removed, so an
    // app too old to sync can still do these.
    store_.acknowledge(member.group.id, deviceId, seq);
    return RelayReply::success();
}

RelayReply GroupApi::makePrimary(const RelayRequest& request, const std::string& name) {
    Fields f(request, false);
    Member member;
    if (auto refused = admitMember(f, name, member)) return *refused;
    // Asking again as the primary succeeds without touching the store, so a request repeated after
    // a lost reply does no harm.
    if (!member.device.primary) store_.makePrimary(member.group.id, member.device.deviceId);
    return RelayReply::success();
}

RelayReply GroupApi::removeDevice(const RelayRequest& request, const std::string& name, const std::string& deviceId) {
    Fields f(request, false);
    if (!validDeviceId(deviceId)) return invalidDeviceId();
    GroupRecord group;
    if (auto refused = admitGroup(f, name, group)) return *refused;
    const auto device = store_.device(group.id, deviceId);
    if (!device) return RelayReply::refusal(404, kNotInGroup);
    if (!device->primary) {
        // The record stays and is marked inactive, which is how admitMember later tells a removed
        // device from one it never knew.
        store_.deactivate(group.id, deviceId);
        return RelayReply::success();
    }
    // The primary leaving deletes the group: its devices, its operations and its pending data go.
    // The request names no asking device, so any holder of the password may send it; at least a
    // device just refused as removed may not, from its address or its connection.
    if (removedDeviceAsked(group.id)) return RelayReply::refusal(403, kRemovedDeviceAsked);
    // The group passed on is this handler's own copy, which matters because its name is still
    // needed after the store has dropped the record.
    deleteGroup(group);
    return RelayReply::success();
}

void GroupApi::deleteGroup(const GroupRecord& group) {
    store_.deleteGroup(group.id);
    states_.drop(group.id);
    checkedPasswords_.erase(group.id);
    // Ends the group's event streams and drops the node's values. Nodes go by name, not by id, so
    // a later group of the same name would otherwise start with the old values.
    signal_.close(ChangeSignal::nodeName(group.name));
    fnd::logf("Group deleted by its primary device");
}

RelayReply GroupApi::sendState(const RelayRequest& request, const std::string& name) {
    Fields f(request, true);
    f.sameGroup(name);
    // The bound is 64 KiB looser than the limit, so data slightly too large is still decoded and
    // gets the plain "too large" reply below. Beyond that it is refused as an invalid field.
    std::string state = f.text("deviceState", stateTextLimit() + (64u << 10));
    Member member;
    if (auto refused = admitMember(f, name, member)) return *refused;
    if (auto refused = refuseOldApp(member.device.appVersion)) return *refused;
    // Decoded to prove the text valid and to measure it; what is held and later handed out is the
    // text as it was sent.
    const auto bytes = fnd::Base64::decode(state, fnd::Base64::Alphabet::UrlSafe);
    if (!bytes) return RelayReply::refusal(400, "Missing or invalid field: deviceState");
    if (bytes->size() > settings_.stateMaxBytes) return RelayReply::refusal(413, kStateTooLarge);
    bool otherDevice = false;
    for (const DeviceRecord& d : store_.devices(member.group.id))
        otherDevice |= d.active && d.deviceId != member.device.deviceId;
    // With no other active device in the group nobody could fetch the data, so it is refused
    // rather than left to fill the shared hold.
    if (!otherDevice) return RelayReply::refusal(409, kNoSecondary);
    // The group's lastSeq goes in beside the text: it marks how far the sender's own operations
    // are already contained in the data, and receiveState builds its filter from it.
    if (!states_.put(member.group.id,
                     {std::move(state), bytes->size(), member.device.deviceId, member.group.lastSeq, 0})) {
        fnd::logf("Initial data of %@ bytes refused: the data held for all groups would pass %@ bytes",
                  static_cast<long long>(bytes->size()), static_cast<long long>(settings_.stateTotalBytes));
        return RelayReply::refusal(503, kHoldFull);
    }
    return RelayReply::success();
}

RelayReply GroupApi::receiveState(const RelayRequest& request, const std::string& name) {
    Fields f(request, false);
    Member member;
    if (auto refused = admitMember(f, name, member)) return *refused;
    if (auto refused = refuseOldApp(member.device.appVersion)) return *refused;
    // Points into the hold, so it must be used before states_ changes. If device A sent its data
    // at lastSeq 40, another device that fetches it is no longer sent A's operation 38, but still
    // gets A's 41. A device that fetches its own data gets no filter.
    const StateHold::State* state = states_.get(member.group.id);
    if (!state) return RelayReply::refusal(404, kNoState);
    // The sender's operations up to the moment it sent are in the state: this device must not
    // receive them again on top of it.
    if (state->senderId != member.device.deviceId)
        store_.setStateFilter(member.group.id, member.device.deviceId, state->senderId, state->senderSeq);
    return RelayReply::json(fnd::ValueDict{{"result", "success"}, {"state", state->text}});
}

}  // namespace relay
