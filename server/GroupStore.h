#pragma once
// The service's store: groups, their devices, the addresses their members were proven from and one
// operation log per group, in one SQLite file (relay.db in the data folder). Every value reaches SQL
// as a bound parameter, through statements kept prepared. Failures raise StoreError. Not thread-safe: the service calls
// it on its store's strand.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/PasswordHash.h"
#include "server/StoreCheckpointer.h"
#include "server/StoreQuery.h"

struct sqlite3;

namespace relay {

struct GroupRecord {
    std::int64_t id = 0;
    std::string name;
    std::string email;
    PasswordHash password;
    std::int64_t lastSeq = 0;  // number of the group's latest operation
};

struct DeviceRecord {
    std::string deviceId;
    std::string deviceName;
    bool active = false;
    bool primary = false;
    std::string appVersion;
    std::int64_t ackSeq = 0;  // the number this device last acknowledged
    // After the device received initial data: the sender's operations up to stateSeq were in it.
    std::string stateFrom;
    std::int64_t stateSeq = 0;
};

struct OperationRecord {
    std::int64_t seq = 0;
    std::string deviceId;
    std::string payload;
};

// An operation as a device receives it: with the uuid its device uploaded it under.
struct ListedOperation {
    OperationRecord operation;
    std::string uuid;
};

class GroupStore {
public:
    static constexpr const char* kFileName = "relay.db";

    // Opens (creating when missing) the store in the folder, which must exist.
    explicit GroupStore(const std::string& dataDir);
    ~GroupStore();
    GroupStore(const GroupStore&) = delete;
    GroupStore& operator=(const GroupStore&) = delete;

    std::optional<GroupRecord> group(std::string_view name);
    // The group with its first device as the active primary; false (nothing written) when the name is taken.
    bool createGroup(const GroupRecord& group, const DeviceRecord& primary);
    void deleteGroup(std::int64_t groupId);

    // Addresses from which the group's password was proven right, each kept as a key made from
    // the address (never the address itself), the latest kProvenAddresses of a group.
    static constexpr std::size_t kProvenAddresses = 32;
    bool provenAddress(std::int64_t groupId, std::string_view addressKey);
    void noteProvenAddress(std::int64_t groupId, std::string_view addressKey, double at);

    std::optional<DeviceRecord> device(std::int64_t groupId, std::string_view deviceId);
    // In the order the devices first joined.
    std::vector<DeviceRecord> devices(std::int64_t groupId);
    // Adds the device, or makes a known one active again under its new name; a new membership
    // starts without the initial-data filter.
    void joinDevice(std::int64_t groupId, std::string_view deviceId, std::string_view deviceName,
                    std::string_view appVersion);
    void setAppVersion(std::int64_t groupId, std::string_view deviceId, std::string_view appVersion);
    void acknowledge(std::int64_t groupId, std::string_view deviceId, std::int64_t seq);
    // The device becomes primary; the former primary leaves the group (inactive, not primary).
    void makePrimary(std::int64_t groupId, std::string_view deviceId);
    void deactivate(std::int64_t groupId, std::string_view deviceId);
    void setStateFilter(std::int64_t groupId, std::string_view deviceId, std::string_view from, std::int64_t seq);

    // The number an operation has in its group's order, and whether this call stored it.
    struct Appended {
        std::int64_t seq = 0;
        bool stored = false;
    };
    // Stores an operation under the group's next number and answers it; when the group already
    // holds an operation with this uuid (an upload sent again after its reply was lost), stores
    // nothing and answers the number that one has. Inside an open transaction it writes in that
    // transaction, whose savepoint undoes it should it fail half-way; otherwise it is a transaction
    // of its own.
    Appended appendOperation(std::int64_t groupId, const OperationRecord& operation, std::string_view uuid,
                             std::string_view updateType, double receivedAt);
    // The operations after afterSeq that the device should receive, oldest first, at most limit
    // of them and at most payloadBytes of payloads written as JSON text (but always the first):
    // not its own, nor those of the initial data it received; or, with `ownToo`, every one of them
    // (a ledger restored from a backup may stand before both).
    std::vector<ListedOperation> operationsFor(std::int64_t groupId, const DeviceRecord& device, std::int64_t afterSeq,
                                               std::int64_t limit, std::size_t payloadBytes, bool ownToo = false);
    std::int64_t lastSeq(std::int64_t groupId);

    // For transactions that span several calls (StoreTransaction, StoreBatch).
    StoreStatements& statements() { return *statements_; }

private:
    struct Closer {
        void operator()(sqlite3* db) const;
    };
    void createSchema();

    std::unique_ptr<sqlite3, Closer> db_;
    std::unique_ptr<StoreStatements> statements_;  // after db_: finalized before it closes
    std::unique_ptr<StoreCheckpointer> checkpointer_;
};

}  // namespace relay
