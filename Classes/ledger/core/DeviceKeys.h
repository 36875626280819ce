#pragma once
// The local DeviceInfo key of a device identifier, as the origin pairs of replicated rows name it.
// DbSync::getDeviceIdKey answers through it, so that the write classes below the sync engine can ask too.
#include <optional>
#include <string>
#include <unordered_map>

class DeviceKeys {
public:
    // The key of the identifier's DeviceInfo row, adding a row for an unknown one; 0 for "" and
    // "0" (and when the row cannot be added).
    static int getDeviceIdKey(const std::string& deviceId);

    // The senders of a received batch, each looked up once: while one lives, getDeviceIdKey (and
    // knownKey) answer the identifiers it has looked up without asking the database. Only the
    // dispatcher looks up through it, outside the writes' savepoints, so no key it holds is rolled
    // back while the batch runs. One at a time, main thread only.
    class BatchSenders {
    public:
        BatchSenders();
        ~BatchSenders();
        BatchSenders(const BatchSenders&) = delete;
        BatchSenders& operator=(const BatchSenders&) = delete;
        int keyOf(const std::string& deviceId);

    private:
        std::unordered_map<std::string, int> keys_;
    };
    // The key a live BatchSenders holds for the identifier.
    static std::optional<int> knownKey(const std::string& deviceId);
};
